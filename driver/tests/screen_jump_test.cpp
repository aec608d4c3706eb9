#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/demonstration.h"
#include "presentation/catalogue.h"

using namespace threebody;

namespace {

using Screen = Whereabouts::Screen;

// What the walk showed at one of its stops: every wait (title, introduction, the pages, the
// credits) and every run's end, with the surface as it was then.
struct Stop {
    Screen screen = Screen::starting;
    int sequence = 0;
    Surface surface{};
};

std::string name(Screen s, int n) {
    switch (s) {
        case Screen::title:
            return "title";
        case Screen::introduction:
            return "intro";
        case Screen::page:
            return "page" + std::to_string(n);
        case Screen::run:
            return "run" + std::to_string(n);
        case Screen::runEnded:
            return "end of run" + std::to_string(n);
        case Screen::credits:
            return "credits";
        case Screen::starting:
            break;
    }
    return "start";
}

// A user who presses the space bar at every wait; it records the stops, and a test may jump
// from any one of them (by throwing, as a host does).
class WalkHost final : public Host {
  public:
    std::vector<Stop> stops;
    // Called at each stop once it is recorded; may throw a ScreenJump or end the program.
    std::function<void(DisplayServices&, const Stop&)> atStop;
    std::size_t maxStops = 40;

    void waitForInput(DisplayServices& ds) override {
        record(ds, where_.screen, where_.sequence);
        deliverKey(ds, ordinaryKey(' '));
    }
    void screenShown(DisplayServices& ds, const Whereabouts& where) override {
        where_ = where;
        if (where.screen == Screen::runEnded)
            record(ds, where.screen, where.sequence);
    }

  private:
    void record(DisplayServices& ds, Screen s, int n) {
        if (stops.size() >= maxStops)
            endProgram(ds);
        stops.push_back({s, n, ds.surface});
        if (atStop)
            atStop(ds, stops.back());
    }
    Whereabouts where_;
};

struct Walk {
    WalkHost host;
    std::unique_ptr<DisplayServices> ds = std::make_unique<DisplayServices>(host);
    DemonstrationOptions options;
    int run() { return runDemonstration(*ds, options); }
};

// The stops of an undisturbed walk, from the first stop on the given screen.
std::vector<Stop> stopsFrom(const std::vector<Stop>& all, Screen s, int n) {
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].screen == s && all[i].sequence == n)
            return {all.begin() + static_cast<std::ptrdiff_t>(i), all.end()};
    }
    return {};
}

void expectSameStops(const std::vector<Stop>& expected, const std::vector<Stop>& seen,
                     const std::string& what) {
    ASSERT_EQ(seen.size(), expected.size()) << what;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(name(seen[i].screen, seen[i].sequence),
                  name(expected[i].screen, expected[i].sequence))
            << what << ", stop " << i;
        EXPECT_TRUE(seen[i].surface == expected[i].surface)
            << what << ": the picture of " << name(seen[i].screen, seen[i].sequence)
            << " differs from the undisturbed walk's";
    }
}

std::vector<Stop> undisturbedStops(const Catalogue& catalogue) {
    Walk walk;
    walk.options.catalogue = catalogue;
    EXPECT_EQ(walk.run(), 0);
    return walk.host.stops;
}

// A story of five of the built-in sequences: the fourth widens the world window and the first
// sets masses, so both must carry over through a jump.
Catalogue storyOfFive() {
    static const std::array<ScreenLine, 1> intro = {{{10, 30, colour::yellow, "A short story"}}};
    return {intro, std::span<const SequenceRecord>(sequenceCatalogue().data(), 5)};
}

struct JumpCase {
    const char* what;
    Screen from;  // the stop the jump is made at
    int fromSequence;
    ScreenJump to;
};

// From any stop, a jump shows the screen it names and from there on exactly what an
// undisturbed walk shows: the same pages, the same runs to the same last pictures, as only
// the masses and the world window that carry over could make them.
void checkJumps(const Catalogue& catalogue, const std::vector<JumpCase>& cases) {
    const std::vector<Stop> whole = undisturbedStops(catalogue);
    for (const JumpCase& c : cases) {
        Walk walk;
        walk.options.catalogue = catalogue;
        bool jumped = false;
        std::size_t jumpedAt = 0;
        walk.host.atStop = [&](DisplayServices&, const Stop& stop) {
            if (!jumped && stop.screen == c.from && stop.sequence == c.fromSequence) {
                jumped = true;
                jumpedAt = walk.host.stops.size();
                throw c.to;
            }
        };
        EXPECT_EQ(walk.run(), 0) << c.what;
        ASSERT_TRUE(jumped) << c.what;
        const std::vector<Stop> after(
            walk.host.stops.begin() + static_cast<std::ptrdiff_t>(jumpedAt), walk.host.stops.end());
        const std::vector<Stop> expected = stopsFrom(whole, c.to.screen, c.to.sequence);
        ASSERT_FALSE(expected.empty()) << c.what;
        expectSameStops(expected, after, c.what);
    }
}

}  // namespace

