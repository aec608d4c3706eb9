#pragma once

// Pictures and recordings of what the window shows, taken on the main thread and written on
// worker threads of their own, so that neither ever holds up the picture or the program. The
// main thread hands over copies of the shown surface; a worker writes them into the pictures
// folder under a name of their own and reports what became of them.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"

namespace threebody {

// What a worker has to say, for the title: news, or a failure, which stays there until the
// next news.
struct CaptureNews {
    std::string text;
    bool failed = false;
};

class Captures {
  public:
    using Clock = std::chrono::steady_clock;
    // Samples of a recording: 25 a second, 4/100 s apart.
    static constexpr std::chrono::milliseconds sampleInterval{40};
    // Samples that may wait for the encoder; more than that and the newest is left out, its
    // time going to the frame before.
    static constexpr int queuedSamples = 8;

    // folder: where files go, made (with its parents) when it is missing; home: where they go
    // when it cannot be made. wake: called from a worker when it has something to report.
    Captures(std::string folder, std::string home, std::function<void()> wake);
    Captures(const Captures&) = delete;
    Captures& operator=(const Captures&) = delete;
    // Finishes what is under way (see finish).
    ~Captures();

    // A PNG of surface at 1280 x 960, named after when.
    void savePicture(const Surface& surface, std::time_t when);

    // A GIF of the surfaces sampled from now on, named after when.
    void startRecording(const Surface& surface, Clock::time_point now, std::time_t when);
    // The surface shown at now; taken when a sample is due (nextSample tells when).
    void sample(const Surface& surface, Clock::time_point now);
    // Ends the recording on shown, the surface on the screen at now, even when the encoder is
    // behind or the screen changed after the last sample. A change since that sample becomes
    // a frame at the next sample's time, shown for one sample, so the recording may run up
    // to two samples past now.
    void stopRecording(const Surface& shown, Clock::time_point now);
    bool recording() const { return recording_; }
    Clock::time_point recordingStart() const { return recordingStart_; }
    Clock::time_point nextSample() const { return nextSample_; }

    // What the workers have to say since the last call, each for the title; each has been
    // written to stderr already.
    std::vector<CaptureNews> takeNews();

    // Stops a recording, writes out everything handed over and waits for the workers.
    void finish(Clock::time_point now);

    // Samples left out because the encoder was behind, over every recording.
    long long samplesDropped() const { return dropped_; }

  private:
    struct Sample {
        Surface surface{};
        Clock::time_point at{};
    };
    struct Saving {
        std::unique_ptr<Surface> surface;
        std::string stem;
    };

    void report(CaptureNews news, const std::string& line);
    // The folder to write into now: the pictures folder, made if missing, else home, with
    // why the pictures folder could not be made in whyNotPictures.
    std::string writableFolder(std::string& whyNotPictures);
    void runSaver();
    void runRecorder(std::string stem, Clock::time_point start);
    // stopRecording, with shown null where there is no screen to end on (finish).
    void endRecording(const Surface* shown, Clock::time_point now);

    std::string folder_;
    std::string home_;
    std::function<void()> wake_;

    std::mutex newsMutex_;
    std::vector<CaptureNews> news_;

    // The picture saver: started at the first picture, it takes them one at a time.
    std::mutex saveMutex_;
    std::condition_variable saveWake_;
    std::deque<Saving> saves_;
    bool saverStop_ = false;
    std::thread saver_;

    // The recording: the main thread's side.
    bool recording_ = false;
    Clock::time_point recordingStart_{};
    Clock::time_point nextSample_{};
    long long dropped_ = 0;
    // Shared with the encoder: a ring of samples, the time the recording stopped at and the
    // screen it stopped on, which no full ring leaves out.
    std::mutex recordMutex_;
    std::condition_variable recordWake_;
    std::vector<Sample> ring_;  // queuedSamples of them, allocated once
    int ringHead_ = 0;
    int ringCount_ = 0;
    std::optional<Clock::time_point> stopAt_;
    std::unique_ptr<Sample> last_;  // allocated once, with the ring
    bool haveLast_ = false;
    bool encoderFailed_ = false;
    std::thread recorder_;
};

}  // namespace threebody
