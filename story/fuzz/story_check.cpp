#include "story_check.h"

#include <bit>
#include <cmath>
#include <string_view>

namespace threebody {
namespace {

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameBits(const StorySequence& a, const StorySequence& b) {
    for (int i = 0; i < stateSize; ++i) {
        if (!sameBits(a.initialState[i], b.initialState[i])) {
            return false;
        }
    }
    return a.narration == b.narration && a.firstRow == b.firstRow &&
           sameBits(a.masses.m1, b.masses.m1) && sameBits(a.masses.m2, b.masses.m2) &&
           sameBits(a.masses.m3, b.masses.m3) && sameBits(a.stepSize, b.stepSize) &&
           sameBits(a.endTime, b.endTime) && sameBits(a.viewScale, b.viewScale);
}

bool pageFits(const std::vector<std::string>& lines, int firstRow) {
    if (firstRow < storyPageFirstRow || firstRow > storyPageLastRow ||
        firstRow + static_cast<int>(lines.size()) - 1 > storyPageLastRow) {
        return false;
    }
    for (const std::string& line : lines) {
        if (line.size() > storyLineMaxChars) {
            return false;
        }
        for (const char ch : line) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || (c > 0x7E && c < 0xA0)) {
                return false;
            }
        }
    }
    return true;
}

// The bounds of the format, checked on the result rather than on the text.
std::string boundsBroken(const Story& s) {
    if (s.sequences.empty() || s.sequences.size() > storySequencesMax) {
        return "accepted a story with " + std::to_string(s.sequences.size()) + " sequences";
    }
    if (s.intro && !pageFits(*s.intro, storyIntroFirstRow)) {
        return "accepted an intro that does not fit its page";
    }
    for (const StorySequence& q : s.sequences) {
        if (!pageFits(q.narration, q.firstRow)) {
            return "accepted a narration that does not fit its page";
        }
        for (const double v : q.initialState) {
            if (!std::isfinite(v)) {
                return "accepted a state that is not finite";
            }
        }
        const double m[3] = {q.masses.m1, q.masses.m2, q.masses.m3};
        for (const double v : m) {
            if (!std::isfinite(v) || v < 0.0) {
                return "accepted a mass that is negative or not finite";
            }
        }
        if (m[0] == 0.0 && m[1] == 0.0 && m[2] == 0.0) {
            return "accepted three zero masses";
        }
        if (!std::isfinite(q.stepSize) || !(q.stepSize > 0.0) || !std::isfinite(q.endTime) ||
            !(q.endTime >= 0.0)) {
            return "accepted a step or end out of range";
        }
        if (!(q.endTime / q.stepSize < storyStepsMax)) {
            return "accepted a run of more than 10000000 steps";
        }
        if (!(q.viewScale >= storyWindowMin && q.viewScale <= storyWindowMax)) {
            return "accepted a window out of range";
        }
    }
    return "";
}

// One line that starts with NAME:LINE:COLUMN: and a text, after "not a story file: " for a
// file that is not TOML at all.
bool wellFormedError(const std::string& error, std::string_view name) {
    std::string_view line = error;
    if (line.starts_with("not a story file: ")) {
        line.remove_prefix(std::string_view("not a story file: ").size());
    }
    if (line.empty() || line.find('\n') != std::string::npos || !line.starts_with(name)) {
        return false;
    }
    std::string_view rest = line.substr(name.size());
    for (int field = 0; field < 2; ++field) {
        if (rest.empty() || rest[0] != ':') {
            return false;
        }
        rest.remove_prefix(1);
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
            ++digits;
        }
        if (digits == 0 || rest[0] == '0') {
            return false;
        }
        rest.remove_prefix(digits);
    }
    return rest.size() > 2 && rest.starts_with(": ");
}

}  // namespace

bool storiesSameBits(const Story& a, const Story& b) {
    if (a.intro.has_value() != b.intro.has_value() || (a.intro && *a.intro != *b.intro) ||
        a.sequences.size() != b.sequences.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.sequences.size(); ++i) {
        if (!sameBits(a.sequences[i], b.sequences[i])) {
            return false;
        }
    }
    return true;
}

std::string checkStoryInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view name = "input.toml";
    Story story;
    std::string error;
    if (!(error = parseStory(text, name, story)).empty()) {
        if (!wellFormedError(error, name)) {
            return "error not in the form NAME:LINE:COLUMN: text: " + error;
        }
        if (!story.sequences.empty() || story.intro) {
            return "a refused story left a partly filled result";
        }
        return "";
    }
    if (const std::string broken = boundsBroken(story); !broken.empty()) {
        return broken;
    }
    const std::string written = writeStory(story);
    Story again;
    if (!(error = parseStory(written, "written.toml", again)).empty()) {
        return "the written story does not read back: " + error;
    }
    if (!storiesSameBits(story, again)) {
        return "the written story reads back different";
    }
    if (writeStory(again) != written) {
        return "writing the story read back gives other text";
    }
    return "";
}

}  // namespace threebody
