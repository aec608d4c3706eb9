/*
 * Turns the text of a TOML file into a Story, or into one line that says where and why it was
 * refused. The text passes a UTF-8 check, a scan ahead of the parser and then toml++, and the
 * readers here walk the resulting tree, checking each value as they copy it out. The readers
 * report a fault by throwing it through fail, and parseStory catches both that and toml++'s own
 * parse_error and words them as one line. No state is kept between calls: a Story is built aside
 * and moved into the caller's object only once every check has passed.
 */
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "number_text.h"
#include "story/story.h"
#include "story_toml.h"
#include "toml_prescan.h"
#include "toml_slips.h"
#include "unicode/utf8.h"

namespace threebody {
namespace {

// The deepest nesting a story has: the sequence array, its table, positions, one [x, y].
constexpr int storyNestingLevels = 4;

// A fault in the file, thrown from deep in the checks and turned into one line at the top.
struct Fault {
    // Only the line and column reach the message.
    TextPosition where;
    std::string what;
};

// A toml++ region has a line and column but no byte offset, so the offset of the result keeps its
// default: use it for messages and for comparing places, not for cutting the text.
TextPosition positionOf(const toml::source_region& region) {
    return {region.begin.line, region.begin.column};
}

// Points at the start of the value. The readers use pointers and values straight after a failed
// check has called this, so it must never return.
[[noreturn]] void fail(const toml::node& node, std::string what) {
    throw Fault{positionOf(node.source()), std::move(what)};
}

// Points at the key instead of its value, for faults in the name itself, such as an unknown key.
[[noreturn]] void fail(const toml::key& key, std::string what) {
    throw Fault{positionOf(key.source()), std::move(what)};
}

// The shortest form that reads back to the same double, so a message shows 0.1 as 0.1 and a tiny
// step is not rounded to 0.
std::string numberText(double v) {
    return shortestNumberText(v);
}

// Each name carries its article, because the callers put it straight after "found".
std::string typeName(const toml::node& node) {
    switch (node.type()) {
        case toml::node_type::table:
            return "a table";
        case toml::node_type::array:
            return "an array";
        case toml::node_type::string:
            return "a string";
        case toml::node_type::integer:
            return "an integer";
        case toml::node_type::floating_point:
            return "a float";
        case toml::node_type::boolean:
            return "a boolean";
        case toml::node_type::date:
            return "a date";
        case toml::node_type::time:
            return "a time";
        case toml::node_type::date_time:
            return "a date-time";
        case toml::node_type::none:
            break;
    }
    return "nothing";
}

// A table's entries in the order they stand in the file (toml++ keeps them sorted by name),
// so that the first fault reported is the first one a reader meets.
std::vector<std::pair<const toml::key*, const toml::node*>> entriesInFileOrder(
    const toml::table& table) {
    // The pointers lead into the table, so they hold only while the parsed tree lives and is not
    // changed.
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    // toml++ hands out a pair of references here, so the addresses taken are those of the table's
    // own key and node, not of a loop variable.
    for (const auto& [key, node] : table) {
        entries.emplace_back(&key, &node);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.first->source().begin < b.first->source().begin;
    });
    return entries;
}

// A number where the story wants a real: integers too, rounded to the nearest double.
double readNumber(const toml::node& node, const std::string& name) {
    double v = 0.0;
    if (const auto* i = node.as_integer()) {
        // A 64-bit integer is always finite as a double but may lose its last digits:
        // 9007199254740993 becomes 9007199254740992.
        v = static_cast<double>(i->get());
    } else if (const auto* f = node.as_floating_point()) {
        v = f->get();
    } else {
        fail(node, name + ": expected a number, found " + typeName(node));
    }
    // TOML can spell inf and nan. Refusing them here means that the range checks of the callers
    // compare finite numbers only.
    if (!std::isfinite(v)) {
        fail(node, name + ": must be finite, found " + numberText(v));
    }
    return v;
}

// The reference leads into the parsed tree and is never to a missing array, since the null case
// has thrown.
const toml::array& readArray(const toml::node& node, const std::string& name,
                             const std::string& expected) {
    const auto* array = node.as_array();
    if (array == nullptr) {
        fail(node, name + ": expected " + expected + ", found " + typeName(node));
    }
    return *array;
}

// The count must match exactly, which lets callers index without a check of their own. The element
// types are left to them. With masses = [1, 2] the text ends "expected 3 numbers, found 2 values".
const toml::array& readArrayOf(const toml::node& node, std::size_t count, const std::string& name,
                               const std::string& expected) {
    const toml::array& array = readArray(node, name, expected);
    if (array.size() != count) {
        fail(node, name + ": expected " + expected + ", found " +
                       groupedDigits(static_cast<long long>(array.size())) +
                       (array.size() == 1 ? " value" : " values"));
    }
    return array;
}

// A page line: UTF-8 in the file, Latin-1 on the screen, at most storyLineMaxChars.
std::string readLine(const toml::node& node, const std::string& name) {
    const auto* s = node.as_string();
    if (s == nullptr) {
        fail(node, name + ": expected a string, found " + typeName(node));
    }
    const std::string_view text = s->get();
    std::string latin1;
    std::size_t i = 0;
    while (i < text.size()) {
        // The file's UTF-8 has been checked already; an invalid form would still count as
        // outside the font rather than as the byte it spells.
        const Utf8Character c = firstUtf8Character(text.substr(i));
        const std::uint32_t cp = c.codePoint;
        const std::size_t length = c.length;
        // Control characters, U+007F and U+0080 to U+009F fall outside both ranges, so a tab or a
        // line break inside a string is refused too.
        const bool inFont = ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) && c.valid;
        if (!inFont) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            // One byte has been stored for each character so far, so the size plus one is the
            // character's number as a person counts. In "aé→" the arrow is character 3, though it
            // starts at the fourth byte.
            fail(node, name + ": character " + std::to_string(latin1.size() + 1) + " (" + code +
                           ") is not in the font, which has U+0020 to U+007E and U+00A0 to "
                           "U+00FF");
        }
        // Latin-1 gives each of these characters the byte equal to its code point, so é, U+00E9,
        // becomes the single byte E9.
        latin1 += static_cast<char>(static_cast<unsigned char>(cp));
        i += length;
    }
    // Measured after the conversion, so the limit counts characters and not UTF-8 bytes: 36 times
    // é is 72 bytes in the file and still fits.
    if (latin1.size() > storyLineMaxChars) {
        fail(node, name + ": " + groupedDigits(static_cast<long long>(latin1.size())) +
                       " characters, more than the " + std::to_string(storyLineMaxChars) +
                       " a line holds");
    }
    return latin1;
}

