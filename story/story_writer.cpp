#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "number_text.h"
#include "story/story.h"

namespace threebody {
namespace {

// Always in TOML's float form: 3 is written 3.0, so that no whole number is read as an
// integer, which might not fit in 64 bits.
void appendNumber(std::string& out, double v) {
    const std::string text = shortestNumberText(v);
    out += text;
    if (text.find_first_of(".en") == std::string::npos) {
        out += ".0";
    }
}

// A Latin-1 line as a TOML basic string. Characters outside the font are escaped, so that
// any story writes as valid TOML; the non-breaking space and the soft hyphen are escaped to
// stay visible.
void appendLine(std::string& out, const std::string& latin1) {
    out += '"';
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c <= 0x7E) {
            out += ch;
        } else if (c >= 0xA1 && c != 0xAD) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        }
    }
    out += '"';
}

void appendPage(std::string& out, const char* key, const std::vector<std::string>& lines) {
    out += key;
    if (lines.empty()) {
        out += " = []\n";
        return;
    }
    out += " = [\n";
    for (const std::string& line : lines) {
        out += "  ";
        appendLine(out, line);
        out += ",\n";
    }
    out += "]\n";
}

void appendNumbers(std::string& out, const char* key, std::initializer_list<double> values) {
    out += key;
    out += " = [";
    const char* separator = "";
    for (const double v : values) {
        out += separator;
        appendNumber(out, v);
        separator = ", ";
    }
    out += "]\n";
}

// Three [x, y] pairs from the x slots starting at slot and the y slots three further on.
void appendPairs(std::string& out, const char* key, const StateVector& s, int slot) {
    out += key;
    out += " = [";
    for (int b = 0; b < 3; ++b) {
        out += b == 0 ? "[" : ", [";
        appendNumber(out, s[slot + b]);
        out += ", ";
        appendNumber(out, s[slot + 3 + b]);
        out += "]";
    }
    out += "]\n";
}

void appendScalar(std::string& out, const char* key, double v) {
    out += key;
    out += " = ";
    appendNumber(out, v);
    out += '\n';
}

}  // namespace

std::string writeStory(const Story& story) {
    std::string out =
        "# A threebody story: an optional intro, then 1 to 50 [[sequence]] tables.\n"
        "# Page lines: at most 36 characters, printed at column 30 from row 10 (a sequence's\n"
        "# first_row, 4 to 17, moves them) down to row 17; \"\" leaves a row blank.\n"
        "# masses: 3 numbers; positions and velocities: 3 [x, y] pairs; the run steps by\n"
        "# step until its time passes end (at most 10000000 steps); window: the half-width\n"
        "# of the square view, kept from the sequence before when left out (first: 1).\n";
    if (story.intro) {
        out += '\n';
        appendPage(out, "intro", *story.intro);
    }
    double window = storyDefaultWindow;
    for (const StorySequence& seq : story.sequences) {
        out += "\n[[sequence]]\n";
        appendPage(out, "narration", seq.narration);
        if (seq.firstRow != storyDefaultFirstRow) {
            out += "first_row = " + std::to_string(seq.firstRow) + '\n';
        }
        appendNumbers(out, "masses", {seq.masses.m1, seq.masses.m2, seq.masses.m3});
        // A body placed a hundred views away is there to be left out of the motion: its pull
        // is too weak to matter, so the others move as two bodies alone would.
        for (int b = 0; b < 3; ++b) {
            const double reach = 100.0 * seq.viewScale;
            if (std::fabs(seq.initialState[b]) > reach ||
                std::fabs(seq.initialState[3 + b]) > reach) {
                out += "# Body " + std::to_string(b + 1) +
                       " starts far outside the view, so that its pull hardly reaches the\n"
                       "# others: they move as two bodies alone would.\n";
            }
        }
        appendPairs(out, "positions", seq.initialState, 0);
        appendPairs(out, "velocities", seq.initialState, 6);
        appendScalar(out, "step", seq.stepSize);
        appendScalar(out, "end", seq.endTime);
        // Left out where the reader's default gives the same window; bit for bit, so that
        // -0.0 and 0.0 or two NaNs never pass for each other.
        if (std::bit_cast<std::uint64_t>(seq.viewScale) != std::bit_cast<std::uint64_t>(window)) {
            appendScalar(out, "window", seq.viewScale);
        }
        window = seq.viewScale;
    }
    return out;
}

}  // namespace threebody
