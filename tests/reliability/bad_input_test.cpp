// The real program given wrong options, and outputs it cannot write. A usage error gets one
// line naming the problem, the usage hint and status 2; a failure to write gets one line
// naming what could not be written and status 1. Either way nothing goes to stdout and no
// file is left behind, not even a partial one.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "support/files.h"
#include "support/process.h"
#include "support/scratch.h"

namespace fs = std::filesystem;
using threebody::testing_support::linesOf;
using threebody::testing_support::ProcessResult;
using threebody::testing_support::runCommand;
using threebody::testing_support::shellQuoted;

namespace {

std::set<std::string> filesUnder(const fs::path& dir) {
    std::set<std::string> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
        out.insert(fs::relative(e.path(), dir).string());
    return out;
}

// A fresh folder for one case, with what the cases need: a folder in the way of a file name,
// a file in the way of a folder name, and a folder nobody but its owner may write to.
fs::path freshFolder(const fs::path& root, const std::string& name) {
    const fs::path dir = root / name;
    fs::create_directories(dir / "taken");
    fs::create_directories(dir / "locked");
    std::ofstream(dir / "file.txt") << "not a folder\n";
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    return dir;
}

// Root may write anywhere; the case of a folder without permission then runs as nobody.
std::string asSomeoneElse() {
    if (geteuid() != 0)
        return "";
    if (access("/usr/bin/setpriv", X_OK) == 0)
        return "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
    return "unavailable";
}

struct Case {
    const char* what;
    std::vector<std::string> args;  // OUT stands for a picture file in the case's own folder
    std::string names;              // the problem line names this
    int status = 2;                 // 2: a usage error; 1: an output that cannot be written
    const char* redirect = "";      // where stdout goes, when not to the test
    bool otherUser = false;
};

}  // namespace

TEST(BadInput, OneLineNamingTheProblemNothingOnStdoutAndNoFileLeftBehind) {
    const Case cases[] = {
        // Unknown options and stray words.
        {"unknown long option", {"--bogus"}, "--bogus"},
        {"unknown short option", {"-x"}, "-x"},
        {"option names are case-sensitive", {"--Render", "title", "-o", "OUT"}, "--Render"},
        {"a stray word", {"--fullscreen", "title"}, "unexpected argument 'title'"},
        // Missing values.
        {"--trajectory without its number", {"--trajectory"}, "--trajectory"},
        {"--render without its screen", {"--render"}, "--render"},
        {"-o without its file", {"--render", "title", "-o"}, "--output"},
        {"--steps without its count", {"--trajectory", "2", "--steps"}, "--steps"},
        {"--rate without its value", {"--rate"}, "--rate"},
        {"--scaling without its mode", {"--scaling"}, "--scaling"},
        {"--render without -o", {"--render", "title"}, "-o"},
        {"an empty file name", {"--render", "title", "-o", ""}, "--output"},
        // Numbers out of range.
        {"sequence 0", {"--trajectory", "0"}, "--trajectory"},
        {"sequence 9", {"--trajectory", "9"}, "--trajectory"},
        {"a negative sequence", {"--trajectory", "-1"}, "--trajectory"},
        {"a sequence past 64 bits", {"--trajectory", "99999999999999999999"}, "--trajectory"},
        {"zero steps", {"--trajectory", "1", "--steps", "0"}, "--steps"},
        {"negative steps", {"--trajectory", "1", "--steps", "-5"}, "--steps"},
        {"scale 0", {"--render", "title", "-o", "OUT", "--scale", "0"}, "--scale"},
        {"scale 9", {"--render", "title", "-o", "OUT", "--scale", "9"}, "--scale"},
        {"rate 0", {"--rate", "0"}, "--rate"},
        {"rate past the fastest", {"--rate", "10000001"}, "--rate"},
        {"an unknown screen", {"--render", "run9", "-o", "OUT"}, "run9"},
        // Text where a number belongs.
        {"a word for the sequence", {"--trajectory", "one"}, "--trajectory"},
        {"a fraction for the sequence", {"--trajectory", "1.5"}, "--trajectory"},
        {"an empty sequence", {"--trajectory", ""}, "--trajectory"},
        {"trailing letters", {"--trajectory", "3abc"}, "--trajectory"},
        {"an exponent for steps", {"--trajectory", "1", "--steps", "1e3"}, "--steps"},
        {"a word for the scale", {"--render", "title", "-o", "OUT", "--scale", "big"}, "--scale"},
        {"a word for the rate", {"--rate", "fast"}, "--rate"},
        {"an unknown scaling", {"--scaling", "blurry"}, "--scaling"},
        // Repeated options.
        {"two sequences", {"--trajectory", "1", "--trajectory", "2"}, "--trajectory"},
        {"two screens", {"--render", "title", "--render", "intro", "-o", "OUT"}, "--render"},
        {"two output files", {"--render", "title", "-o", "OUT", "-o", "OUT"}, "--output"},
        {"two rates", {"--rate", "5", "--rate", "5"}, "--rate"},
        {"full screen twice", {"--fullscreen", "--fullscreen"}, "--fullscreen"},
        // Options that do not go together.
        {"trajectory and render",
         {"--trajectory", "1", "--render", "title", "-o", "OUT"},
         "--render"},
        {"steps without trajectory", {"--steps", "5"}, "--steps"},
        {"output without render", {"-o", "OUT"}, "--output"},
        {"scale without render", {"--scale", "2"}, "--scale"},
        {"a window option with render",
         {"--render", "title", "-o", "OUT", "--rate", "5"},
         "--rate"},
        {"a window option with trajectory", {"--trajectory", "1", "--fullscreen"}, "--fullscreen"},
        {"an unknown option beside help", {"--help", "--bogus"}, "--bogus"},
        // Where the demonstration starts: a number 1 to 8, and never a screen before it.
        {"--start without its number", {"--start"}, "--start"},
        {"start 0", {"--start", "0"}, "--start"},
        {"start 9", {"--start", "9"}, "--start"},
        {"a word for the start", {"--start", "two"}, "--start"},
        {"a signed start", {"--start", "+3"}, "--start"},
        {"two starts", {"--start", "2", "--start", "3"}, "--start"},
        {"a start for the trajectory", {"--trajectory", "3", "--start", "3"}, "--start"},
        {"a page before the start", {"--render", "page3", "-o", "OUT", "--start", "5"}, "page3"},
        {"a run before the start", {"--render", "run4", "-o", "OUT", "--start", "5"}, "run4"},
        {"the title with a start", {"--render", "title", "-o", "OUT", "--start", "2"}, "title"},
        {"the introduction with a start",
         {"--render", "intro", "-o", "OUT", "--start", "1"},
         "intro"},
        // Outputs that cannot be written.
        {"a folder that does not exist",
         {"--render", "title", "-o", "DIR/missing/out.png"},
         "DIR/missing/out.png",
         1},
        {"a folder where the file should be",
         {"--render", "title", "-o", "DIR/taken"},
         "name a file in it, as --output DIR/taken/title.png",
         2},
        {"a file where a folder should be",
         {"--render", "title", "-o", "DIR/file.txt/out.png"},
         "DIR/file.txt/out.png",
         1},
        {"a folder without permission",
         {"--render", "intro", "-o", "DIR/locked/out.png"},
         "DIR/locked/out.png",
         1,
         "",
         true},
        {"a full device for the trajectory", {"--trajectory", "1"}, "", 1, ">/dev/full"},
        {"a full device for the help", {"--help"}, "", 1, ">/dev/full"},
        {"a full device for the version", {"--version"}, "", 1, ">/dev/full"},
    };

    const std::string other = asSomeoneElse();
    // A folder of this run's own; others may pass through it, for the case run as nobody.
    const threebody::testing_support::ScratchDir root("bad-input");
    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    const fs::path capture = root.path() / "stderr";
    fs::create_directories(capture);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherUser && other == "unavailable") {
            ADD_FAILURE() << "running as root, this case needs setpriv (package util-linux) to "
                             "run the program as someone else";
            continue;
        }
        const fs::path dir = freshFolder(root.path(), "case" + std::to_string(index++));
        const std::set<std::string> before = filesUnder(dir);

        const auto expand = [&](std::string s) {
            for (const auto& [from, to] :
                 {std::pair<std::string, std::string>{"OUT", (dir / "out.png").string()},
                  {"DIR", dir.string()}}) {
                for (std::size_t at = s.find(from); at != std::string::npos;
                     at = s.find(from, at + to.size()))
                    s.replace(at, from.size(), to);
            }
            return s;
        };
        std::ostringstream command;
        command << "cd " << shellQuoted(dir.string()) << " && " << (c.otherUser ? other : "")
                << THREEBODY_EXE;
        for (const std::string& a : c.args)
            command << ' ' << shellQuoted(expand(a));
        command << ' ' << c.redirect;
        const ProcessResult r = runCommand(command.str(), capture.string());

        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, "");
        const std::vector<std::string> said = linesOf(r.err);
        const std::size_t want = c.status == 2 ? 2 : 1;
        ASSERT_EQ(said.size(), want) << r.err;
        EXPECT_EQ(said[0].rfind("threebody: ", 0), 0u) << said[0];
        EXPECT_NE(said[0].find(expand(c.names)), std::string::npos)
            << "'" << said[0] << "' does not name " << expand(c.names);
        if (c.status == 2) {
            EXPECT_EQ(said[1], threebody::usageHint);
        }
        EXPECT_EQ(filesUnder(dir), before) << "a file was left behind";
    }
}

