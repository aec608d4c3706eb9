// The entry point of the web page: the demonstration on the browser host, with the sequences
// of a story that the page hands over (story.js) when one is chosen, dropped or named in the
// address.

#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "display/display.h"
#include "driver/demonstration.h"
#include "interactive/playback.h"
#include "story/story.h"
#include "story/story_catalogue.h"
#include "web/web_host.h"

using namespace threebody;

// The page's side of stories, in library.js.
extern "C" {
int webStoryHello();
int webStoryFetching();
int webStoryNameBytes();
double webStorySize();
void webStoryTake(char* name, int nameSize, char* text, int textSize);
void webStoryResult(const char* message, int length, int loaded);
void webWake();
void webReportStart();
}

namespace {

// Set by the page between the program's turns; the story itself is read at the next poll or
// wait, where the program may end.
bool storyOffered = false;
// Set by the page's "Start again" button: the demonstration ends at the next poll or wait, or
// has ended, and starts again from the title.
bool restartAsked = false;

// How long the first title waits for a story named in the address.
constexpr int addressStoryWait_ms = 5000;
constexpr int addressStoryPoll_ms = 20;

// The story the page offers, read as the command line reads a file: the same limit and the
// same one-line message for a fault, shown in the page's status line.
// start: the page's ?start= for the story that the page is first shown with, else empty.
std::unique_ptr<StoryCatalogue> readOfferedStory(const std::string& start) {
    storyOffered = false;
    const int nameBytes = webStoryNameBytes();
    const double size = webStorySize();
    if (nameBytes < 0 || size < 0)
        return nullptr;
    std::string name(static_cast<std::size_t>(nameBytes) + 1, '\0');
    std::string message;
    std::unique_ptr<StoryCatalogue> read;
    if (size > static_cast<double>(storyFileMaxBytes)) {
        webStoryTake(name.data(), static_cast<int>(name.size()), nullptr, 0);
        name.resize(static_cast<std::size_t>(nameBytes));
        message = storyTooLarge(name);
    } else {
        std::string text(static_cast<std::size_t>(size), '\0');
        webStoryTake(name.data(), static_cast<int>(name.size()), text.data(),
                     static_cast<int>(text.size()));
        name.resize(static_cast<std::size_t>(nameBytes));
        Story story;
        if ((message = parseStory(text, name, story)).empty()) {
            read = std::make_unique<StoryCatalogue>(std::move(story));
            const std::size_t count = read->story().sequences.size();
            const std::optional<int> first =
                start.empty() ? std::nullopt : parseFirstSequence(start, static_cast<int>(count));
            message = name + ": " + std::to_string(count) +
                      (count == 1 ? " sequence" : " sequences") +
                      (first ? ", shown from sequence " + std::to_string(*first)
                             : std::string(", shown from the title"));
        }
    }
    webStoryResult(message.data(), static_cast<int>(message.size()), read ? 1 : 0);
    return read;
}

}  // namespace

// The page has a story for the program to read (story.js calls this).
extern "C" EMSCRIPTEN_KEEPALIVE void threebodyOfferStory() {
    storyOffered = true;
    webWake();
}

extern "C" EMSCRIPTEN_KEEPALIVE void threebodyRestart() {
    restartAsked = true;
    webWake();
}

int main() {
    // The page's address: its rate, whether run ends are held, the loop. A bad value is said
    // once the controls are there to say it.
    WebSettings settings;
    std::string addressError;
    if (const std::string rate = webRateParameter(); !rate.empty()) {
        const RateParameter parsed = parseRateParameter(rate);
        if (!parsed.valid) {
            addressError = "rate \"" + rate +
                           "\" is not a number of steps per second or \"max\"; keeping " +
                           paceText(defaultStepsPerSecond);
            std::fprintf(stderr, "threebody: %s\n", addressError.c_str());
        }
        settings.controls.stepsPerSecond = parsed.stepsPerSecond;
    }
    // ?hold=1 holds each run's end, ?hold=0 (or nothing) does not; anything else is said.
    const std::string hold = webHoldParameter();
    settings.controls.hold = hold == "1";
    if (!hold.empty() && hold != "1" && hold != "0") {
        const std::string holdError = "hold \"" + hold + "\" is not 1 or 0; run ends are not held";
        std::fprintf(stderr, "threebody: %s\n", holdError.c_str());
        addressError = addressError.empty() ? holdError : addressError + "; " + holdError;
    }
    settings.controls.presenter = webPresenterParameter();
    settings.controls.describe = webDescribeParameter();
    settings.controls.sound = webSoundParameter();
    settings.loop = webLoopParameter();
    WebHost host(settings);
    // The page shows the program as running from here, so that what is said next stands.
    webReportStart();
    if (!addressError.empty())
        host.controls.error(addressError, webNow());

    // A story offered while the demonstration runs ends it at the next poll or wait, as the
    // program's own end does, and the loop below starts it again with the story's sequences.
    // A story with a fault ends nothing.
    std::unique_ptr<StoryCatalogue> next;
    host.betweenTurns = [&next](DisplayServices& ds) {
        if (restartAsked)
            endProgram(ds);
        if (!storyOffered)
            return;
        next = readOfferedStory({});
        if (next)
            endProgram(ds);
    };

    // A story named in the address is shown from the first title, if it comes in time; one
    // that comes later starts the demonstration again, as any story does.
    if (webStoryHello() != 0)
        storyOffered = true;
    for (int waited_ms = 0; webStoryFetching() != 0 && waited_ms < addressStoryWait_ms;
         waited_ms += addressStoryPoll_ms)
        emscripten_sleep(addressStoryPoll_ms);
    if (storyOffered)
        next = readOfferedStory(webStartParameter());

    // The layer is large (the surface alone is 224,000 bytes); it lives on the heap, once.
    auto ds = std::make_unique<DisplayServices>(host);
    // Held until the run that shows it has ended.
    std::unique_ptr<StoryCatalogue> shown;
    DemonstrationOptions options;
    options.loop = settings.loop;
    int status = 0;
    for (bool first = true;; first = false) {
        restartAsked = false;
        // A start again after the break: its closing prompt was the last run's.
        host.closing = false;
        if (next) {
            shown = std::move(next);
            options.catalogue = shown->catalogue();
        }
        // ?start=N holds for the first run, counted in the sequences it shows.
        options.firstSequence.reset();
        if (const std::string start = webStartParameter(); first && !start.empty()) {
            const int last = static_cast<int>(options.catalogue.sequences.size());
            options.firstSequence = parseFirstSequence(start, last);
            if (!options.firstSequence) {
                const std::string news = "start \"" + start + "\" is not a sequence from 1 to " +
                                         std::to_string(last) + "; starting from the title";
                std::fprintf(stderr, "threebody: %s\n", news.c_str());
                host.controls.error(news, webNow());
            }
        }
        if (!first) {
            host.controls.startedAgain();
            webReportStart();
        }
        attachWebKeyboard(host, *ds);
        status = runDemonstration(*ds, options);
        detachWebKeyboard();
        if (next) {
            resetDisplay(*ds);
            continue;
        }
        if (!restartAsked) {
            // The end: the canvas keeps its picture until the page asks for the start again
            // or offers a story, which starts it with the story's sequences.
            announceWebEnd(host, status);
            while (!restartAsked && !next) {
                restUntilWoken();
                if (storyOffered)
                    next = readOfferedStory({});
            }
        }
        resetDisplay(*ds);
    }
}
