#pragma once

#include <optional>
#include <string>

#include "driver/demonstration.h"
#include "interactive/fit.h"

namespace CLI {
class App;
}  // namespace CLI

namespace threebody {

enum class RunMode {
    window,
    trajectory,
    render,
    record,
    describe,
    soundTrack,
    storyTemplate,
    help,
    version
};

struct CommandLine {
    RunMode mode = RunMode::window;
    // --trajectory N [--steps K]
    int trajectorySequence = 0;
    std::optional<long long> steps;
    // --render SCREEN -o FILE [--scale N]; SCREEN is one of screenNames.
    std::string renderScreen;
    std::string outputPath;
    int scale = 0;  // 0: the stored 640 x 350 pixels; N: N*640 x N*480, the 4:3 look
    // --start N, for the window and --render; the catalogue is the built-in one unless main
    // puts a story's there.
    DemonstrationOptions demonstration;
    // --story FILE; --story-template.
    std::string storyPath;
    bool storyTemplate = false;
    // The story file was the only argument: its errors are shown in the window too.
    bool storyOpenedAlone = false;
    // --record runN -o FILE.gif [--scale S] [--rate R] [--fps F]: the run, the frames a
    // second; the file, the scale (1 by default) and the steps a second come from the fields
    // --render and the window use.
    std::string recordName;  // as given; recordRun is its number once checked
    int recordRun = 0;
    int fps = 25;
    // --quiet: no progress line for --record, --render and --trajectory.
    bool quiet = false;
    // The window: steps per second (0 = unpaced), filter, full screen.
    long long rate = 2000;
    PictureFilter filter = PictureFilter::sharp;
    bool fullscreen = false;
    // --hold; --loop is the demonstration's own, in its options.
    bool hold = false;
    // The runs in words, captions and sound: --describe runN|all [--format text|vtt] [-o
    // FILE], --record's --captions FILE.vtt, --sound-track runN -o FILE.wav, and
    // --trajectory's --conserved. The names as given; the run numbers once checked (0: all).
    std::string describeName;
    int describeRun = 0;
    bool captionsFormat = false;  // --format vtt
    std::string captionsPath;
    std::string soundTrackName;
    int soundTrackRun = 0;
    bool conserved = false;
    // In the window: --describe with no run says the events as news from the start; --sound
    // plays the runs' sound from the start.
    bool describeLive = false;
    bool sound = false;
};

// A failure here, as in every layer of the program, is the one line that names it, returned;
// the empty text means that it worked.

// Reads the command line into out: the empty text, or one line naming the problem (out is
// then not to be used).
std::string parseCommandLine(int argc, const char* const* argv, CommandLine& out);

// The checks that need the demonstration's sequences: the numbers given for --start and
// --trajectory, the run for --record (whose number it sets) and the screen for --render must
// be among them, and intro only when there is an introduction page. Empty, or one line naming
// the problem and what there is.
std::string checkAgainstCatalogue(CommandLine& cl, const Catalogue& catalogue, bool intro);

// The options of the runs in words, captions and sound, declared beside the others
// (describe_options.cpp); the checks that need the parsed line, and those that need the
// demonstration's runs. Empty, or one line naming the problem.
void declareDescriptionOptions(CLI::App& app, CommandLine& cl);
std::string checkDescriptionOptions(const CLI::App& app, CommandLine& cl);
std::string checkDescriptionRuns(CommandLine& cl, int count);

// A picture for standard output (-o -) when that is a terminal: the one line that refuses it,
// or empty; and the hint to print after it.
std::string terminalOutputError(const CommandLine& cl, bool standardOutputIsTerminal);
std::string terminalOutputHint(const CommandLine& cl);

// The help, made from the same declarations that parse the command line.
std::string usageText();
// The hint printed on stderr after a usage error.
inline constexpr const char* usageHint = "Try 'threebody --help' for usage.";
// The hint after an error in a story file.
inline constexpr const char* storyHint =
    "See 'threebody --story-template' for a file to start from.";

}  // namespace threebody