// A long recording ended by SIGINT (Ctrl+C), SIGTERM or SIGHUP (the terminal closed): the
// temporary goes, and the program ends by the same signal, so that a shell sees 130, 143 or
// 129. The signal is sent once the temporary is there, as a person would press Ctrl+C during
// the work.
TEST(BadInput, AnEndingSignalDuringARecordingLeavesNothingAndEndsByThatSignal) {
    const threebody::testing_support::ScratchDir scratch("end-signals");
    const fs::path root = scratch.path();
    // Ten million steps, more than a minute of work, each a fresh GIF frame's worth.
    const fs::path story = root / "long.toml";
    std::ofstream(story) << "[[sequence]]\nnarration = [\"A long run\"]\nmasses = [1, 1, 1]\n"
                            "positions = [[1, 0], [-0.5, 0.319388165], [-0.5, -0.319388165]]\n"
                            "velocities = [[0, -0.485766], [-1.1406995, 0.242883], "
                            "[1.1406995, 0.242883]]\nstep = 0.000002\nend = 19.999997\n";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const fs::path dir = root / std::to_string(signal);
        fs::create_directories(dir);
        const std::string out = (dir / "long.gif").string();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A shell run in the background would ignore SIGINT; the test wants it delivered.
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGHUP, SIG_DFL);
            execl(THREEBODY_EXE, THREEBODY_EXE, "--story", story.c_str(), "--record", "run1",
                  "--rate", "2000000", "-o", out.c_str(), "--quiet", static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool started = false;
        while (!started && std::chrono::steady_clock::now() < deadline) {
            started = !filesUnder(dir).empty();
            if (!started)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(started) << "no temporary appeared";
        ASSERT_EQ(kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signal);
        }
        EXPECT_EQ(filesUnder(dir), std::set<std::string>{}) << "left behind";
    }
}