// Lines printed from firstRow down; the last must stay on storyPageLastRow or above.
std::vector<std::string> readPage(const toml::node& node, int firstRow, const std::string& name,
                                  const std::string& rowsFrom) {
    const toml::array& array = readArray(node, name, "an array of strings");
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < array.size(); ++k) {
        const std::string lineName = name + " line " + std::to_string(k + 1);
        const int row = firstRow + static_cast<int>(k);
        // Checked before the line is read, so the first line too low ends the work however long
        // the array is. From row 10, eight lines fill rows 10 to 17 and a ninth would be on row
        // 18. Blank lines take a row as well, and an empty array gives an empty page.
        if (row > storyPageLastRow) {
            fail(array[k], lineName + " would be on row " + std::to_string(row) + ", below row " +
                               std::to_string(storyPageLastRow) + " (" + rowsFrom + ")");
        }
        lines.push_back(readLine(array[k], lineName));
    }
    return lines;
}

// Three [x, y] pairs into the x and y slots starting at slot.
void readPairs(const toml::node& node, const std::string& name, StateVector& state, int slot) {
    const toml::array& bodies = readArrayOf(node, 3, name, "3 [x, y] pairs");
    for (int b = 0; b < 3; ++b) {
        const std::string pairName = name + " of body " + std::to_string(b + 1);
        const toml::array& pair = readArrayOf(bodies[b], 2, pairName, "[x, y]");
        // With slot 0 the x values go to 0, 1, 2 and the y values to 3, 4, 5; with slot 6, for
        // velocities, to 6, 7, 8 and 9, 10, 11. For body 3 of the velocities, b is 2 and the slots
        // are 8 and 11.
        state[slot + b] = readNumber(pair[0], pairName + " x");
        state[slot + 3 + b] = readNumber(pair[1], pairName + " y");
    }
}

