// brevane-artwork: draws the editor's embedded images.
//
//   brevane-artwork OUTDIR           write every image as OUTDIR/<name>.png and,
//                                    at twice the resolution, OUTDIR/<name>_2x.png;
//                                    the application icon into OUTDIR/icons/hicolor
//   brevane-artwork --check DIR      verify DIR's images against the image table
//   brevane-artwork --preview FILE   composite the panel with its controls into FILE
//   brevane-artwork --sharpness      measure edge sharpness of the composed panel by scale
#include "check.h"
#include "draw.h"
#include "icons.h"
#include "images.h"
#include "preview.h"
#include "sharpness.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace artwork;

namespace
{

bool write (const Bitmap& bitmap, bool alpha, const fs::path& path)
{
    std::string error;
    if (! writePng (bitmap, alpha, path, error))
    {
        std::cerr << path.string() << ": " << error << "\n";
        return false;
    }
    return true;
}

int runGenerate (const fs::path& dir)
{
    std::error_code ec;
    fs::create_directories (dir, ec);

    bool ok = true;
    for (int scale : kScales)
    {
        const ImageSet images (scale);
        if (! images.isComplete())
            return 1;

        const auto& table = imageTable();
        for (std::size_t i = 0; i < table.size(); ++i)
            ok = write (images.bitmap (i), table[i].alpha, dir / fileName (table[i], scale)) && ok;
    }

    for (int size : iconSizes())
    {
        const fs::path path = dir / iconPath (size);
        fs::create_directories (path.parent_path(), ec);
        ok = write (renderAppIcon (size), true, path) && ok;
    }

    // What was written must pass the same check a build runs.
    return ok ? runCheck (dir) : 1;
}

int runPreview (const fs::path& file)
{
    std::error_code ec;
    if (file.has_parent_path())
        fs::create_directories (file.parent_path(), ec);

    const ImageSet design (1), hiRes (::panel::kHiResFactor);
    if (! design.isComplete() || ! hiRes.isComplete())
        return 1;

    return write (takeSurface (renderPreview (design, hiRes)), false, file) ? 0 : 1;
}

int usage()
{
    std::cerr << "usage: brevane-artwork OUTDIR\n"
                 "       brevane-artwork --check DIR\n"
                 "       brevane-artwork --preview FILE\n"
                 "       brevane-artwork --sharpness\n";
    return 2;
}

} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);

    if (args.size() == 2 && args[0] == "--check")
        return runCheck (args[1]);

    const bool preview = args.size() == 2 && args[0] == "--preview";
    const bool sharpness = args.size() == 1 && args[0] == "--sharpness";
    if (! preview && ! sharpness && (args.size() != 1 || args[0].rfind ("--", 0) == 0))
        return usage();

    std::string error;
    if (! loadFonts (error))
    {
        std::cerr << error << "\n";
        releaseFonts();
        return 1;
    }

    const int result = preview ? runPreview (args[1]) : sharpness ? runSharpness() : runGenerate (args[0]);
    releaseFonts();
    return result;
}
