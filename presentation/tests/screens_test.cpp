#include <gtest/gtest.h>

#include <functional>

#include "presentation/screens.h"
#include "support/recording_host.h"
#include "support/screen_texts.h"
#include "support/surface_model.h"

using namespace threebody;
using namespace threebody::testing_support;

namespace {

struct Screens : ::testing::Test {
    RecordingHost host;
    DisplayServices ds{host.headless};

    Screens() {
        clearScreen(ds);
        enterGraphicsMode(ds);
        floodFill(ds, 1, 1, 9, 9);
        setViewport(ds, 180, 17, 595, 330, 0, 14);
        setWorldWindow(ds, -1, -1, 1, 1);
    }

    void keyAt(std::uint64_t poll, char c) {
        host.headless.script.push_back({poll, ordinaryKey(static_cast<std::uint8_t>(c)), false});
    }
};

}  // namespace

TEST(ScreenTexts, StayInsideTheirAreas) {
    const auto inMessageArea = [](const ScreenLine& l) {
        return l.column == 30 && l.row >= 4 && l.row <= 17 && l.text.size() <= 36;
    };
    for (const auto& l : titleScreen)
        EXPECT_TRUE(inMessageArea(l)) << l.text;
    for (const auto& l : introductionPage)
        EXPECT_TRUE(inMessageArea(l)) << l.text;
    for (const auto& l : creditsScreen)
        EXPECT_TRUE(inMessageArea(l)) << l.text;
    for (std::size_t i = 0; i < instructionPanel.size(); ++i) {
        EXPECT_EQ(instructionPanel[i].row, static_cast<int>(12 + i));
        EXPECT_EQ(instructionPanel[i].column, 2);
        EXPECT_EQ(instructionPanel[i].text.size(), 19u) << instructionPanel[i].text;
    }
}

TEST_F(Screens, TitleWaitsForAnyKeyThenClearsTheViewport) {
    keyAt(1, 'c');
    showTitleScreen(ds);
    ASSERT_EQ(host.atWaits.size(), 0u) << "the key was there at the first poll";
    EXPECT_EQ(host.headless.pollCount, 1u);
    EXPECT_EQ(differences(ds.surface, layoutSurface()), "");
}

TEST_F(Screens, EachScreenAsItWaits) {
    struct Case {
        const char* name;
        std::function<void(DisplayServices&)> show;
        std::function<void(Surface&)> draw;
    };
    const Case cases[] = {
        {"title", showTitleScreen, [](Surface& s) { drawScreenTexts(s, "title"); }},
        {"introduction", [](DisplayServices& ds) { showIntroductionPage(ds); },
         [](Surface& s) { drawScreenTexts(s, "intro"); }},
        {"credits", showCreditsScreen, [](Surface& s) { drawScreenTexts(s, "credits"); }},
    };
    host.headless.keyWhenWaiting = ordinaryKey(' ');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Left over in the viewport: each page but the title starts with a clear.
        if (std::string_view(c.name) != "title")
            drawCircle(ds, 0, 0, 0.5f, 12);
        host.atWaits.clear();
        c.show(ds);
        Surface expected = layoutSurface();
        c.draw(expected);
        ASSERT_EQ(host.atWaits.size(), 1u);
        EXPECT_EQ(differences(host.atWaits[0].surface, expected), "");
        clearScreen(ds);
    }
}

TEST_F(Screens, ThePanelStandsInTheMarginAndOutlivesTheCreditsClear) {
    showInstructionPanel(ds);
    EXPECT_EQ(host.headless.pollCount, 0u) << "the panel does not wait";
    Surface expected = layoutSurface();
    drawScreenTexts(expected, "panel");
    EXPECT_EQ(differences(ds.surface, expected), "");

    // On the credits lowercase "c" is ignored; "n" ends them.
    keyAt(1, 'c');
    keyAt(2, 'c');
    keyAt(3, 'n');
    showCreditsScreen(ds);
    EXPECT_EQ(host.headless.pollCount, 3u);
    drawScreenTexts(expected, "credits");
    EXPECT_EQ(differences(ds.surface, expected), "");
}
