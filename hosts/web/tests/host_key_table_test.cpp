// The table of host keys as the page's script reads it: every action by its name with the
// number the program takes for it, its words, and whether a held key repeats it. The numbers
// and the repeating keys are written here from the page's contract, not read from the table.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "web/browser_keys.h"

using namespace threebody;

namespace {

struct Exported {
    int number;
    std::string keys, words;
    bool repeats, pageOnly;
};

// A field of one object: what follows "key": up to the next field or the object's end (the
// table's strings hold no quotes or commas followed by a quote).
std::string field(const std::string& object, const std::string& key) {
    const std::string start = "\"" + key + "\":";
    const std::size_t at = object.find(start);
    if (at == std::string::npos)
        return "(none)";
    const std::size_t from = at + start.size();
    std::size_t to = object.find(",\"", from);
    if (to == std::string::npos)
        to = object.size() - 1;
    return object.substr(from, to - from);
}

std::string unquoted(const std::string& text) {
    EXPECT_GE(text.size(), 2u);
    EXPECT_EQ(text.front(), '"');
    EXPECT_EQ(text.back(), '"');
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : text;
}

// The objects of the array, one by one; each must be exactly its six fields in order, and the
// whole text nothing else.
std::map<std::string, Exported> readTable(const std::string& json) {
    std::map<std::string, Exported> read;
    EXPECT_EQ(json.front(), '[');
    EXPECT_EQ(json.back(), ']');
    std::size_t at = 1;
    while (at < json.size() - 1) {
        const std::size_t end = json.find('}', at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "an object not closed: " << json.substr(at);
            break;
        }
        const std::string object = json.substr(at, end + 1 - at);
        const std::string number = field(object, "number"), name = field(object, "name"),
                          keys = field(object, "keys"), words = field(object, "words"),
                          repeats = field(object, "repeats"), pageOnly = field(object, "pageOnly");
        EXPECT_EQ(object, "{\"number\":" + number + ",\"name\":" + name + ",\"keys\":" + keys +
                              ",\"words\":" + words + ",\"repeats\":" + repeats +
                              ",\"pageOnly\":" + pageOnly + "}");
        EXPECT_TRUE(repeats == "true" || repeats == "false") << object;
        EXPECT_TRUE(pageOnly == "true" || pageOnly == "false") << object;
        EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << object;
        const std::string action = unquoted(name);
        EXPECT_EQ(read.count(action), 0u) << action << " twice";
        read[action] = {std::stoi(number), unquoted(keys), unquoted(words), repeats == "true",
                        pageOnly == "true"};
        at = end + 1;
        if (json[at] == ',')
            ++at;
    }
    return read;
}

}  // namespace

TEST(WebHostKeyTable, EveryActionWithItsNumberAndWords) {
    // The numbers the page's buttons have always sent, and those of the keys added since.
    const std::map<std::string, int> numbers = {
        {"pause", 1},       {"slower", 2},   {"faster", 3},    {"startingPace", 4},
        {"savePicture", 5}, {"record", 6},   {"openStory", 7}, {"fullScreen", 8},
        {"hold", 9},        {"back", 10},    {"forward", 11},  {"toTitle", 12},
        {"step", 13},       {"readout", 14}, {"keyPanel", 15}, {"describe", 16},
        {"sound", 17},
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
