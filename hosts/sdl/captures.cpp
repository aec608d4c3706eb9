#include "captures.h"

#include <algorithm>
#include <iostream>

#include "pictures/gif_writer.h"
#include "pictures/pictures_folder.h"
#include "pictures/png_writer.h"

namespace threebody {
namespace {

// A picture at 1280 x 960; a recording at 640 x 480.
constexpr int pictureScale = 2;
constexpr int recordingScale = 1;
constexpr int longestDelay_cs = 65535;

std::string fileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "cannot write 'x': No space left on device" gives the reason after the name.
std::string reasonOf(const std::string& error) {
    const std::size_t i = error.find("': ");
    return i == std::string::npos ? error : error.substr(i + 3);
}

long long centiseconds(Captures::Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 10;
}

}  // namespace

Captures::Captures(std::string folder, std::function<void()> wake)
    : folder_(std::move(folder)), wake_(std::move(wake)) {}

Captures::~Captures() {
    finish(Clock::now());
}

void Captures::report(std::string title, const std::string& line) {
    std::cerr << "threebody: " << line << std::endl;
    {
        std::lock_guard<std::mutex> lock(newsMutex_);
        news_.push_back(std::move(title));
    }
    wake_();
}

std::vector<std::string> Captures::takeNews() {
    std::lock_guard<std::mutex> lock(newsMutex_);
    std::vector<std::string> news;
    news.swap(news_);
    return news;
}

void Captures::savePicture(const Surface& surface, std::time_t when) {
    {
        std::lock_guard<std::mutex> lock(saveMutex_);
        saves_.push_back({std::make_unique<Surface>(surface), timestampStem(when)});
    }
    saveWake_.notify_one();
    if (!saver_.joinable())
        saver_ = std::thread(&Captures::runSaver, this);
}

void Captures::runSaver() {
    std::unique_lock<std::mutex> lock(saveMutex_);
    for (;;) {
        saveWake_.wait(lock, [this] { return saverStop_ || !saves_.empty(); });
        if (saves_.empty())
            return;
        Saving job = std::move(saves_.front());
        saves_.pop_front();
        lock.unlock();
        const std::string temporary = temporaryPictureName(folder_);
        std::string error = writePng(*job.surface, temporary, pictureScale);
        std::string placed;
        if (error.empty())
            error = placeUniquely(temporary, folder_, job.stem, ".png", placed);
        if (error.empty()) {
            report("saved " + fileName(placed), "saved the picture as " + placed);
        } else {
            report("could not save: " + reasonOf(error),
                   "could not save a picture in '" + folder_ + "': " + reasonOf(error));
        }
        lock.lock();
    }
}

void Captures::startRecording(const Surface& surface, Clock::time_point now, std::time_t when) {
    if (recording_)
        return;
    if (recorder_.joinable())
        recorder_.join();  // the last recording's encoder, done or nearly
    if (ring_.empty())
        ring_.resize(queuedSamples);
    {
        std::lock_guard<std::mutex> lock(recordMutex_);
        ringHead_ = 0;
        ringCount_ = 0;
        stopAt_.reset();
        encoderFailed_ = false;
    }
    recording_ = true;
    recordingStart_ = now;
    nextSample_ = now;
    recorder_ = std::thread(&Captures::runRecorder, this, timestampStem(when), now);
    sample(surface, now);
}

void Captures::sample(const Surface& surface, Clock::time_point now) {
    if (!recording_ || now < nextSample_)
        return;
    // A sample is timed at its place on the grid from the start, the last one due, so that
    // frames last whole samples and a late wake-up neither drifts nor shortens one.
    while (nextSample_ + sampleInterval <= now)
        nextSample_ += sampleInterval;
    const Clock::time_point at = nextSample_;
    nextSample_ += sampleInterval;
    std::unique_lock<std::mutex> lock(recordMutex_);
    if (encoderFailed_) {
        recording_ = false;
        return;
    }
    if (ringCount_ == queuedSamples) {
        // The encoder is behind: this sample is left out and the frame before is shown the
        // longer; the screen and the run go on as they were.
        ++dropped_;
        return;
    }
    Sample& slot = ring_[static_cast<std::size_t>((ringHead_ + ringCount_) % queuedSamples)];
    slot.surface = surface;
    slot.at = at;
    ++ringCount_;
    lock.unlock();
    recordWake_.notify_one();
}

void Captures::stopRecording(Clock::time_point now) {
    if (!recording_)
        return;
    recording_ = false;
    {
        std::lock_guard<std::mutex> lock(recordMutex_);
        stopAt_ = now;
    }
    recordWake_.notify_one();
}

// The encoder. A sample that shows what the one before showed is not a frame of its own: its
// time goes to the frame before, so a pause is one long frame. Delays come from the samples'
// times, counted from the start and rounded once, so that they add up to the time recorded.
void Captures::runRecorder(std::string stem, Clock::time_point start) {
    GifRecording gif;
    const std::string temporary = temporaryPictureName(folder_);
    std::string error = gif.begin(temporary, recordingScale);
    auto held = std::make_unique<Surface>();  // the frame not yet written
    bool haveHeld = false;
    long long written_cs = 0;  // the delays written so far
    auto next = std::make_unique<Surface>();

    // Writes the held frame, shown until until, in pieces of at most GIF's longest delay.
    auto writeHeld = [&](Clock::time_point until) {
        long long delay = std::max(1LL, centiseconds(until - start) - written_cs);
        while (error.empty() && delay > longestDelay_cs) {
            error = gif.addFrame(*held, longestDelay_cs);
            written_cs += longestDelay_cs;
            delay -= longestDelay_cs;
        }
        if (error.empty())
            error = gif.addFrame(*held, static_cast<int>(delay));
        written_cs += delay;
    };

    std::unique_lock<std::mutex> lock(recordMutex_);
    while (error.empty()) {
        recordWake_.wait(lock, [this] { return ringCount_ > 0 || stopAt_.has_value(); });
        if (ringCount_ == 0)
            break;  // stopped, and every sample taken
        Sample& s = ring_[static_cast<std::size_t>(ringHead_)];
        *next = s.surface;
        const Clock::time_point at = s.at;
        ringHead_ = (ringHead_ + 1) % queuedSamples;
        --ringCount_;
        lock.unlock();
        if (!haveHeld) {
            std::swap(held, next);
            haveHeld = true;
        } else if (*next != *held) {
            writeHeld(at);
            std::swap(held, next);
        }
        lock.lock();
    }
    // A failure stops the main thread's sampling at its next sample.
    if (!error.empty())
        encoderFailed_ = true;
    const Clock::time_point stop = stopAt_.value_or(Clock::now());
    lock.unlock();

    if (error.empty() && haveHeld)
        writeHeld(stop);
    if (error.empty())
        error = gif.finish();
    std::string placed;
    if (error.empty())
        error = placeUniquely(temporary, folder_, stem, ".gif", placed);
    if (error.empty()) {
        report("saved " + fileName(placed), "saved the recording as " + placed);
    } else {
        gif.abandon();
        report("could not record: " + reasonOf(error),
               "could not record in '" + folder_ + "': " + reasonOf(error));
    }
}

void Captures::finish(Clock::time_point now) {
    stopRecording(now);
    if (recorder_.joinable())
        recorder_.join();
    {
        std::lock_guard<std::mutex> lock(saveMutex_);
        saverStop_ = true;
    }
    saveWake_.notify_one();
    if (saver_.joinable())
        saver_.join();
}

}  // namespace threebody
