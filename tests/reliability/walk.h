#pragma once

// The whole demonstration on the headless host, with keys and breaks scripted by poll count,
// and where its pages wait when every page is answered at once.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "display/font.h"
#include "driver/demonstration.h"
#include "headless/headless_host.h"

namespace threebody::reliability {

struct Walk {
    HeadlessHost host;
    std::unique_ptr<DisplayServices> ds = std::make_unique<DisplayServices>(host);
    int status = -1;

    // The user who presses the space bar on every page.
    Walk() { host.keyWhenWaiting = ordinaryKey(' '); }
    void keyAt(std::uint64_t poll, Keystroke k) { host.script.push_back({poll, k, false}); }
    void keyAt(std::uint64_t poll, char c) {
        keyAt(poll, ordinaryKey(static_cast<std::uint8_t>(c)));
    }
    void breakAt(std::uint64_t poll) { host.script.push_back({poll, {}, true}); }
    int run() {
        status = runDemonstration(*ds);
        return status;
    }
};

// The poll at which each of the eleven waits first finds no key (title, introduction, the
// eight narration pages, credits) in a walk with nothing scripted. Page k's run polls from
// waits[k + 1] + 2 to waits[k + 2] - 1.
inline std::vector<std::uint64_t> waitPollsOfAPlainWalk() {
    Walk w;
    w.run();
    return w.host.waitPolls;
}

// Whether text stands anywhere on the grid in colour, each cell opaque.
inline bool textAnywhere(const Surface& s, std::string_view text, int colour) {
    const auto cellIs = [&](int row, int column, char c) {
        const Glyph& g = fontGlyphs[static_cast<std::uint8_t>(c)];
        for (int r = 0; r < cellHeight; ++r) {
            const std::uint8_t* px =
                s.data() + ((row - 1) * cellHeight + r) * surfaceWidth + (column - 1) * cellWidth;
            for (int b = 0; b < cellWidth; ++b)
                if (px[b] != ((g[r] & (0x80 >> b)) ? colour : 0))
                    return false;
        }
        return true;
    };
    for (int row = 1; row <= textRows; ++row) {
        for (int column = 1; column + static_cast<int>(text.size()) - 1 <= textColumns; ++column) {
            bool all = true;
            for (std::size_t i = 0; i < text.size() && all; ++i)
                all = cellIs(row, column + static_cast<int>(i), text[i]);
            if (all)
                return true;
        }
    }
    return false;
}

}  // namespace threebody::reliability
