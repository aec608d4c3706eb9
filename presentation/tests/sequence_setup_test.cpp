#include <gtest/gtest.h>

#include "presentation/catalogue.h"
#include "presentation/sequence_setup.h"
#include "support/recording_host.h"
#include "support/screen_texts.h"
#include "support/surface_model.h"

using namespace threebody;
using namespace threebody::testing_support;

namespace {

struct SetUp : ::testing::Test {
    RecordingHost host;
    DisplayServices ds{host.headless};
    ProgramState ps{};

    SetUp() {
        clearScreen(ds);
        enterGraphicsMode(ds);
        floodFill(ds, 1, 1, 9, 9);
        setViewport(ds, 180, 17, 595, 330, 0, 14);
        setWorldWindow(ds, -1, -1, 1, 1);
        ps.viewScale = 1.0;
        ps.dynamics.masses = {0.5, 0.5, 0.5};
    }

    void keyAt(std::uint64_t poll, Keystroke k) {
        host.headless.script.push_back({poll, k, false});
    }
    void keyAt(std::uint64_t poll, char c) {
        keyAt(poll, ordinaryKey(static_cast<std::uint8_t>(c)));
    }
};

}  // namespace

TEST_F(SetUp, EachPageShowsItsNarrationAloneInTheViewportWhileItWaits) {
    host.headless.keyWhenWaiting = ordinaryKey(' ');
    // A line in the margin, which no set-up touches.
    setTextColour(ds, 11);
    setTextCursor(ds, 20, 2);
    printLine(ds, "margin");
    Surface outside = ds.surface;

    for (const SequenceRecord& record : sequenceCatalogue()) {
        SCOPED_TRACE("sequence " + std::to_string(record.number));
        // Something left in the viewport by the run before.
        drawCircle(ds, 0.2f, 0.2f, 0.3f, 12);
        setTextColour(ds, 13);
        host.atWaits.clear();

        setUpSequence(ds, ps, static_cast<double>(record.number));

        Surface expected = outside;
        drawScreenTexts(expected, "page" + std::to_string(record.number));
        ASSERT_EQ(host.atWaits.size(), 1u);
        EXPECT_EQ(differences(host.atWaits[0].surface, expected), "");
        EXPECT_EQ(differences(ds.surface, expected), "") << "nothing drawn after the wait";
    }
}

TEST_F(SetUp, LoadsTheRecordAndCarriesMassesAndWindowOver) {
    host.headless.keyWhenWaiting = ordinaryKey(' ');
    for (const SequenceRecord& record : sequenceCatalogue()) {
        const int n = record.number;
        SCOPED_TRACE("sequence " + std::to_string(n));
        ps.simTime = 99.0;
        ps.dynamics.state.fill(7.0);
        setUpSequence(ds, ps, static_cast<double>(n));

        EXPECT_EQ(ps.simTime, 0.0);
        EXPECT_EQ(ps.dynamics.state, record.initialState);
        EXPECT_EQ(ps.dynamics.stepSize, record.stepSize);
        EXPECT_EQ(ps.endTime, record.endTime);
        const double mass = n >= 7 ? 1.0 : 0.5;
        EXPECT_EQ(ps.dynamics.masses.m1, mass);
        EXPECT_EQ(ps.dynamics.masses.m2, mass);
        EXPECT_EQ(ps.dynamics.masses.m3, mass);
        const double half = n >= 4 ? 1.5 : 1.0;
        EXPECT_EQ(ps.viewScale, half);
        EXPECT_EQ(ds.worldWindow.x1, -half);
        EXPECT_EQ(ds.worldWindow.y1, -half);
        EXPECT_EQ(ds.worldWindow.x2, half);
        EXPECT_EQ(ds.worldWindow.y2, half);
    }
}

TEST_F(SetUp, OnlyAKeyOtherThanLowercaseCEndsThePageAndIsUsedUp) {
    struct Case {
        const char* name;
        Keystroke key;
    };
    const Case cases[] = {
        {"n", ordinaryKey('n')},
        {"uppercase C", ordinaryKey('C')},
        {"space", ordinaryKey(' ')},
        {"an extended key", extendedKey(0x50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.headless.script.clear();
        host.headless.nextInput = 0;
        host.headless.pollCount = 0;
        // Three lowercase "c" first, as a held key would leave them.
        keyAt(1, 'c');
        keyAt(1, 'c');
        keyAt(2, 'c');
        keyAt(4, c.key);
        keyAt(4, 'x');  // typed after the page key: left for whatever polls next
        setUpSequence(ds, ps, 1.0);
        EXPECT_EQ(host.headless.pollCount, 4u);
        EXPECT_EQ(pollKey(ds), "x");
        EXPECT_TRUE(pollKey(ds).empty());
    }
}

TEST_F(SetUp, LowercaseCNeverEndsThePage) {
    for (std::uint64_t poll = 1; poll <= 50; ++poll)
        keyAt(poll, 'c');
    ps.endTime = -5.0;
    // With the script used up and no key coming, the host ends the program.
    EXPECT_THROW(setUpSequence(ds, ps, 2.0), ProgramEnd);
    EXPECT_TRUE(host.headless.starved);
    EXPECT_GE(host.headless.pollCount, 50u);
    EXPECT_EQ(ps.endTime, -5.0) << "nothing loaded while the page stands";
}

TEST_F(SetUp, ANumberThatIsNoRecordsDoesNothing) {
    host.headless.keyWhenWaiting = ordinaryKey(' ');
    const Surface before = ds.surface;
    for (double n : {0.0, 9.0, 1.0000000000000002, 3.5}) {
        setUpSequence(ds, ps, n);
        EXPECT_EQ(host.headless.pollCount, 0u) << n;
        EXPECT_EQ(ds.surface, before) << n;
    }
}
