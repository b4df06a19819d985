/*
 * Moves pixel images between cairo image surfaces, plain Bitmap buffers and PNG files. takeSurface
 * copies a rendered surface into a Bitmap, and surfaceOver lends a rectangle of a Bitmap back to
 * cairo as a source. writePng and readPng convert between the Bitmap's premultiplied 0xAARRGGBB
 * pixels and libpng's straight 8-bit rows. Both PNG functions report failure through a bool and a
 * message string: a libpng error becomes that message and jumps back into the function that called
 * setjmp.
 */
#include "bitmap.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace artwork
{

Bitmap takeSurface (cairo_surface_t* surface)
{
    // Flushing makes cairo's pending drawing visible in the data read below.
    cairo_surface_flush (surface);
    Bitmap bitmap;
    bitmap.width = cairo_image_surface_get_width (surface);
    bitmap.height = cairo_image_surface_get_height (surface);
    bitmap.pixels.resize (std::size_t (bitmap.width) * std::size_t (bitmap.height));

    // Rows are copied one by one because the surface's stride may exceed width × 4 bytes, while
    // the Bitmap packs its rows. With width 3, for example, 12 bytes are taken from each
    // stride-long row.
    const int stride = cairo_image_surface_get_stride (surface);
    const unsigned char* data = cairo_image_surface_get_data (surface);
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy (&bitmap.pixels[std::size_t (y) * std::size_t (bitmap.width)], data + std::size_t (y) * stride,
                     std::size_t (bitmap.width) * 4);
    // An RGB24 surface leaves the top byte undefined: make it opaque.
    if (cairo_image_surface_get_format (surface) == CAIRO_FORMAT_RGB24)
        for (auto& p : bitmap.pixels)
            p |= 0xff000000u;
    cairo_surface_destroy (surface);
    return bitmap;
}

// The pointer starts at pixel (x, y), and the stride stays the full row of width × 4 bytes, so the
// surface walks the rectangle inside the larger image. x + w and y + h must stay within the
// bitmap.
cairo_surface_t* surfaceOver (const Bitmap& bitmap, int x, int y, int w, int h)
{
    // Cairo only reads from a source surface; the cast does not let it write.
    auto* first = reinterpret_cast<unsigned char*> (
        const_cast<std::uint32_t*> (&bitmap.pixels[std::size_t (y) * std::size_t (bitmap.width) + std::size_t (x)]));
    return cairo_image_surface_create_for_data (first, CAIRO_FORMAT_ARGB32, w, h, bitmap.width * 4);
}

namespace
{
// Closes the handle on scope exit, so every return path, including the one after a libpng error,
// releases the file.
struct File
{
    std::FILE* handle;
    ~File()
    {
        if (handle != nullptr)
            std::fclose (handle);
    }
};

// Stores libpng's message in the string given as the error pointer, then jumps back to the
// caller's setjmp. It never returns to libpng.
[[noreturn]] void failPng (png_structp png, png_const_charp message)
{
    *static_cast<std::string*> (png_get_error_ptr (png)) = message;
    png_longjmp (png, 1);
}

// Warnings are dropped, so only errors reach the caller's message.
void ignoreWarning (png_structp, png_const_charp) {}

// Straight (unpremultiplied) colour, rounded as cairo's writer rounds.
std::uint8_t unpremultiply (std::uint32_t channel, std::uint32_t alpha)
{
    // Half of alpha is added so the division rounds. For channel 128 at alpha 128 this gives
    // (32640 + 64) / 128 = 255. The caller must keep alpha above 0.
    return static_cast<std::uint8_t> ((channel * 255 + alpha / 2) / alpha);
}

std::uint8_t premultiply (int alpha, int channel)
{
    // This computes alpha × channel / 255, rounded, without a division: adding t >> 8 before the
    // final shift stands in for dividing by 255. For alpha 128 and channel 255, t = 32768 and
    // (32768 + 128) >> 8 = 128.
    const int t = alpha * channel + 0x80;
    return static_cast<std::uint8_t> ((t + (t >> 8)) >> 8);
}
} // namespace

bool writePng (const Bitmap& bitmap, bool alpha, const std::filesystem::path& path, std::string& error)
{
    const int channels = alpha ? 4 : 3;
    // The packed output rows use 3 or 4 bytes per pixel, and the row pointers below index into
    // them.
    std::vector<std::uint8_t> rows (std::size_t (bitmap.width) * std::size_t (bitmap.height) * channels);
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i)
    {
        const std::uint32_t p = bitmap.pixels[i];
        const std::uint32_t a = p >> 24;
        std::uint8_t* out = &rows[i * channels];
        if (! alpha)
        {
            out[0] = (p >> 16) & 0xff;
            out[1] = (p >> 8) & 0xff;
            out[2] = p & 0xff;
        }
        else if (a == 0)
        {
            out[0] = out[1] = out[2] = out[3] = 0;
        }
        else
        {
            out[0] = unpremultiply ((p >> 16) & 0xff, a);
            out[1] = unpremultiply ((p >> 8) & 0xff, a);
            out[2] = unpremultiply (p & 0xff, a);
            out[3] = static_cast<std::uint8_t> (a);
        }
    }

    File file { std::fopen (path.c_str(), "wb") };
    if (file.handle == nullptr)
    {
        error = "cannot open for writing";
        return false;
    }

    // The address of error is the error pointer that failPng writes through.
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, &error, failPng, ignoreWarning);
    png_infop info = png_create_info_struct (png);
    std::vector<png_bytep> rowPointers (std::size_t (bitmap.height));
    for (int y = 0; y < bitmap.height; ++y)
        rowPointers[std::size_t (y)] = &rows[std::size_t (y) * std::size_t (bitmap.width) * channels];

    bool ok = false;
    // setjmp returns 0 on the first pass. A libpng error jumps back here with 1 and skips to the
    // cleanup with ok still false.
    if (setjmp (png_jmpbuf (png)) == 0)
    {
        png_init_io (png, file.handle);
        png_set_IHDR (png, info, png_uint_32 (bitmap.width), png_uint_32 (bitmap.height), 8,
                      alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                      PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_color_16 white {};
        white.red = white.green = white.blue = white.gray = 255;
        png_set_bKGD (png, info, &white);
        png_write_info (png, info);
        png_write_image (png, rowPointers.data());
        png_write_end (png, info);
        ok = true;
    }
    // Runs on both the success path and the error path.
    png_destroy_write_struct (&png, &info);
    // Flushing before File closes the handle surfaces a failed buffered write as an error here.
    if (ok && std::fflush (file.handle) != 0)
    {
        error = "cannot write";
        ok = false;
    }
    return ok;
}

