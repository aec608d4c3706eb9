// The manual page against the program: every option the help lists is described, every option
// the page describes is one the program has, and the read-out it quotes is the one written.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "app/command_line.h"
#include "interactive/classroom.h"
#include "support/files.h"

using namespace threebody;
using namespace threebody::testing_support;

namespace {

// The long options named in a text, with roff's \- written as -.
std::set<std::string> longOptions(std::string text) {
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    std::set<std::string> names;
    const std::regex option(R"(--[a-z][a-z-]*[a-z])");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

// The options the page's entries stand for: the line after each .TP tag.
std::set<std::string> entries(const std::string& page) {
    std::string tags;
    const std::regex tag(R"(\n\.TP\n([^\n]*))");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), tag);
         it != std::sregex_iterator(); ++it)
        tags += (*it)[1].str() + "\n";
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
    std::string page = bytesOf(THREEBODY_MANUAL_PAGE);
    // roff's middle dot, and the line break the page's source may put in the quotation.
    page = std::regex_replace(page, std::regex(R"(\\\(pc)"), "\u00b7");
    page = std::regex_replace(page, std::regex("\n"), " ");
    Whereabouts here;
    here.screen = Whereabouts::Screen::run;
    here.sequence = 3;
    here.sequenceCount = 8;
    here.endTime = 7.0;
    const std::string readout = readoutText(here, 2.41, 2000);
    ASSERT_EQ(readout, "sequence 3 of 8 \u00b7 t 2.41 of 7.00 \u00b7 2,000 steps a second");
    EXPECT_NE(page.find("\"" + readout + "\""), std::string::npos);
}
