#pragma once

// A story: the introduction page and the sequences of a demonstration, read from a TOML file
// in place of the built-in ones, and written back out as one.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dynamics/dynamics.h"

namespace threebody {

// The largest story file read; a longer one is refused before it is parsed.
inline constexpr std::size_t storyFileMaxBytes = 1024 * 1024;
inline constexpr std::size_t storySequencesMax = 50;
// The most iterations one run may make (see storyStepCount).
inline constexpr double storyStepsMax = 10'000'000.0;
// Page lines are printed at column 30 from firstRow down to row 17 at most, 36 characters each.
inline constexpr int storyPageFirstRow = 4;
inline constexpr int storyPageLastRow = 17;
inline constexpr int storyDefaultFirstRow = 10;
// The built-in introduction page starts on row 10; a story's intro starts there too.
inline constexpr int storyIntroFirstRow = 10;
inline constexpr std::size_t storyLineMaxChars = 36;
inline constexpr double storyWindowMin = 0.1;
inline constexpr double storyWindowMax = 1'000'000.0;
inline constexpr double storyDefaultWindow = 1.0;

struct StorySequence {
    // Page lines as Latin-1 bytes (the font's encoding), one byte a character; "" is a blank row.
    std::vector<std::string> narration;
    int firstRow = storyDefaultFirstRow;
    // Slot order x1, x2, x3, y1, y2, y3, vx1, vx2, vx3, vy1, vy2, vy3.
    StateVector initialState{};
    Masses masses{};
    double stepSize = 0.0;
    double endTime = 0.0;
    // Half-width of the square world window.
    double viewScale = storyDefaultWindow;
};

struct Story {
    // Lines of the introduction page, from row storyIntroFirstRow; absent: the built-in text.
    std::optional<std::vector<std::string>> intro;
    std::vector<StorySequence> sequences;
};

// How many iterations a run of stepSize up to endTime makes: the first iteration whose
// simTime, the sum of its steps, exceeds endTime ends it, so floor(endTime / stepSize) + 1
// with the quotient rounded to double. Repeated addition rounds too; where endTime is within
// rounding of a multiple of stepSize the real run may make one step more or fewer.
double storyStepCount(double stepSize, double endTime);

// A failure here, as in every layer of the program, is the one line that names it, returned;
// the empty text means that it worked.

// Parses a story from text, naming sourceName in errors. On success fills out and returns the
// empty text; otherwise leaves out untouched and returns one line "NAME:LINE:COLUMN: what".
std::string parseStory(std::string_view text, std::string_view sourceName, Story& out);

// The one line for a story file larger than storyFileMaxBytes, wherever it comes from: "NAME:
// larger than 1 MiB; ...".
std::string storyTooLarge(std::string_view name);

// Reads and parses the file at path (read only; at most storyFileMaxBytes). Errors as
// parseStory, or "PATH: what" when the file cannot be read or is too large.
std::string readStoryFile(const std::string& path, Story& out);

// The story as TOML: every number in its shortest round-trip form, narration exactly, so
// that parseStory(writeStory(s)) gives s back bit for bit for any story parseStory accepts.
std::string writeStory(const Story& story);

}  // namespace threebody
