/*
 * Encodes surfaces as an animated GIF, streamed through giflib into an OutputFile. begin opens
 * both and writes the header, addFrame compares each surface with previous_ and writes the
 * rectangle that differs, and finish closes the encoder and commits. An encoder or write failure
 * goes through encoderFailure, which drops the whole recording, so later frames are refused until
 * begin succeeds again.
 */
#include "pictures/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "display/four_by_three.h"
#include "display/surface_changes.h"

namespace threebody {

namespace {

// The 16 colours and, past them, the index of a pixel left as the frame before showed it.
constexpr int paletteSize = 32;
// Index 16, the first past the real colours. That makes 17 entries, and a GIF colour table holds a
// power of two, hence 32.
constexpr int unchanged = colourCount;
constexpr int holdForever = 0;  // the NETSCAPE2.0 loop count that means "loop for ever"

// giflib takes a count other than length as a failed write; the output keeps the errno for
// encoderFailure.
int onGifWrite(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<OutputFile*>(gif->UserData);
    return out->write(data, static_cast<std::size_t>(length)) ? length : 0;
}

}  // namespace

GifRecording::GifRecording() = default;

GifRecording::~GifRecording() {
    abandon();
}

std::string GifRecording::encoderFailure(int error) {
    // A failed write is the output's to explain; anything else is the encoder's.
    const int e = out_.writeError();
    // giflib has no text for some of its codes.
    const char* text = GifErrorString(error);
    // The text is made before abandon, which resets the output's kind: afterwards a failure on
    // standard output would be worded as one on a path.
    std::string problem = out_.failure(e != 0            ? std::strerror(e)
                                       : text != nullptr ? text
                                                         : "the GIF encoder failed");
    abandon();
    return problem;
}

std::string GifRecording::begin(const std::string& path, int scale) {
    abandon();
    if (scale < minScale || scale > maxScale)
        return cannotWrite(path, "the scale must be 1 to 4");
    if (std::string problem = out_.open(path); !problem.empty())
        return problem;
    scale_ = scale;
    frames_ = 0;
    previous_ = std::make_unique<Surface>();
    row_.assign(static_cast<std::size_t>(fourByThreeWidth(scale)), 0);

    int error = 0;
    gif_ = EGifOpen(&out_, onGifWrite, &error);
    if (gif_ == nullptr)
        return encoderFailure(error);
    GifColorType colours[paletteSize] = {};
    for (int i = 0; i < colourCount; ++i)
        colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    ColorMapObject* map = GifMakeMapObject(paletteSize, colours);
    if (map == nullptr)
        return encoderFailure(E_GIF_ERR_NOT_ENOUGH_MEM);
    // The version is written with the screen descriptor, so it must be set first.
    EGifSetGifVersion(gif_, true);
    const int described =
        EGifPutScreenDesc(gif_, fourByThreeWidth(scale), fourByThreeRows(scale), 8, 0, map);
    // giflib keeps its own copy of the map, and freeing it here covers the error return below too.
    GifFreeMapObject(map);
    static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, holdForever & 0xff, holdForever >> 8};
    if (described == GIF_ERROR ||
        EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof netscape, netscape) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof loop, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        return encoderFailure(gif_ != nullptr ? gif_->Error : 0);
    return {};
}

std::string GifRecording::addFrame(const Surface& surface, int delay_cs) {
    if (gif_ == nullptr)
        return out_.failure("the recording is not open");
    const bool first = frames_ == 0;
    SurfaceRegion box{};
    if (!first)
        box = differingRegion(surface, *previous_);
    // A frame that changes nothing still takes its time: one unchanged pixel.
    if (box.empty())
        box = {0, 0, 0, 0};

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // A delay of 0 becomes 1; 65535 is the most the 16-bit field holds.
    control.DelayTime = std::clamp(delay_cs, 1, 65535);
    control.TransparentColor = first ? NO_TRANSPARENT_COLOR : unchanged;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
        GIF_ERROR)
        return encoderFailure(gif_->Error);

    // The output rows that show surface rows y1 to y2, in order.
    int top = 0;
    // Both searches use the same row mapping as the drawing loop, so the rectangle and the lines
    // written into it agree.
    while (surfaceRowShownAt(top, scale_) < box.y1)
        ++top;
    int bottom = top;
    while (bottom + 1 < fourByThreeRows(scale_) && surfaceRowShownAt(bottom + 1, scale_) <= box.y2)
        ++bottom;
    // x2 is inclusive: x1 = 10 and x2 = 12 at scale 3 give left 30 and width 9.
    const int left = box.x1 * scale_;
    const int width = (box.x2 - box.x1 + 1) * scale_;
    if (EGifPutImageDesc(gif_, left, top, width, bottom - top + 1, false, nullptr) == GIF_ERROR)
        return encoderFailure(gif_->Error);
    for (int y = top; y <= bottom; ++y) {
        const int source = surfaceRowShownAt(y, scale_) * surfaceWidth;
        const std::uint8_t* now = surface.data() + source;
        const std::uint8_t* before = previous_->data() + source;
        for (int x = box.x1; x <= box.x2; ++x) {
            const std::uint8_t colour = (!first && now[x] == before[x]) ? unchanged : now[x];
            // With those numbers, x = 11 fills entries 3 to 5.
            std::fill_n(row_.begin() + (x - box.x1) * scale_, scale_, colour);
        }
        if (EGifPutLine(gif_, row_.data(), width) == GIF_ERROR)
            return encoderFailure(gif_->Error);
    }
    *previous_ = surface;
    ++frames_;
    return {};
}

std::string GifRecording::finish() {
    if (gif_ == nullptr)
        return out_.failure("the recording is not open");
    int error = 0;
    GifFileType* gif = gif_;
    // Closing frees the handle even when it fails, so gif_ is cleared first; otherwise
    // encoderFailure, through abandon, would close it twice.
    gif_ = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR)
        return encoderFailure(error);
    previous_.reset();
    return out_.commit();
}

// Closing the encoder can still write through onGifWrite, so it comes before dropping the output.
// A repeated call finds nothing to do, and after a successful finish the committed file stays.
void GifRecording::abandon() {
    if (gif_ != nullptr) {
        int error = 0;
        EGifCloseFile(gif_, &error);
        gif_ = nullptr;
    }
    out_.abandon();
    previous_.reset();
}

}  // namespace threebody
