#pragma once

// The headless host with a camera: the surface is kept each time a wait finds no key, so a
// test sees every page of a whole run of the program as the user would have seen it.

#include <cstdint>
#include <vector>

#include "display/display.h"
#include "headless/headless_host.h"

namespace threebody::testing_support {

struct RecordingHost {
    HeadlessHost headless;
    struct Shot {
        std::uint64_t poll = 0;
        Surface surface{};
    };
    std::vector<Shot> atWaits;

    RecordingHost() {
        headless.onWait = [this](DisplayServices& ds) {
            atWaits.push_back({headless.pollCount, ds.surface});
        };
    }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;
};

}  // namespace threebody::testing_support
