// Every screen the demonstration waits on, as the program writes it with --render, held pixel
// for pixel to a picture built from the layout and the table of texts: nothing else may show.

#include <gtest/gtest.h>

#include <string>

#include "pictures/png_writer.h"
#include "support/png_reader.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/screen_texts.h"
#include "support/surface_model.h"

using namespace threebody;
using namespace threebody::testing_support;

namespace {

Surface rendered(const std::string& screen, const ScratchDir& dir) {
    const std::string file = dir / (screen + ".png");
    const ProcessResult r =
        runCommand(std::string(THREEBODY_EXE) + " --render " + screen + " -o '" + file + "'",
                   dir.path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    Surface s{};
    EXPECT_EQ(readPng(file, s), "");
    return s;
}

struct Screen {
    const char* name;
    bool panel;  // printed after the introduction's key, and never cleared
};

}  // namespace

TEST(Screens, EveryWaitingScreenShowsExactlyItsLines) {
    const ScratchDir dir("screens");
    const Screen screens[] = {{"title", false}, {"intro", false}, {"page1", true},  {"page2", true},
                              {"page3", true},  {"page4", true},  {"page5", true},  {"page6", true},
                              {"page7", true},  {"page8", true},  {"credits", true}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        Surface expected = layoutSurface();
        if (screen.panel)
            drawScreenTexts(expected, "panel");
        drawScreenTexts(expected, screen.name);
        EXPECT_EQ(differences(rendered(screen.name, dir), expected), "");
    }
}

// The table itself keeps to the layout: every line inside its area, the panel's lines all
// nineteen characters.
TEST(Screens, TheTextsKeepToTheirAreas) {
    for (const TextLine& line : screenTexts) {
        SCOPED_TRACE(std::string(line.screen) + ": " + std::string(line.text));
        if (line.screen == "panel") {
            EXPECT_EQ(line.text.size(), 19u);
            EXPECT_EQ(line.column, 2);
            EXPECT_GE(line.row, 12);
            EXPECT_LE(line.row, 20);
        } else {
            EXPECT_EQ(line.column, 30);
            EXPECT_LE(line.text.size(), 36u);
            EXPECT_GE(line.row, 4);
            EXPECT_LE(line.row, 17);
        }
    }
}
