#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "app/command_line.h"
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
    return options;
}

}  // namespace
#endif

int main(int argc, char** argv) {
    ParseResult parsed = parseCommandLine(argc, argv);
    if (!parsed.ok) {
        std::cerr << "threebody: " << parsed.error << '\n' << usageHint << '\n';
        return 2;
    }
    CommandLine& cl = parsed.commandLine;

    // A story replaces the built-in sequences in every mode; it is read whole, and checked,
    // before anything runs. Its errors already name the file, line and column.
    std::unique_ptr<StoryCatalogue> story;
    if (!cl.storyPath.empty()) {
        Story read;
        std::string error;
        if (!readStoryFile(cl.storyPath, read, error)) {
            std::cerr << error << '\n' << usageHint << '\n';
            return 2;
        }
        story = std::make_unique<StoryCatalogue>(std::move(read));
        cl.demonstration.catalogue = story->catalogue();
        if (const std::string e = checkAgainstCatalogue(cl, cl.demonstration.catalogue);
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
        case RunMode::trajectory:
            errno = 0;
            writeTrajectory(cl.demonstration.catalogue, cl.trajectorySequence, cl.steps, std::cout);
            return stdoutStatus("the trajectory");
        case RunMode::storyTemplate:
            errno = 0;
            std::cout << writeStory(storyOfCatalogue(builtInCatalogue()));
            return stdoutStatus("the story");
        case RunMode::render: {
            const std::string error =
                renderScreen(cl.renderScreen, cl.outputPath, cl.scale, cl.demonstration);
            if (error.empty())
                return 0;
            std::cerr << "threebody: " << error << '\n';
            return 1;
        }
        case RunMode::record: {
            const std::string error = recordRun(
                {cl.recordRun, cl.outputPath, cl.scale, cl.rate, cl.fps}, cl.demonstration);
            if (error.empty())
                return 0;
            std::cerr << "threebody: " << error << '\n';
            return 1;
        }
        case RunMode::window:
#ifdef THREEBODY_WINDOW
            return runInWindow(windowOptions(cl), [&cl](DisplayServices& ds) {
                return runDemonstration(ds, cl.demonstration);
            });
#else
            break;
#endif
    }
    std::cerr << "threebody: this mode is not available in this build\n";
    return 1;
}
