#pragma once

// An animated GIF read back by giflib's own decoder (DGifSlurp), and its frames drawn one over
// another as a viewer draws them, to hold a recording against the program's surfaces.

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"

namespace threebody::testing_support {

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    int delay_cs = 0;
    int disposal = 0;
    int transparent = -1;
    std::vector<std::uint8_t> pixels;
};

struct DecodedGif {
    std::string error;  // empty when it was read
    int width = 0, height = 0;
    std::vector<Rgb> palette;
    bool loopsForever = false;  // a NETSCAPE2.0 block with loop count 0
    std::vector<GifFrame> frames;
};

inline std::string gifErrorText(int error) {
    const char* text = GifErrorString(error);
    return text != nullptr ? text : "giflib error " + std::to_string(error);
}

inline DecodedGif decodeGif(const std::string& path) {
    DecodedGif out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        out.error = gifErrorText(error);
        return out;
    }
    if (DGifSlurp(gif) == GIF_ERROR) {
        out.error = gifErrorText(gif->Error);
        DGifCloseFile(gif, &error);
        return out;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    if (gif->SColorMap != nullptr)
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            out.palette.push_back({c.Red, c.Green, c.Blue});
        }
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // The application block is kept with the image that follows it.
        for (int b = 0; b + 1 < image.ExtensionBlockCount; ++b) {
            const ExtensionBlock& e = image.ExtensionBlocks[b];
            const ExtensionBlock& next = image.ExtensionBlocks[b + 1];
            if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 &&
                std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
                next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0)
                out.loopsForever = true;
        }
        GifFrame f;
        f.left = image.ImageDesc.Left;
        f.top = image.ImageDesc.Top;
        f.width = image.ImageDesc.Width;
        f.height = image.ImageDesc.Height;
        GraphicsControlBlock control{};
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
            f.delay_cs = control.DelayTime;
            f.disposal = control.DisposalMode;
            f.transparent = control.TransparentColor;
        }
        if (image.RasterBits != nullptr)
            f.pixels.assign(image.RasterBits, image.RasterBits + f.width * f.height);
        out.frames.push_back(std::move(f));
    }
    DGifCloseFile(gif, &error);
    return out;
}

// The picture a viewer shows: frames drawn in turn, transparent pixels leaving what was there.
struct GifCanvas {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;

    GifCanvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}

    // A frame that reaches outside the picture is drawn as far as it lies inside.
    void draw(const GifFrame& f) {
        if (f.pixels.size() < static_cast<std::size_t>(f.width) * f.height)
            return;
        for (int y = 0; y < f.height && f.top + y < height; ++y)
            for (int x = 0; x < f.width && f.left + x < width; ++x) {
                const std::uint8_t p = f.pixels[static_cast<std::size_t>(y) * f.width + x];
                if (p != f.transparent)
                    pixels[static_cast<std::size_t>(f.top + y) * width + f.left + x] = p;
            }
    }

    // How many pixels differ from the surface shown at 4:3 at this scale: each pixel scale
    // wide, each output row the surface row under its centre.
    int differencesFrom(const Surface& s, int scale) const {
        int count = 0;
        for (int y = 0; y < height; ++y) {
            const int source = ((2 * y + 1) * surfaceHeight) / (2 * 480 * scale);
            for (int x = 0; x < width; ++x)
                count += pixels[static_cast<std::size_t>(y) * width + x] !=
                         s[source * surfaceWidth + x / scale];
        }
        return count;
    }
};

}  // namespace threebody::testing_support