// Each key is checked by itself as it is met, in file order; the checks that need two keys, or a
// key's absence, wait until the loop is over.
StorySequence readSequence(const toml::table& table, const std::string& name,
                           double previousWindow) {
    StorySequence seq;
    // Stands unless the table has its own window key, so a sequence without one keeps the window
    // of the sequence before it.
    seq.viewScale = previousWindow;
    // These pointers record which keys were present, which the values cannot tell: an end of 0 is
    // valid and is also the field's default. Some serve later as the place to report a fault.
    const toml::node* narration = nullptr;
    const toml::node* firstRow = nullptr;
    const toml::node* masses = nullptr;
    const toml::node* positions = nullptr;
    const toml::node* velocities = nullptr;
    const toml::node* step = nullptr;
    const toml::node* end = nullptr;
    for (const auto& [key, node] : entriesInFileOrder(table)) {
        const std::string_view k = key->str();
        const std::string keyName = name + ", " + std::string(k);
        if (k == "narration") {
            narration = node;
            // Rows are checked below, once first_row is known.
            readArray(*node, keyName, "an array of strings");
        } else if (k == "first_row") {
            firstRow = node;
            // Only a TOML integer will do: 10.0 is a float and is refused.
            const auto* i = node->as_integer();
            if (i == nullptr) {
                fail(*node, keyName + ": expected an integer, found " + typeName(*node));
            }
            // Compared as a 64-bit value before it is narrowed to int, so a huge number cannot
            // wrap round into the range.
            if (i->get() < storyPageFirstRow || i->get() > storyPageLastRow) {
                fail(*node, keyName + ": must be from " + std::to_string(storyPageFirstRow) +
                                " to " + std::to_string(storyPageLastRow) + ", found " +
                                std::to_string(i->get()));
            }
            seq.firstRow = static_cast<int>(i->get());
        } else if (k == "masses") {
            masses = node;
            const toml::array& m = readArrayOf(*node, 3, keyName, "3 numbers");
            // Lets the loop reach the three named fields by body index.
            double* slots[3] = {&seq.masses.m1, &seq.masses.m2, &seq.masses.m3};
            for (int b = 0; b < 3; ++b) {
                const std::string massName = keyName + " of body " + std::to_string(b + 1);
                *slots[b] = readNumber(m[b], massName);
                if (!(*slots[b] >= 0.0)) {
                    fail(m[b], massName + ": must be 0 or more, found " + numberText(*slots[b]));
                }
            }
            // A single body without mass is allowed; only three zeros together are refused.
            if (seq.masses.m1 == 0.0 && seq.masses.m2 == 0.0 && seq.masses.m3 == 0.0) {
                fail(*node, keyName + ": all three are 0; at least one must be more");
            }
        } else if (k == "positions") {
            positions = node;
            readPairs(*node, keyName, seq.initialState, 0);
            // Two bodies at one point pull on each other without bound: the run would give
            // values that are not numbers from its first step.
            const StateVector& s = seq.initialState;
            // Visits the pairs 1 and 2, 1 and 3, 2 and 3, and reports the later body of the first
            // pair that coincides.
            for (int b = 1; b < 3; ++b) {
                for (int a = 0; a < b; ++a) {
                    // Exact equality: bodies that are merely very close are accepted, while 0.0
                    // and -0.0 count as the same place.
                    if (s[a] == s[b] && s[3 + a] == s[3 + b]) {
                        fail(*node->as_array()->get(static_cast<std::size_t>(b)),
                             keyName + ": bodies " + std::to_string(a + 1) + " and " +
                                 std::to_string(b + 1) + " start at the same point [" +
                                 numberText(s[a]) + ", " + numberText(s[3 + a]) +
                                 "]; move one of them");
                    }
                }
            }
        } else if (k == "velocities") {
            velocities = node;
            readPairs(*node, keyName, seq.initialState, 6);
        } else if (k == "step") {
            step = node;
            seq.stepSize = readNumber(*node, keyName);
            // storyStepCount divides by this, so 0 must not get past.
            if (!(seq.stepSize > 0.0)) {
                fail(*node, keyName + ": must be more than 0, found " + numberText(seq.stepSize));
            }
        } else if (k == "end") {
            end = node;
            seq.endTime = readNumber(*node, keyName);
            // An end of 0 is valid and counts as one step.
            if (!(seq.endTime >= 0.0)) {
                fail(*node, keyName + ": must be 0 or more, found " + numberText(seq.endTime));
            }
        } else if (k == "window") {
            seq.viewScale = readNumber(*node, keyName);
            if (!(seq.viewScale >= storyWindowMin && seq.viewScale <= storyWindowMax)) {
                fail(*node, keyName + ": must be from 0.1 to " +
                                groupedDigits(static_cast<long long>(storyWindowMax)) + ", found " +
                                numberText(seq.viewScale));
            }
        } else {
            fail(*key, name + ": unknown key \"" + std::string(k) +
                           "\"; a sequence has narration, first_row, masses, positions, "
                           "velocities, step, end and window");
        }
    }
    // first_row and window are not listed because they have defaults. The first key missing in
    // this order is the one named, at the table's position; after the loop the six pointers can be
    // followed.
    const std::pair<const toml::node*, const char*> required[] = {
        {narration, "narration"},   {masses, "masses"}, {positions, "positions"},
        {velocities, "velocities"}, {step, "step"},     {end, "end"}};
    for (const auto& [node, key] : required) {
        if (node == nullptr) {
            fail(table, name + " has no " + key);
        }
    }
    // first_row may stand after narration in the file, so the rows can be placed only now. The
    // last argument tells the person which setting put the lines where they are.
    seq.narration = readPage(*narration, seq.firstRow, name + ", narration",
                             firstRow != nullptr ? "first_row " + std::to_string(seq.firstRow)
                                                 : "lines start on row 10");
    const double steps = storyStepCount(seq.stepSize, seq.endTime);
    // With step 0.5, an end of 4,999,999.5 makes exactly 10,000,000 steps and passes, and
    // 5,000,000 makes one more and does not. A huge end over a tiny step can make the count
    // infinite, which fails here too; the message turns the count into an integer only below 1e15,
    // as a larger one might not fit.
    if (!(steps <= storyStepsMax)) {
        fail(*end,
             name + ": end " + numberText(seq.endTime) + " with step " + numberText(seq.stepSize) +
                 " makes " +
                 (steps < 1e15 ? groupedDigits(static_cast<long long>(steps)) : numberText(steps)) +
                 " steps, more than the " + groupedDigits(static_cast<long long>(storyStepsMax)) +
                 " a run may make");
    }
    return seq;
}

