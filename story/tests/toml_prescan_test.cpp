// The scan before toml++: nesting against hand-counted levels and against the depth of the
// tree toml++ builds from the same text, and the characters toml++ 3.3 must not be shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "story_toml.h"
#include "toml_prescan.h"

namespace threebody {
namespace {

bool isContainer(const toml::node& n) {
    return n.is_table() || n.is_array();
}

// Containers below the root on the longest path, as toml++ built them.
int treeLevels(const toml::node& node) {
    int deepest = 0;
    if (const auto* t = node.as_table()) {
        for (const auto& [key, child] : *t) {
            deepest = std::max(deepest, isContainer(child) ? 1 + treeLevels(child) : 0);
        }
    } else if (const auto* a = node.as_array()) {
        for (const auto& child : *a) {
            deepest = std::max(deepest, isContainer(child) ? 1 + treeLevels(child) : 0);
        }
    }
    return deepest;
}

struct Levels {
    const char* text;
    int levels;
};

const Levels documents[] = {
    {"a = 1", 0},
    {"[a]", 1},
    {"[a.b.c]\nx = 1", 3},
    {"[[a]]\n[[a]]", 2},
    {"[[a.b]]", 3},
    {"x = [[1]]", 2},
    {"x = [\n  [1],\n  [[2]],\n]", 3},
    {"x.y = 1", 1},
    {"x.y.z = [1]", 3},
    {"[t]\nx.y = {a.b = [[1]]}", 6},
    {"x = {}", 1},
    {"x = [{}, {a = [1]}]", 3},
    {"x = [{a = 1}, [2]]", 2},
    {"\"a.b.c\" = 1", 0},
    {"'a.b'.c = [1]", 2},
    {"[\"a.b\".'c.d']", 2},
    {"x = \"[[[[.]]]]\"\ny = '{{.}}'", 0},
    {"x = \"\"\"\n[a.b.c.d]\n\"\"\"\n[k]", 1},
    {"x = '''\n[a.b.c.d]'''\n[k]", 1},
    {"x = \"\"\"a\"\"\"\"\"\ny.z = 1", 1},
    {"x = [\"\"\"a\"\"\"\", [[1]]]", 3},
    {"x = ['''a''''', [[1]]]", 3},
    {"x = \"a\\\"[b.c]\" # [c.d.e]\n[q]", 1},
    {"x = 1 # [a.b.c.d]\n[[seq]]\npositions = [[1, 2], [3, 4]]", 4},
    {"  [ a . b ]  # c", 2},
    {"[a]\n[a.b]\nc.d = [[[1]]]", 6},
    {"x = [ # [a.b.c]\n 1 ]\ny.z = 2", 1},
};

TEST(TomlPrescan, FindsTheLevelsThatTomlBuilds) {
    for (const Levels& d : documents) {
        SCOPED_TRACE(d.text);
        const toml::table root = toml::parse(d.text);
        ASSERT_EQ(treeLevels(root), d.levels);
        EXPECT_FALSE(prescanToml(d.text, d.levels).has_value());
        if (d.levels > 0) {
            EXPECT_TRUE(prescanToml(d.text, d.levels - 1).has_value());
        }
    }
}

TEST(TomlPrescan, PointsAtTheHeaderKeyOrBracketThatGoesTooDeep) {
    struct Where {
        const char* text;
        unsigned line, column;
    };
    const Where cases[] = {
        {"a = 1\n[b.c.d]", 2, 1},        {"[b]\n  c.d.e = 1", 2, 3},
        {"x = [1, [2, [3]]]", 1, 13},    {"x = [\"\u00e9\u00e9\", [[1]]]", 1, 13},
        {"[s]\nx = {a = [[1]]}", 2, 10},
    };
    for (const Where& w : cases) {
        SCOPED_TRACE(w.text);
        const auto fault = prescanToml(w.text, 2);
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->at.line, w.line);
        EXPECT_EQ(fault->at.column, w.column);
        EXPECT_EQ(fault->what, "nested deeper than a story needs (2 levels)");
    }
}

TEST(TomlPrescan, RefusesNonAsciiWhereTomlAsksIfItIsWhiteSpace) {
    struct Where {
        const char* text;
        unsigned line, column;
        const char* what;
    };
    const Where cases[] = {
        {"a = 1\nb = \u00e9", 2, 5, "character U+00E9 outside a string or comment"},
        {"a = 1\u00e9", 1, 6, "character U+00E9 outside a string or comment"},
        {"\u00e9 = 1", 1, 1, "character U+00E9 outside a string or comment"},
        {"[s\u00e9]", 1, 3, "character U+00E9 outside a string or comment"},
        {"a = [1,\u00a0 2]", 1, 8, "character U+00A0 outside a string or comment"},
        // toml++ reads a value that starts with a digit up to a space or bracket, quotes too.
        {"a = 1x\"\u00e9\"", 1, 8, "character U+00E9 outside a string or comment"},
        {"a = [-6A'''\u00e9''']", 1, 12, "character U+00E9 outside a string or comment"},
        {R"(a = """x\)"
         "\u0416"
         R"(""")",
         1, 10, "character U+0416 after a backslash is not an escape"},
        {"a = \"\"\"x\\  \u00fc\"\"\"", 1, 12,
         "character U+00FC after a backslash and spaces; a line-ending backslash ends its line"},
        {"a = \"\"\"x \\  \n\n   \u00e9t\u00e9\"\"\"", 3, 4,
         "character U+00E9 first after a line-ending backslash; write it as \\u00E9"},
        // After what looks like a date, a space and a digit, toml++ reads the next character
        // unseen and goes on as in a value, into a comment too.
        {"d = 1908-!6-ma 1#eee\u00e9", 1, 21,
         "character U+00E9 in the time after a date and a space"},
        {"d = [1908-01-01 1#\u00e8]", 1, 19,
         "character U+00E8 in the time after a date and a space"},
        {"d = 1908-01-01 1\u00e9", 1, 17, "character U+00E9 in the time after a date and a space"},
    };
    for (const Where& w : cases) {
        SCOPED_TRACE(w.text);
        const auto fault = prescanToml(w.text, 4);
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->at.line, w.line);
        EXPECT_EQ(fault->at.column, w.column);
        EXPECT_EQ(fault->what, w.what);
    }
    // Where toml++ reads it as text, any character is fine: strings of every kind, escapes,
    // comments, a line-ending backslash followed by ASCII, and a byte-order mark at the start.
    const char* fine[] = {
        "a = \"\u00e9\u0416\" # \u00e9\u20ac",
        "a = [1, \"\u00e9\", 2,'\u00e9'] # \"\u00e9",
        "a = '\u00e9' \n'\u00e9' = \"\\u00e9\\\\\"",
        "a = \"\"\"\u00e9\\n\u00e9\\\n  x\u00e9\"\"\"",
        "a = '''\\\u00e9'''",
        "d = 1908-01-01 12:00:00 # caf\u00e9\nt = 1908-01-01 # \u00e9\n"
        "u = 1908-01-01T12:00:00#\u00e9",
        ("\xef\xbb\xbf"
         "a = 1"),
    };
    for (const char* text : fine) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(prescanToml(text, 4).has_value());
        EXPECT_NO_THROW((void)toml::parse(text));
    }
}

}  // namespace
}  // namespace threebody
