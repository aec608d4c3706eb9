// The fuzzer's entry: any byte string is a story file; a broken promise aborts, so that the
// fuzzer keeps the input that shows it.

#include <cstdio>
#include <cstdlib>

#include "story_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = threebody::checkStoryInput(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "story reader: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
