// Images held outside cairo. Cairo's image surfaces stop at 32767 pixels a
// side, which the tallest strips pass at twice the design resolution, so the
// generator keeps finished images as plain pixel buffers and reads and writes
// PNG files with libpng itself.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace artwork
{

// Pixels in cairo's ARGB32 layout: native-endian 0xAARRGGBB, premultiplied,
// rows packed without padding.
struct Bitmap
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at (int x, int y) const { return pixels[std::size_t (y) * std::size_t (width) + std::size_t (x)]; }
};

// Copies an ARGB32 or RGB24 cairo image surface into a bitmap (RGB24 as
// opaque pixels) and destroys the surface.
Bitmap takeSurface (cairo_surface_t* surface);

// A cairo surface over the rectangle (x, y, w, h) of `bitmap`, sharing its
// pixels; it must not outlive the bitmap.
cairo_surface_t* surfaceOver (const Bitmap& bitmap, int x, int y, int w, int h);

// Writes an 8-bit RGBA PNG, or RGB when `alpha` is false, in the form cairo's
// own PNG writer gives: straight colour and a white background chunk.
bool writePng (const Bitmap& bitmap, bool alpha, const std::filesystem::path& path, std::string& error);

// Reads any PNG that libpng reads into premultiplied ARGB32.
bool readPng (const std::filesystem::path& path, Bitmap& bitmap, std::string& error);

} // namespace artwork
