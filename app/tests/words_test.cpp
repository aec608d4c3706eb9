// The program's words for a person's slips, on the command line and in a story file: each is
// one row, with the exact lines the program prints and its status. The lines are the ones a
// teacher was found to need, written here by hand.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace fs = std::filesystem;
using namespace threebody::testing_support;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Where a stream of the program goes: a pipe the test reads, a terminal of its own (a
// pseudo-terminal) that the test reads, or /dev/null.
enum class Onto { pipe, terminal, nothing };

// The two ends of a stream: the one the test reads (-1 for nothing) and the program's.
bool openStream(Onto onto, int& read, int& write) {
    if (onto == Onto::terminal)
        return openpty(&read, &write, nullptr, nullptr, nullptr) == 0;
    if (onto == Onto::nothing) {
        read = -1;
        write = open("/dev/null", O_WRONLY);
        return write >= 0;
    }
    int p[2];
    if (pipe(p) != 0)
        return false;
    read = p[0];
    write = p[1];
    return true;
}

// Runs the program in dir with args and its input empty, and collects what it printed.
Outcome runProgram(const fs::path& dir, const std::vector<std::string>& args, Onto out,
                   Onto err = Onto::pipe) {
    Outcome run;
    int outRead = -1, outWrite = -1, errRead = -1, errWrite = -1;
    if (!openStream(out, outRead, outWrite) || !openStream(err, errRead, errWrite))
        return run;
    const pid_t child = fork();
    if (child == 0) {
        const int none = open("/dev/null", O_RDONLY);
        dup2(none, STDIN_FILENO);
        dup2(outWrite, STDOUT_FILENO);
        dup2(errWrite, STDERR_FILENO);
        for (int fd : {none, outRead, outWrite, errRead, errWrite})
            if (fd > STDERR_FILENO)
                close(fd);
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(THREEBODY_EXE)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(THREEBODY_EXE, argv.data());
        _exit(127);
    }
    close(outWrite);
    close(errWrite);
    // Both read as they come, so that neither pipe fills while the other is read.
    pollfd fds[2] = {{outRead, POLLIN, 0}, {errRead, POLLIN, 0}};
    std::string* into[2] = {&run.out, &run.err};
    int open = (outRead >= 0 ? 1 : 0) + (errRead >= 0 ? 1 : 0);
    while (open > 0) {
        if (poll(fds, 2, 120'000) <= 0)
            break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[k]->append(buffer, static_cast<std::size_t>(n));
            } else {
                // End of a pipe, or EIO once a terminal's last writer has gone.
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
    int raw = 0;
    waitpid(child, &raw, 0);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

const std::string threeBodies =
    "masses = [1, 1, 1]\npositions = [[0, 0], [1, 0], [0, 1]]\n"
    "velocities = [[0, 0], [0, 0], [0, 0]]\n";
const std::string lesson =
    "[[sequence]]\nnarration = [\"A line\"]\n" + threeBodies + "step = 0.001\nend = 1\n";
// The lesson with one line changed (line 2 is the narration, 6 the step, 7 the end).
std::string lessonWith(int line, const std::string& text) {
    std::vector<std::string> lines = linesOf(lesson);
    lines[static_cast<std::size_t>(line - 1)] = text;
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

const std::string usage = "Try 'threebody --help' for usage.\n";
const std::string storyHint = "See 'threebody --story-template' for a file to start from.\n";

struct Row {
    const char* what;
    std::vector<std::string> args;
    std::string err;  // all of stderr
    int status = 2;
    Onto out = Onto::pipe;
    std::string outStarts = "";  // what stdout begins with, when anything
};

TEST(Words, EverySlipGetsTheLineThatMendsIt) {
    const fs::path dir = freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "words", "slips");
    const std::pair<const char*, std::string> files[] = {
        {"lesson.toml", lesson},
        {"open.toml", lessonWith(2, "narration = [\"A line]")},
        {"curly.toml", lessonWith(2, "narration = [\u201cA line\u201d]")},
        {"comma.toml", lessonWith(6, "step = 0,0005")},
        {"unit.toml", lessonWith(7, "end = 4 seconds")},
    };
    for (const auto& [name, text] : files)
        std::ofstream(dir / name) << text;
    // Row 0 of sequence 1 of the lesson: step, t, then x1 x2 x3 y1 y2 y3 and the velocities.
    const std::string lessonRow0 =
        "step,t,x1,x2,x3,y1,y2,y3,vx1,vx2,vx3,vy1,vy2,vy3\n"
        "0,0,0,1,0,0,0,1,0,0,0,0,0,0\n";
    const Row rows[] = {
        // Story files.
        {"a string not closed",
         {"--story", "open.toml", "--trajectory", "1"},
         "open.toml:2:14: a string is not closed: a closing \" is missing\n" + storyHint},
        {"curly quotes",
         {"--story", "curly.toml", "--trajectory", "1"},
         "curly.toml:2:14: use straight quotes \" \": an editor's curly quotes are not TOML "
         "quotes\n" +
             storyHint},
        {"a decimal comma",
         {"--story", "comma.toml", "--trajectory", "1"},
         "comma.toml:6:8: write a decimal point: 0.0005\n" + storyHint},
        {"a unit",
         {"--story", "unit.toml", "--trajectory", "1"},
         "unit.toml:7:9: a number has no unit\n" + storyHint},
        // A story file anywhere among the options.
        {"a story after the options",
         {"--trajectory", "1", "--steps", "1", "lesson.toml"},
         "",
         0,
         Onto::pipe,
         lessonRow0},
        {"a story before the options",
         {"lesson.toml", "--trajectory", "1", "--steps", "1"},
         "",
         0,
         Onto::pipe,
         lessonRow0},
        {"a story among the options",
         {"open.toml", "--hold"},
         "open.toml:2:14: a string is not closed: a closing \" is missing\n" + storyHint},
        {"two stories",
         {"lesson.toml", "--story", "open.toml"},
         "threebody: two story files, 'open.toml' and 'lesson.toml'; a demonstration shows "
         "one\n" +
             usage},
        {"a word that is no file",
         {"stray", "--hold"},
         "threebody: unexpected argument 'stray'\n" + usage},
        // Words that were meant as options.
        {"help without dashes",
         {"help"},
         "threebody: unexpected argument 'help'; did you mean '--help'?\n" + usage},
        {"help with one dash",
         {"-help"},
         "threebody: unknown option '-help'; did you mean '--help'?\n" + usage},
        {"hold with one dash, which CLI11 reads as -h -o ld",
         {"-hold"},
         "threebody: unknown option '-hold'; did you mean '--hold'?\n" + usage},
        {"the start of one option",
         {"--ful"},
         "threebody: unknown option '--ful'; did you mean '--fullscreen'?\n" + usage},
        {"two edits from an option",
         {"--storytemplat"},
         "threebody: unknown option '--storytemplat'; did you mean '--story-template'?\n" + usage},
        {"three edits from an option",
         {"--storytmplat"},
         "threebody: unknown option '--storytmplat'\n" + usage},
        {"three edits from an option, written without dashes",
         {"fulscrn", "--hold"},
         "threebody: unexpected argument 'fulscrn'\n" + usage},
        // A picture onto a terminal, and to a pipe.
        {"a picture onto the terminal",
         {"--render", "title", "-o", "-"},
         "threebody: -o - would write a PNG picture's bytes onto the terminal\n"
         "Redirect it to a file or a pipe: threebody --render title -o - > title.png\n",
         2,
         Onto::terminal},
        {"a recording onto the terminal",
         {"--record", "run1", "-o", "-"},
         "threebody: -o - would write a GIF picture's bytes onto the terminal\n"
         "Redirect it to a file or a pipe: threebody --record run1 -o - > run1.gif\n",
         2,
         Onto::terminal},
        {"a picture into a pipe",
         {"--render", "title", "-o", "-"},
         "",
         0,
         Onto::pipe,
         "\x89PNG\r\n"},
        // Counts with their thousands grouped.
        {"the rate's bounds",
         {"--rate", "0"},
         "threebody: --rate: '0' is not a whole number from 1 to 10,000,000 or 'max'\n" + usage},
        {"a recording's rate",
         {"--record", "run1", "-o", "x.gif", "--rate", "max"},
         "threebody: --rate: 'max' is for the window only; a recording takes 1 to 10,000,000 "
         "steps a second\n" +
             usage},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome run = runProgram(dir, row.args, row.out);
        EXPECT_EQ(run.err, row.err);
        EXPECT_EQ(run.status, row.status);
        if (row.out == Onto::terminal) {
            EXPECT_EQ(run.out, "") << "nothing reached the terminal";
        } else if (!row.outStarts.empty()) {
            EXPECT_EQ(run.out.substr(0, row.outStarts.size()), row.outStarts);
        }
    }
}

}  // namespace

// The progress line of work that takes seconds reaches a terminal on stderr, and never a log
// or a pipe, which it would fill with redrawn bars.
TEST(Words, TheProgressLineIsForATerminalOnly) {
    const fs::path dir = freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "words", "progress");
    // Two million steps, printed as rows: a few seconds' work, longer than the second after
    // which the line is first drawn.
    std::ofstream(dir / "long.toml")
        << "[[sequence]]\nnarration = [\"A line\"]\n" + threeBodies + "step = 0.000001\nend = 2\n";
    const std::vector<std::string> args = {"long.toml", "--trajectory", "1"};
    const Outcome terminal = runProgram(dir, args, Onto::nothing, Onto::terminal);
    EXPECT_EQ(terminal.status, 0);
    EXPECT_NE(terminal.err.find("sequence 1 ["), std::string::npos) << terminal.err;
    EXPECT_NE(terminal.err.find(" so far"), std::string::npos) << terminal.err;
    const Outcome piped = runProgram(dir, args, Onto::nothing, Onto::pipe);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
}
