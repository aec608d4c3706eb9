#include "app/progress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace threebody {

namespace {

// Whether a line stands on stderr now, for the signal handler.
std::atomic<bool> lineOnTerminal{false};

constexpr char eraseLine[] = "\r\x1b[K";

void writeToStderr(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n <= 0)
            return;  // a terminal gone is no reason to stop the work
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string minutesAndSeconds(long long seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

Progress::Progress(bool shown) : Progress(shown, Outlet{}) {}

Progress::Progress(bool shown, Outlet outlet) : shown_(shown), outlet_(std::move(outlet)) {}

Progress::~Progress() {
    finish();
}

void Progress::begin(std::string what, long long totalSteps) {
    what_ = std::move(what);
    total_ = totalSteps;
    done_ = 0;
    uncounted_ = 0;
    if (shown_)
        started_ = outlet_.now();
}

void Progress::check() {
    done_ += uncounted_;
    uncounted_ = 0;
    if (!shown_)
        return;
    const Clock::time_point now = outlet_.now();
    if (now - started_ < firstShownAfter || (drawn_ && now - lastDrawn_ < redrawnAfter))
        return;
    lastDrawn_ = now;
    drawn_ = true;
    lineOnTerminal.store(outlet_.write == nullptr);
    std::string text = line(what_, done_, total_, now - started_);
    text.insert(0, 1, '\r');
    text.append("\x1b[K");
    emit(text);
}

void Progress::finish() {
    done_ += uncounted_;
    uncounted_ = 0;
    if (drawn_)
        emit(eraseLine);
    drawn_ = false;
    lineOnTerminal.store(false);
}

void Progress::emit(std::string_view text) {
    if (outlet_.write)
        outlet_.write(text);
    else
        writeToStderr(text);
}

void Progress::eraseFromSignalHandler() noexcept {
    if (lineOnTerminal.load())
        (void)!::write(STDERR_FILENO, eraseLine, sizeof eraseLine - 1);
}

std::string Progress::line(std::string_view what, long long done, long long total,
                           Clock::duration elapsed) {
    constexpr int barWidth = 30;
    const double fraction =
        total > 0 ? static_cast<double>(done < total ? done : total) / static_cast<double>(total)
                  : 0.0;
    const auto filled = static_cast<int>(fraction * barWidth);
    const long long so_far = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    std::string text(what);
    text += " [" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(barWidth - filled), '-') + "] ";
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100.0));
    text += percent;
    text += "  " + minutesAndSeconds(so_far) + " so far";
    if (fraction > 0.0) {
        const double left =
            std::chrono::duration<double>(elapsed).count() * (1.0 - fraction) / fraction;
        text += ", " + minutesAndSeconds(static_cast<long long>(left + 0.5)) + " left";
    }
    return text;
}

bool progressWanted(bool writesStandardOutput) {
    if (!isatty(STDERR_FILENO))
        return false;
    if (!writesStandardOutput || !isatty(STDOUT_FILENO))
        return true;
    struct stat out {};
    struct stat err {};
    if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0)
        return false;
    return out.st_rdev != err.st_rdev;
}

}  // namespace threebody
