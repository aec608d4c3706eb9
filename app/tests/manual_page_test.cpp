// The manual page against the program: every option the help lists has its entry, every entry
// is an option the program has, and the read-out it quotes is the one written.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/command_line.h"
#include "interactive/classroom.h"
#include "support/files.h"

using namespace threebody;
using namespace threebody::testing_support;

namespace {

// Every `from` in text made `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

bool isOptionLetter(char c) {
    return (c >= 'a' && c <= 'z') || c == '-';
}

// The long options named in a text, with roff's \- read as -.
std::set<std::string> longOptions(const std::string& roff) {
    const std::string text = replaced(roff, "\\-", "-");
    std::set<std::string> names;
    for (std::size_t at = 0; (at = text.find("--", at)) != std::string::npos;) {
        std::size_t end = at + 2;
        while (end < text.size() && isOptionLetter(text[end]))
            ++end;
        std::string name = text.substr(at, end - at);
        while (name.ends_with('-'))
            name.pop_back();
        if (name.size() > 2 && name[2] != '-')
            names.insert(name);
        at = end;
    }
    return names;
}

// The options the page's entries stand for: the line after each .TP tag.
std::set<std::string> entries(const std::string& page) {
    std::string tags;
    for (std::size_t at = 0; (at = page.find("\n.TP\n", at)) != std::string::npos;) {
        at += 5;
        tags += page.substr(at, page.find('\n', at) - at) + "\n";
    }
    return longOptions(tags);
}

}  // namespace

TEST(ManualPage, HasAnEntryForEveryOptionOfTheHelpAndNoOther) {
    const std::string page = bytesOf(THREEBODY_MANUAL_PAGE);
    ASSERT_FALSE(page.empty()) << THREEBODY_MANUAL_PAGE;
    const std::set<std::string> help = longOptions(usageText());
    EXPECT_GE(help.size(), 18u);
    // The examples' tags name options too, all of them the program's.
    EXPECT_EQ(entries(page), help);
}

TEST(ManualPage, QuotesTheReadOutAsTheProgramWritesIt) {
    // roff's middle dot, and the line break the page's source may put in the quotation.
    const std::string page =
        replaced(replaced(bytesOf(THREEBODY_MANUAL_PAGE), "\\(pc", "\u00b7"), "\n", " ");
    Whereabouts here;
    here.screen = Whereabouts::Screen::run;
    here.sequence = 3;
    here.sequenceCount = 8;
    here.endTime = 7.0;
    const std::string readout = readoutText(here, 2.41, 2000);
    ASSERT_EQ(readout, "sequence 3 of 8 \u00b7 t 2.41 of 7.00 \u00b7 2,000 steps a second");
    EXPECT_NE(page.find("\"" + readout + "\""), std::string::npos);
}