Story readStory(const toml::table& root) {
    Story story;
    const toml::node* sequences = nullptr;
    for (const auto& [key, node] : entriesInFileOrder(root)) {
        const std::string_view k = key->str();
        if (k == "intro") {
            // The introduction's first row is fixed, so its lines can be checked at once.
            story.intro =
                readPage(*node, storyIntroFirstRow, "intro", "the introduction starts on row 10");
        } else if (k == "sequence") {
            sequences = node;
            // Caught ahead of readArray, whose general text would not explain the single brackets.
            if (node->is_table()) {
                fail(*node, oneSequenceTable);
            }
            const toml::array& array = readArray(*node, "sequence", "[[sequence]] tables");
            // Carried from one sequence to the next: if the first sets 5, the second sets nothing
            // and the third sets 2, the windows are 5, 5 and 2.
            double window = storyDefaultWindow;
            for (std::size_t n = 0; n < array.size(); ++n) {
                const std::string name = "sequence " + std::to_string(n + 1);
                // Tested before the table is read, so the 51st sequence is refused for its number
                // whatever it holds. The messages here spell the limit out as 50, so they must
                // change together with storySequencesMax.
                if (n >= storySequencesMax) {
                    fail(array[n], name + ": a story has at most 50 sequences");
                }
                const auto* table = array[n].as_table();
                if (table == nullptr) {
                    fail(array[n], name + ": expected a table, found " + typeName(array[n]));
                }
                story.sequences.push_back(readSequence(*table, name, window));
                window = story.sequences.back().viewScale;
            }
        } else {
            fail(*key, "unknown key \"" + std::string(k) +
                           "\"; a story has intro and [[sequence]] tables");
        }
    }
    // Reached both without a sequence key and with an empty array. The fault is placed at the
    // array if there is one, otherwise at the root table; the cast gives both branches one type.
    if (story.sequences.empty()) {
        fail(sequences != nullptr ? *sequences : static_cast<const toml::node&>(root),
             "no sequence; a story has 1 to 50 [[sequence]] tables");
    }
    return story;
}