bool readPng (const std::filesystem::path& path, Bitmap& bitmap, std::string& error)
{
    File file { std::fopen (path.c_str(), "rb") };
    if (file.handle == nullptr)
    {
        error = "cannot open";
        return false;
    }

    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, &error, failPng, ignoreWarning);
    png_infop info = png_create_info_struct (png);
    std::vector<std::uint8_t> rows;
    std::vector<png_bytep> rowPointers;

    bool ok = false;
    if (setjmp (png_jmpbuf (png)) == 0)
    {
        png_init_io (png, file.handle);
        png_read_info (png, info);
        // Whatever the stored form, deliver 8-bit RGBA.
        png_set_expand (png);
        png_set_strip_16 (png);
        png_set_gray_to_rgb (png);
        png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
        // With interlace handling, png_read_image delivers whole, de-interlaced rows in one call.
        png_set_interlace_handling (png);
        // Applies the transforms requested above before the size and rows are read.
        png_read_update_info (png, info);

        bitmap.width = int (png_get_image_width (png, info));
        bitmap.height = int (png_get_image_height (png, info));
        rows.resize (std::size_t (bitmap.width) * std::size_t (bitmap.height) * 4);
        rowPointers.resize (std::size_t (bitmap.height));
        for (int y = 0; y < bitmap.height; ++y)
            rowPointers[std::size_t (y)] = &rows[std::size_t (y) * std::size_t (bitmap.width) * 4];
        png_read_image (png, rowPointers.data());
        png_read_end (png, nullptr);
        ok = true;
    }
    png_destroy_read_struct (&png, &info, nullptr);
    if (! ok)
        return false;

    bitmap.pixels.resize (std::size_t (bitmap.width) * std::size_t (bitmap.height));
    // Straight RGBA bytes go back to premultiplied 0xAARRGGBB, the layout that writePng expects.
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i)
    {
        const std::uint8_t* p = &rows[i * 4];
        const int a = p[3];
        bitmap.pixels[i] = (std::uint32_t (a) << 24) | (std::uint32_t (premultiply (a, p[0])) << 16)
                           | (std::uint32_t (premultiply (a, p[1])) << 8) | premultiply (a, p[2]);
    }
    return true;
}

} // namespace artwork
