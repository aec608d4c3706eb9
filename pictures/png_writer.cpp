#include "pictures/png_writer.h"

#include "display/four_by_three.h"
#include "pictures/output_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace threebody {

namespace {

constexpr int maxScale = 8;

struct PngError {
    char message[160] = {};
};

void onPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void setMessage(PngError& error, const char* message) {
    std::snprintf(error.message, sizeof error.message, "%s", message);
}

void onPngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<OutputFile*>(png_get_io_ptr(png));
    // The output keeps the reason; the encoder only has to stop.
    if (!out->write(data, length))
        png_error(png, "write failed");
}

void onPngFlush(png_structp) {}

// libpng reports errors by a long jump back to here, so these two functions hold only plain
// data that no jump can leave half destroyed; buffers belong to the callers.
bool encode(OutputFile& out, const Surface& surface, int scale, std::uint8_t* rowBuffer,
            PngError& error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    if (png == nullptr) {
        setMessage(error, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        setMessage(error, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const int width = scale == 0 ? surfaceWidth : fourByThreeWidth(scale);
    const int height = scale == 0 ? surfaceHeight : fourByThreeRows(scale);
    png_set_write_fn(png, &out, onPngWrite, onPngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colours[colourCount];
    for (int i = 0; i < colourCount; ++i)
        colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    png_set_PLTE(png, info, colours, colourCount);
    // The screens are long runs of a few colours: zlib's default level takes twice the time of
    // level 3 on them for files a quarter smaller, a few hundred bytes.
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    png_set_packing(png);
    for (int y = 0; y < height; ++y) {
        if (scale == 0) {
            png_write_row(png, surface.data() + y * surfaceWidth);
            continue;
        }
        const std::uint8_t* in = surface.data() + sourceRow(y, scale) * surfaceWidth;
        for (int x = 0; x < surfaceWidth; ++x)
            for (int k = 0; k < scale; ++k)
                rowBuffer[x * scale + k] = in[x];
        png_write_row(png, rowBuffer);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool decodeHeader(png_structp png, png_infop info, IndexedImage& image, PngError& error) {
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
    if (bitDepth < 8)
        png_set_packing(png);
    png_read_update_info(png, info);
    return true;
}

bool decode(std::FILE* file, IndexedImage& image, PngError& error) {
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

std::string failure(const char* verb, const std::string& path, const char* reason) {
    return std::string("cannot ") + verb + " '" + path + "': " + reason;
}

}  // namespace

std::string writePng(const Surface& surface, const std::string& path, int scale) {
    if (scale < 0 || scale > maxScale)
        return failure("write", path, "scale must be 0 to 8");
    OutputFile out;
    if (std::string problem = out.open(path); !problem.empty())
        return problem;
    std::vector<std::uint8_t> rowBuffer(static_cast<std::size_t>(surfaceWidth) *
                                        static_cast<std::size_t>(scale == 0 ? 1 : scale));
    PngError error;
    if (!encode(out, surface, scale, rowBuffer.data(), error)) {
        // A failed write is the output's to explain; anything else is the encoder's.
        const int e = out.writeError();
        std::string problem = out.failure(e != 0 ? std::strerror(e) : error.message);
        out.abandon();
        return problem;
    }
    return out.commit();
}

std::string readIndexedPng(const std::string& path, IndexedImage& image) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return failure("read", path, std::strerror(errno));
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, sizeof signature, file) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        std::fclose(file);
        return failure("read", path, "not a PNG file");
    }
    std::rewind(file);
    PngError error;
    const bool ok = decode(file, image, error);
    std::fclose(file);
    if (!ok)
        return failure("read", path, error.message);
    return {};
}

std::string readPng(const std::string& path, Surface& surface) {
    IndexedImage image;
    if (std::string problem = readIndexedPng(path, image); !problem.empty())
        return problem;
    if (image.width != surfaceWidth || image.height != surfaceHeight)
        return failure("read", path, "not 640 x 350 pixels");
    for (std::size_t i = 0; i < image.palette.size() && i < colourCount; ++i) {
        const Rgb& a = image.palette[i];
        const Rgb& b = palette[i];
        if (a.r != b.r || a.g != b.g || a.b != b.b)
            return failure("read", path, "not the program's palette");
    }
    for (const std::uint8_t p : image.pixels)
        if (p >= colourCount || p >= image.palette.size())
            return failure("read", path, "a colour number outside the palette");
    std::copy(image.pixels.begin(), image.pixels.end(), surface.begin());
    return {};
}

}  // namespace threebody