// One line, whatever the file held: toml++ quotes the text it stopped at, and a quoted key
// may hold any character, so control characters are written as escapes.
std::string oneLine(std::string_view text) {
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 characters whole. A backslash is not
    // doubled, so the result is for reading and cannot be turned back into the original.
    std::string out;
    for (const char ch : text) {
        // Where plain char is signed, a byte from 0x80 up would be negative and pass for a control
        // character below.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += ch;
        }
    }
    return out;
}

// The whole line goes through oneLine, the source name included, since a path may hold a line
// break as well.
std::string located(std::string_view sourceName, TextPosition at, const std::string& what) {
    return oneLine(std::string(sourceName) + ":" + std::to_string(at.line) + ":" +
                   std::to_string(at.column) + ": " + what);
}

constexpr const char* notAStoryFile = "not a story file: ";

}  // namespace

// The name is used as it stands; a caller whose name may hold control characters passes the result
// through oneLine, as readStoryFile does.
std::string storyTooLarge(std::string_view name) {
    return std::string(name) + ": larger than 1 MiB; a story file has at most " +
           groupedDigits(static_cast<long long>(storyFileMaxBytes)) + " bytes";
}

// Needs a stepSize above 0. An end of 10 with step 0.5 gives 20 + 1 = 21. The result stays a
// double so that a count too large for an integer can still be compared with the limit.
double storyStepCount(double stepSize, double endTime) {
    return std::floor(endTime / stepSize) + 1.0;
}

