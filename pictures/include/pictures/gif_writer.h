#pragma once

// An animated GIF of the surface as it looks at 4:3, written one frame at a time, so that a
// recording holds two surfaces and one frame's rectangle in memory however long it is.
//
// The file: GIF89a, N*640 x N*480, one global palette (the 16 colours, and 16 more entries of
// which the first marks "unchanged" so that runs of untouched pixels compress well), the
// NETSCAPE2.0 loop for ever. The first frame is the whole picture; each later frame is the
// rectangle that changed since the one before, with the pixels in it that did not change
// transparent, drawn over it ("do not dispose"). Nothing in it depends on the time or the
// machine: the same frames give the same bytes.

#include <memory>
#include <string>
#include <vector>

#include "display/display.h"
#include "pictures/output_file.h"

struct GifFileType;

namespace threebody {

class GifRecording {
  public:
    // The scales a recording may have.
    static constexpr int minScale = 1;
    static constexpr int maxScale = 4;

    GifRecording();
    GifRecording(const GifRecording&) = delete;
    GifRecording& operator=(const GifRecording&) = delete;
    // Abandons a recording not finished: nothing is left behind.
    ~GifRecording();

    // Opens path (see OutputFile) and writes the header, the palette and the loop. Returns
    // the empty text or what went wrong.
    std::string begin(const std::string& path, int scale);
    // Adds the surface as the next frame, shown for delay_cs hundredths of a second (1 to
    // 65535).
    std::string addFrame(const Surface& surface, int delay_cs);
    // Ends the file and puts it in place.
    std::string finish();
    void abandon();

    int framesWritten() const { return frames_; }

  private:
    std::string encoderFailure(int error);

    OutputFile out_;
    GifFileType* gif_ = nullptr;
    int scale_ = 1;
    int frames_ = 0;
    std::unique_ptr<Surface> previous_;
    std::vector<unsigned char> row_;
};

}  // namespace threebody
