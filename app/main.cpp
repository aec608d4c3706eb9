#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/describe.h"
#include "app/end_signals.h"
#include "app/long_runs.h"
#include "app/progress.h"
#include "app/render.h"
#include "app/trajectory.h"
#include "story/story_catalogue.h"

#ifdef THREEBODY_WINDOW
#include "driver/demonstration.h"
#include "sdl/sdl_host.h"
#endif

using namespace threebody;

namespace {

// What was printed must have arrived: a full disk or a closed pipe is a failure, said so. The
// caller clears errno before printing, so that a reason given is this failure's own.
int stdoutStatus(const char* what) {
    std::cout.flush();
    if (std::cout)
        return 0;
    std::cerr << "threebody: cannot write " << what << " to standard output"
              << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
    return 1;
}

}  // namespace

#ifdef THREEBODY_WINDOW
namespace {

WindowOptions windowOptions(const CommandLine& cl) {
    WindowOptions options;
    options.stepsPerSecond = cl.rate;
    options.fullscreen = cl.fullscreen;
    options.filter = cl.filter;
    options.hold = cl.hold;
    options.loop = cl.demonstration.loop;
    options.describe = cl.describeLive;
    options.sound = cl.sound;
    return options;
}

// A story file opened alone, as from a file manager, whose error would be lost on a stderr
// nobody sees: the window shows it in its title until a key is pressed.
int showStoryErrorInWindow(const CommandLine& cl, const std::string& error) {
    WindowOptions options = windowOptions(cl);
    options.openingNews = error;
    options.openingNewsStays = true;
    const int status = runInWindow(options, [](DisplayServices& ds) {
        enterGraphicsMode(ds);
        waitForAnyKey(ds);
        return 2;
    });
    // No window to show it in: the line on stderr is all there is.
    return status == 1 ? 2 : status;
}

}  // namespace
#endif

int main(int argc, char** argv) {
    CommandLine cl;
    if (const std::string error = parseCommandLine(argc, argv, cl); !error.empty()) {
        std::cerr << "threebody: " << error << '\n' << usageHint << '\n';
        return 2;
    }
    // A picture's bytes would garble the terminal; a pipe or a file takes them.
    if (const std::string e = terminalOutputError(cl, isatty(STDOUT_FILENO) == 1); !e.empty()) {
        std::cerr << "threebody: " << e << '\n' << terminalOutputHint(cl) << '\n';
        return 2;
    }

    // A story replaces the built-in sequences in every mode; it is read whole, and checked,
    // before anything runs. Its errors already name the file, line and column.
    std::unique_ptr<StoryCatalogue> story;
    if (!cl.storyPath.empty()) {
        Story read;
        if (const std::string error = readStoryFile(cl.storyPath, read); !error.empty()) {
            std::cerr << error << '\n' << storyHint << '\n';
#ifdef THREEBODY_WINDOW
            // A word that names no file is a mistyped command, not a file opened from a
            // desktop; without a desktop the line above is all there is.
            const bool desktop =
                std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
            if (cl.storyOpenedAlone && desktop && access(cl.storyPath.c_str(), F_OK) == 0)
                return showStoryErrorInWindow(cl, error);
#endif
            return 2;
        }
        story = std::make_unique<StoryCatalogue>(std::move(read));
        cl.demonstration.catalogue = story->catalogue();
        if (const std::string e = checkAgainstCatalogue(cl, cl.demonstration.catalogue,
                                                        cl.demonstration.catalogue.hasIntroduction);
            !e.empty()) {
            std::cerr << "threebody: " << e << '\n' << usageHint << '\n';
            return 2;
        }
    }

    switch (cl.mode) {
        case RunMode::help:
            errno = 0;
            std::cout << usageText();
            return stdoutStatus("the usage");
        case RunMode::version:
            errno = 0;
            std::cout << "threebody " << THREEBODY_VERSION << '\n';
            return stdoutStatus("the version");
        case RunMode::trajectory: {
            errno = 0;
            Progress progress(!cl.quiet && progressWanted(true));
            writeTrajectory(cl.demonstration.catalogue, cl.trajectorySequence, cl.steps, std::cout,
                            &progress, cl.conserved);
            progress.finish();
            return stdoutStatus("the trajectory");
        }
        case RunMode::storyTemplate:
            errno = 0;
            std::cout << writeStory(storyOfCatalogue(builtInCatalogue()));
            return stdoutStatus("the story");
        case RunMode::render: {
            cleanUpOnEndSignals();
            Progress progress(!cl.quiet && progressWanted(cl.outputPath == "-"));
            const std::string error =
                renderScreen(cl.renderScreen, cl.outputPath, cl.scale, cl.demonstration, &progress);
            if (error.empty())
                return 0;
            std::cerr << "threebody: " << error << '\n';
            return 1;
        }
        case RunMode::record: {
            cleanUpOnEndSignals();
            Progress progress(!cl.quiet && progressWanted(cl.outputPath == "-"));
            const std::string error =
                recordRun({cl.recordRun, cl.outputPath, cl.scale, cl.rate, cl.fps},
                          cl.demonstration, &progress, cl.captionsPath);
            if (error.empty())
                return 0;
            std::cerr << "threebody: " << error << '\n';
            return 1;
        }
        case RunMode::describe:
        case RunMode::soundTrack: {
            cleanUpOnEndSignals();
            Progress progress(!cl.quiet && progressWanted(cl.outputPath == "-"));
            const DescriptionRequest request{
                cl.describeRun, cl.outputPath,
                cl.captionsFormat ? DescriptionFormat::vtt : DescriptionFormat::text, cl.rate, 25};
            const std::string error = cl.mode == RunMode::describe
                                          ? describeRuns(request, cl.demonstration, &progress)
                                          : writeSoundTrack(cl.soundTrackRun, cl.outputPath,
                                                            cl.rate, cl.demonstration, &progress);
            if (error.empty())
                return 0;
            std::cerr << "threebody: " << error << '\n';
            return 1;
        }
        case RunMode::window:
#ifdef THREEBODY_WINDOW
        {
            WindowOptions options = windowOptions(cl);
            // A story's runs may be long: said as the window opens and again as such a run
            // begins, in the title and, as the window opens, on stderr.
            const std::vector<std::string> longRuns =
                story != nullptr ? longRunNews(cl.demonstration.catalogue, cl.rate)
                                 : std::vector<std::string>{};
            options.openingNews = allLongRuns(longRuns);
            if (!options.openingNews.empty())
                std::cerr << "threebody: " << options.openingNews << '\n';
            for (const std::string& news : longRuns)
                options.runStartNews.push_back(
                    news.empty() ? news : news + " (Alt+Plus doubles the pace)");
            return runInWindow(options, [&cl](DisplayServices& ds) {
                return runDemonstration(ds, cl.demonstration);
            });
        }
#else
            break;
#endif
    }
    std::cerr << "threebody: this mode is not available in this build\n";
    return 1;
}
