#pragma once

// Indexed PNG files read back, for the tests: any 8-bit-or-less indexed picture as colour
// numbers with its palette, and a picture of the surface as a surface. libpng's own reader,
// apart from the simplified interface the program writes with.

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"

namespace threebody {

// Any 8-bit-or-less indexed PNG, one colour number per pixel.
struct IndexedImage {
    int width = 0;
    int height = 0;
    int bitDepth = 0;                  // as stored: 1, 2, 4 or 8 bits a pixel
    std::vector<std::uint8_t> pixels;  // row-major
    std::vector<Rgb> palette;
};

namespace png_reading {

struct PngError {
    char message[160] = {};
};

inline void onPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", message);
    png_longjmp(png, 1);
}

inline void onPngWarning(png_structp, png_const_charp) {}

inline void setMessage(PngError& error, const char* message) {
    std::snprintf(error.message, sizeof error.message, "%s", message);
}

// libpng reports errors by a long jump back to decode, so these functions hold only plain data
// that no jump can leave half destroyed; the image's buffers are sized before the jump point.
inline bool decodeHeader(png_structp png, png_infop info, IndexedImage& image, PngError& error) {
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    if (colourType != PNG_COLOR_TYPE_PALETTE) {
        setMessage(error, "not an indexed picture");
        return false;
    }
    if (width > 16384 || height > 16384) {
        setMessage(error, "picture too large");
        return false;
    }
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    image.palette.clear();
    for (int i = 0; i < count; ++i)
        image.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.bitDepth = bitDepth;
    if (bitDepth < 8)
        png_set_packing(png);
    png_read_update_info(png, info);
    return true;
}

inline bool decode(std::FILE* file, IndexedImage& image, PngError& error) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    if (png == nullptr) {
        setMessage(error, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        setMessage(error, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    if (!decodeHeader(png, info, image, error)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int passes = png_set_interlace_handling(png);
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < image.height; ++y)
            png_read_row(png, image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                         nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

inline std::string readFailure(const std::string& path, const char* reason) {
    return "cannot read '" + path + "': " + reason;
}

}  // namespace png_reading

// Reads an indexed PNG; returns the empty text or what went wrong.
inline std::string readIndexedPng(const std::string& path, IndexedImage& image) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return png_reading::readFailure(path, std::strerror(errno));
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        std::fclose(file);
        return png_reading::readFailure(path, "not a PNG file");
    }
    std::rewind(file);
    png_reading::PngError error;
    const bool ok = png_reading::decode(file, image, error);
    std::fclose(file);
    if (!ok)
        return png_reading::readFailure(path, error.message);
    return {};
}

// Reads a picture written at scale 0 back into a surface: 640 x 350, colour numbers 0-15,
// the program's palette.
inline std::string readPng(const std::string& path, Surface& surface) {
    IndexedImage image;
    if (std::string problem = readIndexedPng(path, image); !problem.empty())
        return problem;
    if (image.width != surfaceWidth || image.height != surfaceHeight)
        return png_reading::readFailure(path, "not 640 x 350 pixels");
    for (std::size_t i = 0; i < image.palette.size() && i < colourCount; ++i) {
        const Rgb& a = image.palette[i];
        const Rgb& b = palette[i];
        if (a.r != b.r || a.g != b.g || a.b != b.b)
            return png_reading::readFailure(path, "not the program's palette");
    }
    for (const std::uint8_t p : image.pixels)
        if (p >= colourCount || p >= image.palette.size())
            return png_reading::readFailure(path, "a colour number outside the palette");
    std::copy(image.pixels.begin(), image.pixels.end(), surface.begin());
    return {};
}

}  // namespace threebody