TEST(ScreenJump, AJumpShowsWhatTheUndisturbedWalkShowsFromThere) {
    checkJumps(builtInCatalogue(),
               {
                   {"run 3 back to page 3", Screen::runEnded, 3, {Screen::page, 3}},
                   {"page 5 back to page 4", Screen::page, 5, {Screen::page, 4}},
                   {"page 1 back to the title", Screen::page, 1, {Screen::title, 0}},
                   {"the credits back to page 8", Screen::credits, 0, {Screen::page, 8}},
                   {"the introduction on to page 1", Screen::introduction, 0, {Screen::page, 1}},
                   {"page 2 on to page 6", Screen::page, 2, {Screen::page, 6}},
                   {"page 8 on to the credits", Screen::page, 8, {Screen::credits, 0}},
                   {"run 7 to the title", Screen::runEnded, 7, {Screen::title, 0}},
                   // From after the window has widened back to before it did.
                   {"run 6 back to page 2", Screen::runEnded, 6, {Screen::page, 2}},
               });
}

TEST(ScreenJump, AStorysJumpsGoThroughItsOwnSequences) {
    checkJumps(storyOfFive(),
               {
                   {"story: run 5 back to page 5", Screen::runEnded, 5, {Screen::page, 5}},
                   {"story: page 5 on to the credits", Screen::page, 5, {Screen::credits, 0}},
                   {"story: the credits back to page 5", Screen::credits, 0, {Screen::page, 5}},
                   {"story: run 4 to the title", Screen::runEnded, 4, {Screen::title, 0}},
               });
}

// With the loop, a key on the credits starts the same walk again from the title, with the
// start-up state: its stops repeat the first walk's picture for picture.
TEST(ScreenJump, TheLoopStartsAgainFromTheTitleWithTheStartUpState) {
    const std::vector<Stop> once = undisturbedStops(builtInCatalogue());
    Walk walk;
    walk.options.loop = true;
    walk.options.firstSequence = 6;  // the first walk starts late, the second from the title
    walk.host.maxStops = 200;
    int titles = 0;
    walk.host.atStop = [&](DisplayServices& ds, const Stop& stop) {
        if (stop.screen == Screen::title && ++titles == 3)
            endProgram(ds);
    };
    EXPECT_EQ(walk.run(), 0);
    const std::vector<Stop> second = stopsFrom(walk.host.stops, Screen::title, 0);
    ASSERT_EQ(second.size(), 2 * once.size() + 1);
    expectSameStops(once, std::vector<Stop>(second.begin(), second.begin() + once.size()),
                    "the second walk");
    expectSameStops(once, std::vector<Stop>(second.begin() + once.size(), second.end() - 1),
                    "the third walk");
}

// Without the loop the credits' key ends the program, as before.
TEST(ScreenJump, WithoutTheLoopTheCreditsEndTheProgram) {
    const std::vector<Stop> once = undisturbedStops(builtInCatalogue());
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(name(once.back().screen, once.back().sequence), "credits");
    EXPECT_EQ(once.size(), 2u + 8u * 2u + 1u);
}

// The host hears of every screen in the walk's order, with the sequence count and the run's
// end time; a run ended by "n" never reports an end of its own.
TEST(ScreenJump, TheHostHearsWhereTheWalkStands) {
    struct Watcher final : Host {
        std::vector<std::string> heard;
        int polls = 0;
        void waitForInput(DisplayServices& ds) override { deliverKey(ds, ordinaryKey(' ')); }
        void atPoll(DisplayServices& ds) override {
            // "n" in the tenth step of run 2.
            if (where.screen == Screen::run && where.sequence == 2 && ++polls == 10)
                deliverKey(ds, ordinaryKey('n'));
        }
        void screenShown(DisplayServices& ds, const Whereabouts& w) override {
            where = w;
            EXPECT_EQ(w.sequenceCount, 8);
            EXPECT_NE(w.simTime, nullptr);
            if (w.screen == Screen::run || w.screen == Screen::page) {
                EXPECT_EQ(w.endTime, findSequence(w.sequence)->endTime) << w.sequence;
            }
            heard.push_back(name(w.screen, w.sequence));
            if (w.screen == Screen::page && w.sequence == 3)
                endProgram(ds);
        }
        Whereabouts where;
    } host;
    auto ds = std::make_unique<DisplayServices>(host);
    EXPECT_EQ(runDemonstration(*ds), 0);
    EXPECT_EQ(host.heard, (std::vector<std::string>{"start", "title", "intro", "page1", "run1",
                                                    "end of run1", "page2", "run2", "page3"}));
}