std::string parseStory(std::string_view text, std::string_view sourceName, Story& out) {
    // Goes only before the message for a bad byte and before toml++'s own wording; faults that get
    // a more exact text do without it.
    const std::string prefix = notToml(text) ? notAStoryFile : "";
    if (const std::optional<Utf8Fault> bad = firstInvalidUtf8(text)) {
        char byte[8];
        // Without the inner cast a negative char would widen to a large unsigned value and print
        // as eight hex digits instead of two.
        std::snprintf(byte, sizeof byte, "0x%02X",
                      static_cast<unsigned>(static_cast<unsigned char>(text[bad->offset])));
        const TextPosition at{bad->line, bad->column, bad->offset};
        if (!prefix.empty())
            return prefix + located(sourceName, at, "byte " + std::string(byte) + " is not text");
        return located(sourceName, at,
                       "byte " + std::string(byte) +
                           " is not UTF-8; save the file as UTF-8 (an editor's \"Save as\" "
                           "offers it)");
    }
    try {
        // When the scan stops somewhere, the whole text never reaches toml++; only the part before
        // that place does, and its tree is thrown away.
        if (const auto unsafe = prescanToml(text, storyNestingLevels)) {
            // The text before it is safe to parse. A fault that toml++ finds there comes
            // first in the file too, unless it is only the end that cutting the text makes
            // (toml++ words those all "encountered end-of-file", some placed before the cut).
            try {
                (void)toml::parse(text.substr(0, unsafe->at.offset), sourceName);
            } catch (const toml::parse_error& e) {
                const TextPosition at = positionOf(e.source());
                // Line first, then column: with the cut at 5:3, an error at 4:10 or 5:2 comes
                // before it, and one at 5:3 does not.
                const bool beforeCut = at.line < unsafe->at.line || (at.line == unsafe->at.line &&
                                                                     at.column < unsafe->at.column);
                if (beforeCut && e.description().find("end-of-file") == std::string_view::npos) {
                    // Leaves this inner handler for the parse_error handler of the outer try,
                    // which words it like any other parse error.
                    throw;
                }
            }
            // Reached when the front part parses or its only error comes from the cut, so the
            // scan's own finding is the first fault.
            throw Fault{unsafe->at, unsafe->what};
        }
        const toml::table root = toml::parse(text, sourceName);
        Story story = readStory(root);
        // The last step that changes anything: a throw before it leaves out as the caller had it.
        out = std::move(story);
        return {};
    } catch (const toml::parse_error& e) {
        const TextPosition at = positionOf(e.source());
        const std::optional<TextPosition> one = oneSequenceHeader(text);
        const std::string_view what = e.description();
        // The texts are tried from the most exact to the most general, and toml++'s own
        // description is used only when none of them applies.
        if (const std::optional<TextFault> slip = slipAt(text, at, what))
            return located(sourceName, slip->at, slip->what);
        // This test and the next match words of toml++'s messages. If the library words them
        // differently, the fault is still reported, but with its general description. Here the
        // place comes from oneSequenceHeader instead of from the parser.
        if (one && what.find("'sequence' as array-of-tables") != std::string_view::npos)
            return located(sourceName, *one, oneSequenceTable);
        if (what.find("array 'sequence' as table") != std::string_view::npos)
            return located(sourceName, at, oneSequenceTable);
        return prefix + located(sourceName, at, std::string(e.description()));
    } catch (const Fault& f) {
        return located(sourceName, f.where, f.what);
    }
}

std::string readStoryFile(const std::string& path, Story& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return oneLine(path + ": cannot open: " + std::strerror(errno));
    // One byte past the limit tells a file that is too long, without reading the rest.
    std::string text(storyFileMaxBytes + 1, '\0');
    std::size_t size = 0;
    // A read may return fewer bytes than were asked for, so it is repeated until the file ends or
    // the buffer is full.
    while (size < text.size()) {
        const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
        // A signal interrupted the call before it read anything; it is simply tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // Kept because close may overwrite errno before the message is made.
            const int e = errno;
            ::close(fd);
            return oneLine(path + ": cannot read: " + std::strerror(e));
        }
        if (n == 0) {
            break;
        }
        size += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // The size can be at most 1,048,577 here; a file of exactly 1,048,576 bytes is accepted.
    if (size > storyFileMaxBytes)
        return oneLine(storyTooLarge(path));
    // Drops the unused zero bytes of the buffer, which would otherwise be parsed as part of the
    // file.
    text.resize(size);
    return parseStory(text, path, out);
}

}  // namespace threebody
