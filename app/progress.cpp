#include "app/progress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
    // Made in place: the line is drawn from inside the run, where nothing is allocated.
    std::array<char, lineCapacity + 8> text{};
    text[0] = '\r';
    std::size_t length =
        1 + format(text.data() + 1, lineCapacity, what_, done_, total_, now - started_);
    for (const char c : {'\x1b', '[', 'K'})
        text[length++] = c;
    emit(std::string_view(text.data(), length));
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

std::size_t Progress::format(char* out, std::size_t capacity, std::string_view what, long long done,
                             long long total, Clock::duration elapsed) {
    constexpr int barWidth = 30;
    const double fraction =
        total > 0 ? static_cast<double>(done < total ? done : total) / static_cast<double>(total)
                  : 0.0;
    const auto filled = static_cast<int>(fraction * barWidth);
    char bar[barWidth + 1] = {};
    for (int k = 0; k < barWidth; ++k)
        bar[k] = k < filled ? '#' : '-';
    const long long soFar = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    int n = std::snprintf(out, capacity, "%.*s [%s] %3d%%  %lld:%02lld so far",
                          static_cast<int>(std::min<std::size_t>(what.size(), 40)), what.data(),
                          bar, static_cast<int>(fraction * 100.0), soFar / 60, soFar % 60);
    if (fraction > 0.0 && n > 0 && static_cast<std::size_t>(n) < capacity) {
        const auto left = static_cast<long long>(
            std::chrono::duration<double>(elapsed).count() * (1.0 - fraction) / fraction + 0.5);
        n += std::snprintf(out + n, capacity - static_cast<std::size_t>(n), ", %lld:%02lld left",
                           left / 60, left % 60);
    }
    return n < 0 ? 0 : std::min(static_cast<std::size_t>(n), capacity - 1);
}

std::string Progress::line(std::string_view what, long long done, long long total,
                           Clock::duration elapsed) {
    std::array<char, lineCapacity> text{};
    return std::string(text.data(), format(text.data(), text.size(), what, done, total, elapsed));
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
