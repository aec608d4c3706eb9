#include "pictures/png_writer.h"

#include <png.h>

#include <vector>

#include "display/four_by_three.h"
#include "pictures/output_file.h"

namespace threebody {

namespace {

constexpr int maxScale = 8;

std::string failure(const std::string& path, const char* reason) {
    return cannotWrite(path, reason);
}

}  // namespace

std::string writePng(const Surface& surface, const std::string& path, int scale) {
    if (scale < 0 || scale > maxScale)
        return failure(path, "scale must be 0 to 8");
    OutputFile out;
    if (std::string problem = out.open(path); !problem.empty())
        return problem;

    // One colour number a pixel: the surface itself, or its 4:3 enlargement.
    const int width = scale == 0 ? surfaceWidth : fourByThreeWidth(scale);
    const int height = scale == 0 ? surfaceHeight : fourByThreeRows(scale);
    std::vector<std::uint8_t> enlarged;
    const std::uint8_t* pixels = surface.data();
    if (scale != 0) {
        enlarged.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* in = surface.data() + surfaceRowShownAt(y, scale) * surfaceWidth;
            std::uint8_t* row = enlarged.data() + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < surfaceWidth; ++x)
                for (int k = 0; k < scale; ++k)
                    row[x * scale + k] = in[x];
        }
        pixels = enlarged.data();
    }

    // A colour-mapped picture of 16 entries, which libpng writes as a 4-bit indexed file.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = colourCount;
    std::uint8_t colours[colourCount * 3];
    for (int i = 0; i < colourCount; ++i) {
        colours[3 * i] = palette[i].r;
        colours[3 * i + 1] = palette[i].g;
        colours[3 * i + 2] = palette[i].b;
    }
    // The file is made in memory, at most this large, and then written out in one piece.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    std::vector<std::uint8_t> file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels, 0, colours)) {
        std::string problem = out.failure(image.message);
        png_image_free(&image);
        out.abandon();
        return problem;
    }
    // A failed write is the output's to explain, and its commit does.
    out.write(file.data(), size);
    return out.commit();
}

}  // namespace threebody
