// The reader on good files and on one bad file for every kind of fault. Expected values are
// read off the file texts by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "story/story.h"

namespace threebody {
namespace {

// Seven lines, one valid sequence; the bad files change one line of it.
const std::vector<std::string> baseLines = {
    "[[sequence]]",
    "narration = [\"A line\"]",
    "masses = [1, 1, 1]",
    "positions = [[0, 0], [1, 0], [0, 1]]",
    "velocities = [[0, 0], [0, 0], [0, 0]]",
    "step = 0.001",
    "end = 1",
};

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// The base file with line n (from 1) replaced; n past the end appends.
std::string withLine(std::size_t n, const std::string& line) {
    std::vector<std::string> lines = baseLines;
    if (n > lines.size()) {
        lines.push_back(line);
    } else {
        lines[n - 1] = line;
    }
    return joined(lines);
}

std::string withoutLine(std::size_t n) {
    std::vector<std::string> lines = baseLines;
    lines.erase(lines.begin() + static_cast<long>(n - 1));
    return joined(lines);
}

std::string repeated(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += s;
    }
    return out;
}

std::string numberedStrings(int count) {
    std::string out = "[";
    for (int i = 1; i <= count; ++i) {
        out += (i > 1 ? ", \"" : "\"") + std::to_string(i) + "\"";
    }
    return out + "]";
}

struct BadFile {
    const char* kind;
    std::string text;
    // The whole message; where toml++ words it, its location and a part of its text.
    std::string message;
    std::string tomlText = "";
};

const std::vector<BadFile>& badFiles() {
    static const std::vector<BadFile> files = {
        {"unknown key in a sequence", withLine(8, "velocity = [[0, 0], [0, 0], [0, 0]]"),
         "s.toml:8:1: sequence 1: unknown key \"velocity\"; a sequence has narration, "
         "first_row, masses, positions, velocities, step, end and window"},
        {"unknown key at the top", "title = \"x\"\n" + joined(baseLines),
         "s.toml:1:1: unknown key \"title\"; a story has intro and [[sequence]] tables"},
        {"wrong type", withLine(3, "masses = \"heavy\""),
         "s.toml:3:10: sequence 1, masses: expected 3 numbers, found a string"},
        {"wrong count", withLine(3, "masses = [1, 1]"),
         "s.toml:3:10: sequence 1, masses: expected 3 numbers, found 2 values"},
        {"wrong count of a pair", withLine(4, "positions = [[0, 0], [1, 0, 2], [0, 1]]"),
         "s.toml:4:22: sequence 1, positions of body 2: expected [x, y], found 3 values"},
        {"wrong count of pairs", withLine(5, "velocities = [[0, 0], [0, 0]]"),
         "s.toml:5:14: sequence 1, velocities: expected 3 [x, y] pairs, found 2 values"},
        {"not a number", withLine(5, "velocities = [[0, 0], [0, true], [0, 0]]"),
         "s.toml:5:27: sequence 1, velocities of body 2 y: expected a number, found a "
         "boolean"},
        {"not finite", withLine(6, "step = inf"),
         "s.toml:6:8: sequence 1, step: must be finite, found inf"},
        {"not finite in a pair", withLine(4, "positions = [[0, 0], [1, 0], [nan, 1]]"),
         "s.toml:4:31: sequence 1, positions of body 3 x: must be finite, found nan"},
        {"step zero", withLine(6, "step = 0"),
         "s.toml:6:8: sequence 1, step: must be more than 0, found 0"},
        {"end negative", withLine(7, "end = -1.5"),
         "s.toml:7:7: sequence 1, end: must be 0 or more, found -1.5"},
        {"mass negative", withLine(3, "masses = [1, -0.5, 1]"),
         "s.toml:3:14: sequence 1, masses of body 2: must be 0 or more, found -0.5"},
        {"masses all zero", withLine(3, "masses = [0, 0.0, -0.0]"),
         "s.toml:3:10: sequence 1, masses: all three are 0; at least one must be more"},
        {"window too small", withLine(8, "window = 0.05"),
         "s.toml:8:10: sequence 1, window: must be from 0.1 to 1,000,000, found 0.05"},
        {"window too large", withLine(8, "window = 1000001"),
         "s.toml:8:10: sequence 1, window: must be from 0.1 to 1,000,000, found 1000001"},
        {"first row too small", withLine(8, "first_row = 3"),
         "s.toml:8:13: sequence 1, first_row: must be from 4 to 17, found 3"},
        {"first row too large", withLine(8, "first_row = 18"),
         "s.toml:8:13: sequence 1, first_row: must be from 4 to 17, found 18"},
        {"first row not an integer", withLine(8, "first_row = 10.0"),
         "s.toml:8:13: sequence 1, first_row: expected an integer, found a float"},
        {"too many steps", withLine(6, "step = 0.0009765625") /* 2^-10 */,
         ""},  // filled below: needs two changed lines
        {"line too long", withLine(2, "narration = [\"" + std::string(37, 'x') + "\"]"),
         "s.toml:2:14: sequence 1, narration line 1: 37 characters, more than the 36 a line "
         "holds"},
        {"character not in the font", withLine(2, "narration = [\"Price: 5 \u20ac\"]"),
         "s.toml:2:14: sequence 1, narration line 1: character 10 (U+20AC) is not in the "
         "font, which has U+0020 to U+007E and U+00A0 to U+00FF"},
        {"control character", withLine(2, "narration = [\"a\\tb\"]"),
         "s.toml:2:14: sequence 1, narration line 1: character 2 (U+0009) is not in the "
         "font, which has U+0020 to U+007E and U+00A0 to U+00FF"},
        {"line not a string", withLine(2, "narration = [\"a\", 7]"),
         "s.toml:2:19: sequence 1, narration line 2: expected a string, found an integer"},
        {"too many lines", withLine(2, "narration = " + numberedStrings(9)),
         "s.toml:2:54: sequence 1, narration line 9 would be on row 18, below row 17 (lines "
         "start on row 10)"},
        {"too many lines after first_row",
         withLine(8, "first_row = 16") /* narration replaced below */, ""},
        {"intro too long", "intro = " + numberedStrings(9) + "\n" + joined(baseLines),
         "s.toml:1:50: intro line 9 would be on row 18, below row 17 (the introduction "
         "starts on row 10)"},
        {"intro not an array", "intro = \"Hello\"\n" + joined(baseLines),
         "s.toml:1:9: intro: expected an array of strings, found a string"},
        {"missing key", withoutLine(6), "s.toml:1:1: sequence 1 has no step"},
        {"no sequence", "intro = [\"x\"]\n",
         "s.toml:1:1: no sequence; a story has 1 to 50 [[sequence]] tables"},
        {"empty sequence array", "sequence = []\n",
         "s.toml:1:12: no sequence; a story has 1 to 50 [[sequence]] tables"},
        {"sequence not a table", "sequence = [1]\n",
         "s.toml:1:13: sequence 1: expected a table, found an integer"},
        {"sequence not an array", "sequence = 5\n",
         "s.toml:1:12: sequence: expected [[sequence]] tables, found an integer"},
        {"too many sequences", repeated(joined(baseLines), 51),
         "s.toml:351:1: sequence 51: a story has at most 50 sequences"},
        {"nested too deep: header", "[a.b.c.d.e]\n" + joined(baseLines),
         "s.toml:1:1: nested deeper than a story needs (4 levels)"},
        {"nested too deep: thousands of dots in a header",
         "[" + repeated("a.", 200000) + "a]\n" + joined(baseLines),
         "s.toml:1:1: nested deeper than a story needs (4 levels)"},
        {"nested too deep: thousands of dots in a key",
         joined(baseLines) + "  " + repeated("a.", 200000) + "a = 1\n",
         "s.toml:8:3: nested deeper than a story needs (4 levels)"},
        {"nested too deep: arrays", withLine(4, "positions = [[[0, 0]], [1, 0], [0, 1]]"),
         "s.toml:4:15: nested deeper than a story needs (4 levels)"},
        {"character outside a string", withLine(7, "end = 1 \u00e9"),
         "s.toml:7:9: character U+00E9 outside a string or comment"},
        {"character toml++ 3.3 cannot take", withLine(2, "narration = [\"\"\"a \\\n\u00e9\"\"\"]"),
         "s.toml:3:1: character U+00E9 first after a line-ending backslash; write it as "
         "\\u00E9"},
        {"unknown key with a line break", "\"a\\nb\" = 1\n" + joined(baseLines),
         "s.toml:1:1: unknown key \"a\\nb\"; a story has intro and [[sequence]] tables"},
        {"toml++ quoting a line break", withLine(8, "first_row = t"), "s.toml:8:", "saw 't\\n'"},
        {"not TOML", withLine(3, "masses = [1, 1, 1"),
         "s.toml:4:1: ", "expected comma or closing ']'"},
        {"not TOML before a deep key", withLine(3, "masses = [1, 1, 1") + "a.b.c.d.e = 1\n",
         "s.toml:4:1: ", "expected comma or closing ']'"},
        // Placed at the bad byte itself, counted in characters.
        {"not UTF-8", withLine(2, "narration = [\"caf\xe9\"]"),
         "s.toml:2:18: ", "byte 0xE9 is not UTF-8; save the file as UTF-8"},
        {"not UTF-8 after a two-byte character", withLine(2, "narration = [\"\xc3\xa9t\xe9\"]"),
         "s.toml:2:17: ", "byte 0xE9 is not UTF-8"},
        {"one [sequence] table", withLine(1, "[sequence]"),
         "s.toml:1:1: ", "[sequence] makes one table; write [[sequence]]"},
        {"[sequence] before [[sequence]]",
         "[sequence]\n" + joined(baseLines).substr(13) + joined(baseLines),
         "s.toml:1:1: ", "[sequence] makes one table; write [[sequence]]"},
        {"[ sequence ] after one [[sequence]]", joined(baseLines) + "\n  [ sequence ]  # two\n",
         "s.toml:9:3: ", "[sequence] makes one table; write [[sequence]]"},
        {"not TOML at all", "These are my notes.\nBring the projector.\n",
         "not a story file: s.toml:1:", "expected '='"},
        {"binary data", std::string("\x89PNG\r\n\x1a\n\0\0", 10),
         "not a story file: s.toml:1:1: ", "byte 0x89 is not text"},
        {"bodies 1 and 3 at one point",
         withLine(4, "positions = [[0.25, 1], [0.5, 0], [0.25, 1.0]]"),
         "s.toml:4:35: ", "bodies 1 and 3 start at the same point [0.25, 1]"},
        {"bodies 2 and 3 at one point", withLine(4, "positions = [[0, 0], [1, 2], [1, 2]]"),
         "s.toml:4:30: ", "bodies 2 and 3 start at the same point [1, 2]"},
        {"duplicate key", withLine(8, "step = 0.002"), "s.toml:8:8: ", "cannot redefine"},
        // A teacher's slips, each said as what to type instead.
        {"string not closed", withLine(2, "narration = [\"A line]"),
         "s.toml:2:14: a string is not closed: a closing \" is missing"},
        {"string not closed at the end of the file", joined(baseLines) + "intro = [\"Hello",
         "s.toml:8:10: a string is not closed: a closing \" is missing"},
        {"curly quotes", withLine(2, "narration = [\u201cA line\u201d]"),
         "s.toml:2:14: use straight quotes \" \": an editor's curly quotes are not TOML quotes"},
        {"a curly quote closing a straight one", withLine(2, "narration = [\"A line\u201d]"),
         "s.toml:2:21: use straight quotes \" \": an editor's curly quotes are not TOML quotes"},
        {"decimal comma", withLine(6, "step = 0,0005"),
         "s.toml:6:8: write a decimal point: 0.0005"},
        {"decimal comma with an exponent", withLine(6, "step = -1,5e-3"),
         "s.toml:6:8: write a decimal point: -1.5e-3"},
        {"a unit", withLine(7, "end = 4 seconds"), "s.toml:7:9: a number has no unit"},
        {"a unit written on", withLine(7, "end = 4s"), "s.toml:7:8: a number has no unit"},
        {"a unit after a decimal", withLine(7, "end = 4.5 s  # seconds"),
         "s.toml:7:11: a number has no unit"},
        {"integer beyond 64 bits", withLine(7, "end = 99999999999999999999"),
         "s.toml:7:", "not representable in 64 bits"},
    };
    return files;
}

// Rows that need two lines changed.
BadFile completed(const BadFile& f) {
    BadFile out = f;
    if (std::string(f.kind) == "too many steps") {
        std::vector<std::string> lines = baseLines;
        lines[5] = "step = 0.0009765625";
        lines[6] = "end = 10000";
        out.text = joined(lines);
        // 10000 / 2^-10 = 10240000 exactly, so 10240001 iterations.
        out.message =
            "s.toml:7:7: sequence 1: end 10000 with step 0.0009765625 makes 10,240,001 steps, "
            "more than the 10,000,000 a run may make";
    } else if (std::string(f.kind) == "too many lines after first_row") {
        std::vector<std::string> lines = baseLines;
        lines[1] = "narration = " + numberedStrings(3);
        lines.push_back("first_row = 16");
        out.text = joined(lines);
        out.message =
            "s.toml:2:24: sequence 1, narration line 3 would be on row 18, below row 17 "
            "(first_row 16)";
    }
    return out;
}

TEST(StoryReader, BaseFileIsGood) {
    Story story;
    std::string error;
    ASSERT_TRUE((error = parseStory(joined(baseLines), "s.toml", story)).empty()) << error;
    ASSERT_EQ(story.sequences.size(), 1u);
}

TEST(StoryReader, EveryKindOfBadFileGivesOneLocatedLine) {
    for (const BadFile& row : badFiles()) {
        const BadFile f = completed(row);
        SCOPED_TRACE(f.kind);
        Story story;
        story.intro = std::vector<std::string>{"untouched"};
        story.sequences.resize(1);
        story.sequences[0].firstRow = 5;
        std::string error;
        EXPECT_FALSE((error = parseStory(f.text, "s.toml", story)).empty());
        if (f.tomlText.empty()) {
            EXPECT_EQ(error, f.message);
        } else {
            EXPECT_EQ(error.substr(0, f.message.size()), f.message) << error;
            EXPECT_NE(error.find(f.tomlText, f.message.size()), std::string::npos) << error;
        }
        EXPECT_EQ(error.find('\n'), std::string::npos);
        // Nothing half loaded: a refused file leaves the result as it was.
        ASSERT_TRUE(story.intro.has_value());
        EXPECT_EQ(*story.intro, std::vector<std::string>{"untouched"});
        ASSERT_EQ(story.sequences.size(), 1u);
        EXPECT_EQ(story.sequences[0].firstRow, 5);
    }
}

TEST(StoryReader, GoodFileWithEveryDefaultAndForm) {
    // Quoted keys, comments and strings full of brackets, dots and equals signs, numbers in
    // every TOML form; the 36-character line has five accented letters.
    const std::string text =
        "# A comment with [a.b.c.d.e] and [[x.y.z.w]] and \"quotes\n"
        "\"intro\" = [\n"
        "  \"Premi\u00e8re ligne\",  # [not.a.header.at.all.really]\n"
        "  '',\n"
        "  \"Quote \\\" and \\\\ [x.y.z.w] {a = b}\",\n"
        "  '''Literal 'one' [a.b.c.d.e]''',\n"
        "]\n"
        "\n"
        "[[sequence]]\n"
        "narration = [\"\u00c9lan: caf\u00e9 cr\u00e8me, na\u00efve fa\u00e7ade, \u00fcber\", "
        "\"\", \"\\u00ff\"]\n"
        "masses = [3, 4, 5]\n"
        "positions = [[1, 3], [-2, -1], [1, -1]]\n"
        "velocities = [[0, 0], [0, 0], [0.0, -0.0]]\n"
        "step = 1e-4\n"
        "end = 70\n"
        "'first_row' = 4\n"
        "\n"
        "[[sequence]]\n"
        "narration = []\n"
        "masses = [9007199254740993, 0, 0]\n"
        "positions = [[0x10, 0o17], [0b101, 1_000], [+1.5, -2E-3]]\n"
        "velocities = [[0.97000436, -0.24308753], [1, 2], [3, 4]]\n"
        "step = 1\n"
        "end = 0\n"
        "window = 2.5\n"
        "\n"
        "[[sequence]]\n"
        "narration = [\"x\"]\n"
        "masses = [0.5, 0.5, 0.5]\n"
        "positions = [[0, 0], [1, 0], [0, 1]]\n"
        "velocities = [[0, 0], [0, 0], [0, 0]]\n"
        "step = 0.5\n"
        "end = 4999999.75\n";
    Story s;
    std::string error;
    ASSERT_TRUE((error = parseStory(text, "good.toml", s)).empty()) << error;

    ASSERT_TRUE(s.intro.has_value());
    EXPECT_EQ(*s.intro, (std::vector<std::string>{"Premi\xe8re ligne", "",
                                                  "Quote \" and \\ [x.y.z.w] {a = b}",
                                                  "Literal 'one' [a.b.c.d.e]"}));
    ASSERT_EQ(s.sequences.size(), 3u);

    const StorySequence& a = s.sequences[0];
    const std::string accented =
        "\xc9lan: caf\xe9 cr\xe8me, na\xefve fa\xe7"
        "ade, \xfc"
        "ber";
    ASSERT_EQ(accented.size(), 36u);
    EXPECT_EQ(a.narration, (std::vector<std::string>{accented, "", "\xff"}));
    EXPECT_EQ(a.firstRow, 4);
    EXPECT_EQ(a.masses.m1, 3.0);
    EXPECT_EQ(a.masses.m2, 4.0);
    EXPECT_EQ(a.masses.m3, 5.0);
    EXPECT_EQ(a.initialState, (StateVector{1, -2, 1, 3, -1, -1, 0, 0, 0.0, 0, 0, -0.0}));
    EXPECT_TRUE(std::signbit(a.initialState[11]));
    EXPECT_EQ(a.stepSize, 1e-4);
    EXPECT_EQ(a.endTime, 70.0);
    EXPECT_EQ(a.viewScale, 1.0);

    const StorySequence& b = s.sequences[1];
    EXPECT_TRUE(b.narration.empty());
    EXPECT_EQ(b.firstRow, 10);
    // 2^53 + 1 has no double; the nearest is 2^53.
    EXPECT_EQ(b.masses.m1, 9007199254740992.0);
    EXPECT_EQ(b.initialState,
              (StateVector{16, 5, 1.5, 15, 1000, -2e-3, 0.97000436, 1, 3, -0.24308753, 2, 4}));
    EXPECT_EQ(b.stepSize, 1.0);
    EXPECT_EQ(b.endTime, 0.0);
    EXPECT_EQ(b.viewScale, 2.5);

    // The window carries over from the sequence before.
    EXPECT_EQ(s.sequences[2].viewScale, 2.5);
    EXPECT_EQ(s.sequences[2].endTime, 4999999.75);
}

// Where steps are powers of two and ends whole multiples of them, every sum of the run loop
// is exact; there the loop is run here, as the run loop runs it, to count its iterations.
long long iterationsOfRunLoop(double stepSize, double endTime) {
    double simTime = 0.0;
    long long n = 0;
    do {
        simTime = simTime + stepSize;
        ++n;
    } while (!(simTime > endTime));
    return n;
}

std::string sequenceWith(const std::string& step, const std::string& end) {
    std::vector<std::string> lines = baseLines;
    lines[5] = "step = " + step;
    lines[6] = "end = " + end;
    return joined(lines);
}

TEST(StoryReader, StepBoundIsTenMillionIterationsOfTheRunLoop) {
    struct Case {
        std::string step, end;
        double stepValue, endValue;
        bool accepted;
    };
    const Case cases[] = {
        {"1", "9999999", 1.0, 9999999.0, true},    {"1", "9999999.5", 1.0, 9999999.5, true},
        {"1", "10000000", 1.0, 10000000.0, false}, {"0.5", "4999999.75", 0.5, 4999999.75, true},
        {"0.5", "5000000", 0.5, 5000000.0, false}, {"0.25", "0", 0.25, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step + " to " + c.end);
        const long long iterations = iterationsOfRunLoop(c.stepValue, c.endValue);
        EXPECT_EQ(iterations <= 10'000'000, c.accepted) << iterations;
        Story s;
        std::string error;
        EXPECT_EQ((error = parseStory(sequenceWith(c.step, c.end), "s.toml", s)).empty(),
                  c.accepted)
            << error;
        EXPECT_EQ(storyStepCount(c.stepValue, c.endValue), static_cast<double>(iterations));
    }
}

}  // namespace
}  // namespace threebody
