#include "captures.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// Makes folder and any missing parents, each 0777 under the umask, as mkdir -p does. Returns
// the empty text, or why not.
std::string makeFolder(const std::string& folder) {
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return std::strerror(errno);
        if (end == std::string::npos)
            break;
    }
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0)
        return std::strerror(errno);
    return S_ISDIR(st.st_mode) ? std::string() : std::strerror(ENOTDIR);
}

// What became of a file, for the title: the pictures folder is named whenever the file is
// not where it was meant to go, since a window started from a menu has no stderr to read.
CaptureNews outcome(const std::string& verb, const std::string& error, const std::string& placed,
                    const std::string& folder, const std::string& pictures,
                    const std::string& whyNotPictures) {
    const std::string why =
        whyNotPictures.empty() ? "" : " (cannot make " + pictures + ": " + whyNotPictures + ")";
    if (!error.empty())
        return {"could not " + verb + " in " + folder + ": " + reasonOf(error) + why, true};
    if (!whyNotPictures.empty())
        return {"saved " + fileName(placed) + " in " + folder + why, true};
    return {"saved " + fileName(placed), false};
}

// The same for stderr, with the whole path.
std::string outcomeLine(const std::string& doing, const std::string& what, const std::string& error,
                        const std::string& placed, const std::string& folder,
                        const std::string& pictures, const std::string& whyNotPictures) {
    std::string line = error.empty()
                           ? "saved " + what + " as " + placed
                           : "could not " + doing + " in '" + folder + "': " + reasonOf(error);
    if (!whyNotPictures.empty())
        line += "; the pictures folder '" + pictures + "' cannot be made: " + whyNotPictures;
    return line;
}

long long centiseconds(Captures::Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 10;
}

}  // namespace

Captures::Captures(std::string folder, std::string home, std::function<void()> wake)
    : folder_(std::move(folder)), home_(std::move(home)), wake_(std::move(wake)) {}

Captures::~Captures() {
    finish(Clock::now());
}

void Captures::report(CaptureNews news, const std::string& line) {
    std::cerr << "threebody: " << line << std::endl;
    {
        std::lock_guard<std::mutex> lock(newsMutex_);
        news_.push_back(std::move(news));
    }
    wake_();
}

// Looked at for every file, so that a folder removed meanwhile is made again.
std::string Captures::writableFolder(std::string& whyNotPictures) {
    whyNotPictures = makeFolder(folder_);
    return whyNotPictures.empty() ? folder_ : home_;
}

std::vector<CaptureNews> Captures::takeNews() {
    std::lock_guard<std::mutex> lock(newsMutex_);
    std::vector<CaptureNews> news;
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
        std::string whyNotPictures;
        const std::string folder = writableFolder(whyNotPictures);
        const std::string temporary = temporaryPictureName(folder);
        std::string error = writePng(*job.surface, temporary, pictureScale);
        std::string placed;
        if (error.empty())
            error = placeUniquely(temporary, folder, job.stem, ".png", placed);
        report(outcome("save", error, placed, folder, folder_, whyNotPictures),
               outcomeLine("save a picture", "the picture", error, placed, folder, folder_,
                           whyNotPictures));
        lock.lock();
    }
}

void Captures::startRecording(const Surface& surface, Clock::time_point now, std::time_t when) {
    if (recording_)
        return;
    if (recorder_.joinable())
        recorder_.join();  // the last recording's encoder, done or nearly
    if (ring_.empty()) {
        ring_.resize(queuedSamples);
        last_ = std::make_unique<Sample>();
    }
    {
        std::lock_guard<std::mutex> lock(recordMutex_);
        ringHead_ = 0;
        ringCount_ = 0;
        stopAt_.reset();
        haveLast_ = false;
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

void Captures::stopRecording(const Surface& shown, Clock::time_point now) {
    endRecording(&shown, now);
}

void Captures::endRecording(const Surface* shown, Clock::time_point now) {
    if (!recording_)
        return;
    recording_ = false;
    {
        std::lock_guard<std::mutex> lock(recordMutex_);
        stopAt_ = now;
        if (shown != nullptr) {
            // At the sample due, as sample would take it; else at the next one, as the one
            // of this moment was taken before the screen may have changed.
            Clock::time_point at = nextSample_;
            while (at + sampleInterval <= now)
                at += sampleInterval;
            last_->surface = *shown;
            last_->at = at;
            haveLast_ = true;
        }
    }
    recordWake_.notify_one();
}

// The encoder. A sample that shows what the one before showed is not a frame of its own: its
// time goes to the frame before, so a pause is one long frame. Delays come from the samples'
// times, counted from the start and rounded once, so that they add up to the time recorded.
void Captures::runRecorder(std::string stem, Clock::time_point start) {
    GifRecording gif;
    std::string whyNotPictures;
    const std::string folder = writableFolder(whyNotPictures);
    const std::string temporary = temporaryPictureName(folder);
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
    Clock::time_point stop = stopAt_.value_or(Clock::now());
    const bool haveLast = haveLast_;
    lock.unlock();

    // The screen stopped on, when it is not the frame held: shown for one sample, not none.
    if (error.empty() && haveLast && !(haveHeld && last_->surface == *held)) {
        if (haveHeld)
            writeHeld(last_->at);
        *held = last_->surface;
        haveHeld = true;
        stop = std::max(stop, last_->at + sampleInterval);
    }

    if (error.empty() && haveHeld)
        writeHeld(stop);
    if (error.empty())
        error = gif.finish();
    std::string placed;
    if (error.empty())
        error = placeUniquely(temporary, folder, stem, ".gif", placed);
    if (!error.empty())
        gif.abandon();
    report(outcome("record", error, placed, folder, folder_, whyNotPictures),
           outcomeLine("record", "the recording", error, placed, folder, folder_, whyNotPictures));
}

void Captures::finish(Clock::time_point now) {
    endRecording(nullptr, now);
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
