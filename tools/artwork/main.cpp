// brevane-artwork: draws the editor's embedded images.
//
//   brevane-artwork OUTDIR           write every image as OUTDIR/<name>.png
//   brevane-artwork --check DIR      verify DIR/<name>.png against the image table
//   brevane-artwork --preview FILE   composite the panel with its controls into FILE
#include "draw.h"
#include "images.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace artwork;

namespace
{

// PNG colour types as stored in the IHDR chunk.
constexpr int kPngColourRgb = 2;
constexpr int kPngColourRgba = 6;
constexpr int kPngBitsPerChannel = 8;

struct PngHeader
{
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
};

std::uint32_t bigEndian32 (const unsigned char* p)
{
    return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | p[3];
}

// Reads the signature and the IHDR chunk, which every PNG has first. Cairo's
// decoder hides whether a file had an alpha channel, so we read it here.
bool readPngHeader (const fs::path& path, PngHeader& header)
{
    static const unsigned char signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    unsigned char bytes[26] = {};
    std::ifstream in (path, std::ios::binary);
    if (! in.read (reinterpret_cast<char*> (bytes), sizeof bytes))
        return false;
    if (! std::equal (signature, signature + 8, bytes) || std::string (bytes + 12, bytes + 16) != "IHDR")
        return false;

    header.width = bigEndian32 (bytes + 16);
    header.height = bigEndian32 (bytes + 20);
    header.bitDepth = bytes[24];
    header.colourType = bytes[25];
    return true;
}

// Returns one message per problem with DIR/<name>.png.
std::vector<std::string> checkImage (const fs::path& dir, const ImageEntry& entry)
{
    std::vector<std::string> problems;
    const fs::path path = dir / (std::string (entry.name) + ".png");
    const std::string where = path.string() + ": ";

    if (! fs::exists (path))
        return { where + "missing" };

    PngHeader header;
    if (! readPngHeader (path, header))
        return { where + "not a PNG file" };

    if (header.width != std::uint32_t (entry.width) || header.height != std::uint32_t (entry.height))
        problems.push_back (where + "size " + std::to_string (header.width) + "x" + std::to_string (header.height)
                            + ", expected " + std::to_string (entry.width) + "x" + std::to_string (entry.height));

    if (header.bitDepth != kPngBitsPerChannel)
        problems.push_back (where + std::to_string (header.bitDepth) + " bits per channel, expected 8");

    const int expectedType = entry.alpha ? kPngColourRgba : kPngColourRgb;
    if (header.colourType != expectedType)
        problems.push_back (where + "PNG colour type " + std::to_string (header.colourType) + ", expected "
                            + std::to_string (expectedType) + (entry.alpha ? " (RGBA)" : " (RGB without alpha)"));

    cairo_surface_t* image = cairo_image_surface_create_from_png (path.c_str());
    if (cairo_surface_status (image) != CAIRO_STATUS_SUCCESS)
        problems.push_back (where + "does not decode: " + cairo_status_to_string (cairo_surface_status (image)));
    else if (std::uint32_t (cairo_image_surface_get_width (image)) != header.width
             || std::uint32_t (cairo_image_surface_get_height (image)) != header.height)
        problems.push_back (where + "decodes to a different size than its header says");
    cairo_surface_destroy (image);
    return problems;
}

// Frames must tile their image exactly: the editor slices by frame size.
bool framesTile (const ImageEntry& entry)
{
    const int across = entry.layout == Layout::SideBySide ? entry.frames : 1;
    const int down = entry.layout == Layout::VerticalStrip ? entry.frames : 1;
    return entry.frameWidth() * across == entry.width && entry.frameHeight() * down == entry.height;
}

int runCheck (const fs::path& dir)
{
    int problemCount = 0;
    for (const auto& entry : imageTable())
    {
        if (! framesTile (entry))
        {
            std::cerr << entry.name << ": " << entry.frames << " frames do not tile " << entry.width << "x"
                      << entry.height << "\n";
            ++problemCount;
        }
        for (const auto& problem : checkImage (dir, entry))
        {
            std::cerr << problem << "\n";
            ++problemCount;
        }
    }

    if (problemCount > 0)
        return 1;

    std::cout << "all " << imageTable().size() << " images in " << dir.string() << " match the table\n";
    return 0;
}

// Converts to the pixel format the table asks for. Cairo writes an RGB24
// surface as a PNG without alpha, and an ARGB32 one with it.
cairo_surface_t* toStoredFormat (cairo_surface_t* surface, const ImageEntry& entry)
{
    const cairo_format_t wanted = entry.alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
    if (cairo_image_surface_get_format (surface) == wanted)
        return surface;

    cairo_surface_t* converted = cairo_image_surface_create (wanted, entry.width, entry.height);
    cairo_t* cr = cairo_create (converted);
    if (! entry.alpha)
    {
        cairo_set_source_rgb (cr, 0, 0, 0);
        cairo_paint (cr);
    }
    cairo_set_source_surface (cr, surface, 0, 0);
    cairo_paint (cr);
    cairo_destroy (cr);
    cairo_surface_destroy (surface);
    return converted;
}

bool renderAll (std::vector<cairo_surface_t*>& images)
{
    for (const auto& entry : imageTable())
    {
        cairo_surface_t* surface = toStoredFormat (entry.render(), entry);
        if (cairo_image_surface_get_width (surface) != entry.width
            || cairo_image_surface_get_height (surface) != entry.height)
        {
            std::cerr << entry.name << ": drawn at the wrong size\n";
            cairo_surface_destroy (surface);
            return false;
        }
        images.push_back (surface);
    }
    return true;
}

void destroyAll (std::vector<cairo_surface_t*>& images)
{
    for (auto* s : images)
        cairo_surface_destroy (s);
    images.clear();
}

bool writePng (cairo_surface_t* surface, const fs::path& path)
{
    const cairo_status_t status = cairo_surface_write_to_png (surface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
    {
        std::cerr << path.string() << ": cannot write: " << cairo_status_to_string (status) << "\n";
        return false;
    }
    return true;
}

int runGenerate (const fs::path& dir)
{
    std::error_code ec;
    fs::create_directories (dir, ec);

    std::vector<cairo_surface_t*> images;
    if (! renderAll (images))
        return 1;

    bool ok = true;
    const auto& table = imageTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        ok = writePng (images[i], dir / (std::string (table[i].name) + ".png")) && ok;
    destroyAll (images);

    // What was written must pass the same check a build runs.
    return ok ? runCheck (dir) : 1;
}

int runPreview (const fs::path& file)
{
    std::error_code ec;
    if (file.has_parent_path())
        fs::create_directories (file.parent_path(), ec);

    std::vector<cairo_surface_t*> images;
    if (! renderAll (images))
        return 1;

    cairo_surface_t* preview = renderPreview (images);
    const bool ok = writePng (preview, file);
    cairo_surface_destroy (preview);
    destroyAll (images);
    return ok ? 0 : 1;
}

int usage()
{
    std::cerr << "usage: brevane-artwork OUTDIR\n"
                 "       brevane-artwork --check DIR\n"
                 "       brevane-artwork --preview FILE\n";
    return 2;
}

} // namespace

int main (int argc, char** argv)
{
    const std::vector<std::string> args (argv + 1, argv + argc);

    if (args.size() == 2 && args[0] == "--check")
        return runCheck (args[1]);

    const bool preview = args.size() == 2 && args[0] == "--preview";
    if (! preview && (args.size() != 1 || args[0].rfind ("--", 0) == 0))
        return usage();

    std::string error;
    if (! loadFonts (error))
    {
        std::cerr << error << "\n";
        releaseFonts();
        return 1;
    }

    const int result = preview ? runPreview (args[1]) : runGenerate (args[0]);
    releaseFonts();
    return result;
}
