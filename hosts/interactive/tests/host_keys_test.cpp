// The one table of host keys: every number from 1 to the last once, every name once, and
// every chord in its words where the README's key table names it.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "interactive/host_keys.h"
#include "interactive/key_panel.h"

using namespace threebody;

TEST(HostKeyTable, EveryNumberAndNameOnce) {
    std::set<int> numbers;
    std::set<std::string_view> names;
    for (const HostKeyEntry& e : hostKeyTable) {
        EXPECT_TRUE(numbers.insert(static_cast<int>(e.key)).second) << e.name;
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_FALSE(e.chords.empty()) << e.name;
        EXPECT_EQ(hostKeyNamed(e.name), e.key);
        EXPECT_EQ(hostKeyEntry(e.key), &e);
    }
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(lastHostKey));
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), lastHostKey);
    EXPECT_EQ(hostKeyEntry(HostKey::none), nullptr);
}

// The panel is the table's words for the window's keys, then the program's own.
TEST(HostKeyTable, ThePanelListsTheWindowsKeysInTheTablesWords) {
    std::size_t i = 0;
    for (const HostKeyEntry& e : hostKeyTable) {
        if (e.hosts != HostKeyHosts::both)
            continue;
        ASSERT_LT(i, keyPanelLines.size());
        EXPECT_EQ(keyPanelLines[i].keys, e.keysText);
        EXPECT_EQ(keyPanelLines[i].action, e.words);
        ++i;
    }
    EXPECT_EQ(keyPanelLines[i].keys, "Ctrl+Break");
    EXPECT_EQ(keyPanelLines.size(), i + 3);
}

TEST(HostKeyTable, TheReadmeNamesEveryChord) {
    std::ifstream in(THREEBODY_README);
    ASSERT_TRUE(in) << THREEBODY_README;
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const std::string keys = readme.substr(0, readme.find("## Where to go next"));
    for (const HostKeyEntry& e : hostKeyTable) {
        std::string_view words = e.keysText;
        while (!words.empty()) {
            const std::size_t comma = words.find(", ");
            const std::string chord(words.substr(0, comma));
            EXPECT_NE(keys.find(chord), std::string::npos) << e.name << ": " << chord;
            words = comma == std::string_view::npos ? "" : words.substr(comma + 2);
        }
    }
}
