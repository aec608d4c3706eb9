// The table of host keys as the page's script reads it: every action by its name with the
// number the program takes for it, its words, and whether a held key repeats it. The numbers
// and the repeating keys are written here from the page's contract, not read from the table.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "web/browser_keys.h"

using namespace threebody;

namespace {

struct Exported {
    int number;
    std::string keys, words;
    bool repeats, pageOnly;
};

// The objects of the array, one by one; the whole text must be nothing else.
std::map<std::string, Exported> readTable(const std::string& json) {
    const std::regex entry(
        R"re(\{"number":(\d+),"name":"([A-Za-z]+)","keys":"([^"\\]*)","words":"([^"\\]*)",)re"
        R"re("repeats":(true|false),"pageOnly":(true|false)\})re");
    std::map<std::string, Exported> read;
    std::string rest = json;
    EXPECT_EQ(rest.front(), '[');
    EXPECT_EQ(rest.back(), ']');
    rest = rest.substr(1, rest.size() - 2);
    std::smatch m;
    while (std::regex_search(rest, m, entry, std::regex_constants::match_continuous)) {
        EXPECT_EQ(read.count(m[2]), 0u) << m[2] << " twice";
        read[m[2]] = {std::stoi(m[1]), m[3], m[4], m[5] == "true", m[6] == "true"};
        rest = m.suffix();
        if (!rest.empty() && rest.front() == ',')
            rest.erase(0, 1);
    }
    EXPECT_EQ(rest, "") << "not an entry";
    return read;
}

}  // namespace

TEST(WebHostKeyTable, EveryActionWithItsNumberAndWords) {
    // The numbers the page's buttons have always sent.
    const std::map<std::string, int> numbers = {
        {"pause", 1},       {"slower", 2},   {"faster", 3},    {"startingPace", 4},
        {"savePicture", 5}, {"record", 6},   {"openStory", 7}, {"fullScreen", 8},
        {"hold", 9},        {"back", 10},    {"forward", 11},  {"toTitle", 12},
        {"step", 13},       {"readout", 14}, {"keyPanel", 15},
    };
    const auto table = readTable(hostKeyTableJson());
    ASSERT_EQ(table.size(), numbers.size());
    for (const auto& [name, number] : numbers) {
        SCOPED_TRACE(name);
        ASSERT_EQ(table.count(name), 1u);
        const Exported& e = table.at(name);
        EXPECT_EQ(e.number, number);
        // What the number means to the program: the key of that name.
        EXPECT_EQ(static_cast<int>(hostKeyNamed(name)), number);
        const HostKeyEntry* entry = hostKeyEntry(static_cast<HostKey>(number));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(e.keys, entry->keysText);
        EXPECT_EQ(e.words, entry->words);
        EXPECT_FALSE(e.keys.empty());
        EXPECT_FALSE(e.words.empty());
        // Held, the pace keys and the step act again, as a media player's do; no other.
        EXPECT_EQ(e.repeats, name == "slower" || name == "faster" || name == "step");
        // Only the story chooser is the page's alone.
        EXPECT_EQ(e.pageOnly, name == "openStory");
    }
}
