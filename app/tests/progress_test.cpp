#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/progress.h"

using namespace threebody;
using namespace std::chrono_literals;

namespace {

// A clock that moves only when the test says so, and counts its readings.
struct FakeTerminal {
    Progress::Clock::time_point now{};
    int readings = 0;
    std::vector<std::string> writes;

    Progress::Outlet outlet() {
        return {[this] {
                    ++readings;
                    return now;
                },
                [this](std::string_view text) { writes.emplace_back(text); }};
    }
};

}  // namespace

TEST(Progress, ShownAfterASecondAtMostTenTimesASecondAndErasedAtTheEnd) {
    FakeTerminal t;
    Progress p(true, t.outlet());
    p.begin("run8", 100'000);
    // 20,000 steps in the first 0.9 s: nothing yet.
    for (int k = 0; k < 20'000; ++k) {
        if (k % 1000 == 0)
            t.now += 45ms;
        p.step();
    }
    EXPECT_TRUE(t.writes.empty());
    EXPECT_LE(t.readings, 1 + 20'000 / 1000) << "the clock is read once a thousand steps at most";
    // The next 80,000 steps over 2 s: after the first second, one line a tenth of a second.
    for (int k = 0; k < 80'000; ++k) {
        if (k % 1000 == 0)
            t.now += 25ms;
        p.step();
    }
    EXPECT_LE(t.readings, 1 + 100'000 / 1000);
    ASSERT_FALSE(t.writes.empty());
    EXPECT_GE(t.writes.size(), 15u);
    EXPECT_LE(t.writes.size(), 21u) << "2 s of work after the first second at 10 a second";
    EXPECT_EQ(t.writes.front().rfind("\rrun8 [", 0), 0u) << t.writes.front();
    p.finish();
    EXPECT_EQ(t.writes.back(), "\r\x1b[K");
    // Finishing again draws nothing more.
    const std::size_t count = t.writes.size();
    p.finish();
    EXPECT_EQ(t.writes.size(), count);
}

TEST(Progress, NotShownDrawsNothingAndReadsNoClock) {
    FakeTerminal t;
    Progress p(false, t.outlet());
    p.begin("run1", 10'000);
    for (int k = 0; k < 10'000; ++k) {
        t.now += 1ms;
        p.step();
    }
    p.finish();
    EXPECT_TRUE(t.writes.empty());
    EXPECT_EQ(t.readings, 0);
}

TEST(Progress, TheLineGivesTheWorkTheBarThePercentageAndTheTimes) {
    EXPECT_EQ(Progress::line("run8", 250, 1000, 30s),
              "run8 [#######-----------------------]  25%  0:30 so far, 1:30 left");
    EXPECT_EQ(Progress::line("all", 0, 1000, 2s),
              "all [------------------------------]   0%  0:02 so far");
    EXPECT_EQ(Progress::line("sequence 4", 1000, 1000, 75s),
              "sequence 4 [##############################] 100%  1:15 so far, 0:00 left");
}

namespace {

// Standard output and standard error put on other files for the length of a check, and put
// back; nothing is printed meanwhile, so that a failure's message is not lost on them.
class Redirected {
  public:
    Redirected(int out, int err) : savedOut_(dup(STDOUT_FILENO)), savedErr_(dup(STDERR_FILENO)) {
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
    }
    ~Redirected() {
        dup2(savedOut_, STDOUT_FILENO);
        dup2(savedErr_, STDERR_FILENO);
        close(savedOut_);
        close(savedErr_);
    }
    Redirected(const Redirected&) = delete;
    Redirected& operator=(const Redirected&) = delete;

  private:
    int savedOut_;
    int savedErr_;
};

}  // namespace

// A log or a pipe on stderr never gets the line: it would fill with redrawn bars. A terminal
// does, unless the work's own output goes to that same terminal.
TEST(Progress, WantedOnlyWhenStderrIsATerminalThatTheOutputIsNot) {
    int terminalA = -1, terminalAOther = -1, terminalB = -1, terminalBOther = -1;
    ASSERT_EQ(openpty(&terminalAOther, &terminalA, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(openpty(&terminalBOther, &terminalB, nullptr, nullptr, nullptr), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int file = open("/dev/null", O_WRONLY);
    ASSERT_GE(file, 0);
    struct Case {
        const char* what;
        int out, err;
        bool writesStandardOutput, wanted;
    };
    const Case cases[] = {
        {"stderr a file", file, file, false, false},
        {"stderr a file, the work on stdout", file, file, true, false},
        {"stderr a pipe", terminalA, pipeEnds[1], false, false},
        {"stderr a pipe, the work on a terminal", terminalA, pipeEnds[1], true, false},
        {"stderr a terminal", file, terminalA, false, true},
        {"stderr a terminal, the work into a file", file, terminalA, true, true},
        {"stderr a terminal, the work onto another", terminalB, terminalA, true, true},
        {"stderr a terminal, the work onto the same", terminalA, terminalA, true, false},
        {"stderr a terminal, stdout the same but unused", terminalA, terminalA, false, true},
    };
    std::vector<bool> got;
    for (const Case& c : cases) {
        const Redirected redirected(c.out, c.err);
        got.push_back(progressWanted(c.writesStandardOutput));
    }
    for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_EQ(got[k], cases[k].wanted) << cases[k].what;
    for (int fd :
         {terminalA, terminalAOther, terminalB, terminalBOther, pipeEnds[0], pipeEnds[1], file})
        close(fd);
}
