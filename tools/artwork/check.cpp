#include "check.h"

#include "bitmap.h"
#include "icons.h"
#include "images.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace artwork
{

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

// Returns one message per way the PNG file at `path` is not an 8-bit image of
// the given size, RGBA or (without `alpha`) RGB.
std::vector<std::string> checkPng (const fs::path& path, std::uint32_t width, std::uint32_t height, bool alpha)
{
    std::vector<std::string> problems;
    const std::string where = path.string() + ": ";

    if (! fs::exists (path))
        return { where + "missing" };

    PngHeader header;
    if (! readPngHeader (path, header))
        return { where + "not a PNG file" };

    if (header.width != width || header.height != height)
        problems.push_back (where + "size " + std::to_string (header.width) + "x" + std::to_string (header.height)
                            + ", expected " + std::to_string (width) + "x" + std::to_string (height));

    if (header.bitDepth != kPngBitsPerChannel)
        problems.push_back (where + std::to_string (header.bitDepth) + " bits per channel, expected 8");

    const int expectedType = alpha ? kPngColourRgba : kPngColourRgb;
    if (header.colourType != expectedType)
        problems.push_back (where + "PNG colour type " + std::to_string (header.colourType) + ", expected "
                            + std::to_string (expectedType) + (alpha ? " (RGBA)" : " (RGB without alpha)"));

    Bitmap image;
    std::string error;
    if (! readPng (path, image, error))
        problems.push_back (where + "does not decode: " + error);
    else if (std::uint32_t (image.width) != header.width || std::uint32_t (image.height) != header.height)
        problems.push_back (where + "decodes to a different size than its header says");
    return problems;
}

std::vector<std::string> checkImage (const fs::path& dir, const ImageEntry& entry, int scale)
{
    return checkPng (dir / fileName (entry, scale), std::uint32_t (entry.width * scale),
                     std::uint32_t (entry.height * scale), entry.alpha);
}

// Frames must tile their image exactly: the editor slices by frame size.
bool framesTile (const ImageEntry& entry)
{
    const int across = entry.layout == Layout::SideBySide ? entry.frames : 1;
    const int down = entry.layout == Layout::VerticalStrip ? entry.frames : 1;
    return entry.frameWidth() * across == entry.width && entry.frameHeight() * down == entry.height;
}

// How far a high-resolution image, averaged down over blocks of scale x scale
// device pixels, is from the design-resolution image, per channel of
// premultiplied colour on a 0..255 scale. Averaging premultiplied values is
// what a renderer's area filter does, so transparent surroundings compare
// equal whatever colour they hold.
struct Likeness
{
    double meanDifference = 0.0; // over every channel of every pixel
    double maxDifference = 0.0;  // the worst channel of the worst pixel
    double farShare = 0.0;       // share of pixels with a channel more than kFarDifference off
};

// Tolerances, measured against the generator's own output (worst seen in
// brackets) and against the same images shifted by half and by one design
// pixel, or by one frame:
// - Anti-aliased edges are covered a little differently at the two
//   resolutions; thin strokes such as the knobs' turning rings most [34.5 of
//   255]. Half a design pixel of misalignment reaches 123 or more, a wrong
//   frame 255. No pixel may be further off than kMaxDifference...
constexpr double kMaxDifference = 48.0;
// - ...except in images with printed text: hinting puts each glyph's stems on
//   its own resolution's pixels, so single text pixels differ by up to 183.
//   There at most kFarShareLimit of the pixels may be off by more than a
//   quarter [0.29 %]; half a design pixel of shift gives 0.9 %, one pixel 2 %.
constexpr double kFarDifference = 64.0;
constexpr double kFarShareLimit = 0.005;
// - A tint or a blur over a whole image shows in the mean [1.48 for the small
//   knob, 0.66 for the panel; shifted by half a pixel 2.2 to 17].
constexpr double kMeanDifferenceLimit = 2.0;

Likeness compareDownscaled (const Bitmap& design, const Bitmap& hiRes, int scale, bool alpha)
{
    const int channels = alpha ? 4 : 3;
    Likeness result;
    double sum = 0.0;
    long far = 0;
    for (int y = 0; y < design.height; ++y)
        for (int x = 0; x < design.width; ++x)
        {
            double worst = 0.0;
            for (int c = 0; c < channels; ++c)
            {
                const int shift = 8 * c;
                double average = 0.0;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        average += (hiRes.at (x * scale + dx, y * scale + dy) >> shift) & 0xff;
                average /= scale * scale;
                const double difference = std::abs (average - double ((design.at (x, y) >> shift) & 0xff));
                sum += difference;
                worst = std::max (worst, difference);
            }
            far += worst > kFarDifference ? 1 : 0;
            result.maxDifference = std::max (result.maxDifference, worst);
        }

    const double pixels = double (design.width) * design.height;
    result.meanDifference = sum / (pixels * channels);
    result.farShare = double (far) / pixels;
    return result;
}

// Returns a problem message, or an empty string when the two resolutions agree.
std::string checkLikeness (const fs::path& dir, const ImageEntry& entry, int scale)
{
    Bitmap design, hiRes;
    std::string error;
    if (! readPng (dir / fileName (entry, 1), design, error) || ! readPng (dir / fileName (entry, scale), hiRes, error))
        return fileName (entry, scale) + ": " + error;

    const Likeness l = compareDownscaled (design, hiRes, scale, entry.alpha);
    const std::string name = fileName (entry, scale) + ", averaged down to " + fileName (entry, 1) + ": ";
    if (l.meanDifference > kMeanDifferenceLimit)
        return name + "differs by " + std::to_string (l.meanDifference) + " of 255 on average";
    if (! entry.hasText && l.maxDifference > kMaxDifference)
        return name + "a pixel differs by " + std::to_string (l.maxDifference) + " of 255";
    if (entry.hasText && l.farShare > kFarShareLimit)
        return name + std::to_string (100.0 * l.farShare) + " % of the pixels differ by more than a quarter";
    return {};
}
} // namespace

int runCheck (const fs::path& dir)
{
    int problemCount = 0;
    auto report = [&problemCount] (const std::string& problem) {
        std::cerr << problem << "\n";
        ++problemCount;
    };

    for (const auto& entry : imageTable())
    {
        if (! framesTile (entry))
            report (std::string (entry.name) + ": " + std::to_string (entry.frames) + " frames do not tile "
                    + std::to_string (entry.width) + "x" + std::to_string (entry.height));

        bool filesSound = true;
        for (int scale : kScales)
            for (const auto& problem : checkImage (dir, entry, scale))
            {
                report (problem);
                filesSound = false;
            }

        if (filesSound)
            for (int scale : kScales)
                if (scale != 1)
                    if (const auto problem = checkLikeness (dir, entry, scale); ! problem.empty())
                        report (problem);
    }

    for (int size : iconSizes())
        for (const auto& problem : checkPng (dir / iconPath (size), std::uint32_t (size), std::uint32_t (size), true))
            report (problem);

    if (problemCount > 0)
        return 1;

    std::cout << "all " << imageTable().size() << " images in " << dir.string()
              << " match the table at every scale, and the " << iconSizes().size() << " icon sizes are there\n";
    return 0;
}

} // namespace artwork
