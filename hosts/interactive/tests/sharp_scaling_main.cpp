// The window's sharp scaling of a surface, for the browser test to hold the page's picture to:
//     sharp_scaling WIDTH HEIGHT < SURFACE > PICTURE
// SURFACE is the surface's colour numbers, row by row (640 x 350 bytes); PICTURE the picture
// of the sharp fit for a WIDTH x HEIGHT drawable, its destination's pixels as RGBA bytes, row
// by row, after a line "X Y W H" giving the destination.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "interactive/fit.h"
#include "interactive/scaler.h"

int main(int argc, char** argv) {
    using namespace threebody;
    if (argc != 3) {
        std::fprintf(stderr, "usage: sharp_scaling WIDTH HEIGHT < SURFACE > PICTURE\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        std::fprintf(stderr, "sharp_scaling: %s x %s: not a size; give two numbers 1-16384\n",
                     argv[1], argv[2]);
        return 2;
    }
    Surface surface{};
    if (std::fread(surface.data(), 1, surface.size(), stdin) != surface.size()) {
        std::fprintf(stderr,
                     "sharp_scaling: standard input: fewer than %zu bytes; give the "
                     "surface's colour numbers\n",
                     surface.size());
        return 2;
    }
    PictureFit fit = fitPicture(width, height, PictureFilter::sharp);
    const PixelRect at = fit.destination;
    fit.destination.x = fit.destination.y = 0;
    SurfaceScaler scaler;
    prepareScaler(scaler, fit);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(at.w) * at.h);
    scaleSurface(scaler, surface, palette, out.data(), at.w);
    std::printf("%d %d %d %d\n", at.x, at.y, at.w, at.h);
    std::vector<unsigned char> bytes(out.size() * 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        bytes[4 * i] = static_cast<unsigned char>(out[i] >> 16);
        bytes[4 * i + 1] = static_cast<unsigned char>(out[i] >> 8);
        bytes[4 * i + 2] = static_cast<unsigned char>(out[i]);
        bytes[4 * i + 3] = 255;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "sharp_scaling: standard output: cannot write the picture\n");
        return 1;
    }
    return 0;
}
