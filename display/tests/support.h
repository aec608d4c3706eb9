#pragma once

// A fresh layer on a headless host for every test, and ways to look at what it drew.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "display/display.h"
#include "headless/headless_host.h"
#include "support/display_model.h"

namespace threebody::testing_support {

struct Layer {
    HeadlessHost host;
    DisplayServices ds{host};

    // Schedules keystrokes (and the break chord) at poll counts.
    void keyAt(std::uint64_t poll, Keystroke k) { host.script.push_back({poll, k, false}); }
    void keyAt(std::uint64_t poll, char c) {
        keyAt(poll, ordinaryKey(static_cast<std::uint8_t>(c)));
    }
    void breakAt(std::uint64_t poll) { host.script.push_back({poll, {}, true}); }

    int pixel(int x, int y) const { return ds.surface[y * surfaceWidth + x]; }
};

// The screen's start-up: background, framed viewport, world window of half-width 1.
inline void startUp(DisplayServices& ds) {
    clearScreen(ds);
    enterGraphicsMode(ds);
    floodFill(ds, 1, 1, 9, 9);
    setViewport(ds, 180, 17, 595, 330, 0, 14);
    setWorldWindow(ds, -1, -1, 1, 1);
}

// Runs f; the status of the program end it raised, or nothing when it returned.
inline std::optional<int> endStatus(const std::function<void()>& f) {
    try {
        f();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return std::nullopt;
}

// Whether the cell shows character c opaquely in colour ink, as the model writes it.
inline ::testing::AssertionResult cellShows(const Surface& s, int row, int column, char c,
                                            int ink) {
    auto expected = std::make_unique<Surface>(s);
    DisplayModel::writeCell(*expected, row, column, static_cast<std::uint8_t>(c), ink);
    for (int r = 0; r < cellHeight; ++r) {
        for (int b = 0; b < cellWidth; ++b) {
            const int x = (column - 1) * cellWidth + b, y = (row - 1) * cellHeight + r;
            const std::size_t i = static_cast<std::size_t>(y) * surfaceWidth + x;
            if (s[i] != (*expected)[i])
                return ::testing::AssertionFailure()
                       << "row " << row << " column " << column << " ('" << c << "'): pixel (" << x
                       << ", " << y << ") is " << int{s[i]} << ", want " << int{(*expected)[i]};
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult textShows(const Surface& s, int row, int column,
                                            std::string_view text, int ink) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto r = cellShows(s, row, column + static_cast<int>(i), text[i], ink);
        if (!r)
            return r;
    }
    return ::testing::AssertionSuccess();
}

// Pixels that differ between two surfaces, for failure messages and "nothing else changed".
inline int differingPixels(const Surface& a, const Surface& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

}  // namespace threebody::testing_support
