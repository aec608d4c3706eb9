#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "app/screen_names.h"
#include "command_words.h"
#include "interactive/playback.h"
#include "interactive/rate.h"
#include "presentation/catalogue.h"
#include "story/grouped_digits.h"
#include "story/story.h"

namespace threebody {

namespace {

constexpr long long noLimit = std::numeric_limits<long long>::max();

// CLI11 words some errors as several lines; the program reports one.
std::string firstLine(const std::string& s) {
    const auto end = s.find('\n');
    return end == std::string::npos ? s : s.substr(0, end);
}

// CLI11's line for a value left out ("--record: 1 required runN missing") or an option given
// twice ("--start: At Most 1 required but received 2"), said as the help says the option;
// any other line as it is.
std::string plainParseError(const CLI::App& app, const std::string& line) {
    const auto colon = line.find(": ");
    const CLI::Option* option =
        colon == std::string::npos ? nullptr : app.get_option_no_throw(line.substr(0, colon));
    if (option == nullptr)
        return line;
    const std::string name = line.substr(0, colon);
    const std::string what = line.substr(colon + 2);
    if (what.ends_with(" required " + option->get_type_name() + " missing"))
        return name + " needs a value: " + name + " " + option->get_type_name();
    const std::string twice = "At Most 1 required but received ";
    if (what.starts_with(twice))
        return name + " is given " + what.substr(twice.size()) + " times; give it once";
    return line;
}

// Plain decimal digits for a whole number 1..high, nothing before or after and no overflow.
std::optional<long long> wholeNumber(const std::string& text, long long high) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || v < 1 || v > high)
        return std::nullopt;
    return v;
}

// The one line for a number out of its range, as every option words it.
std::string notFromOneTo(const std::string& given, long long high) {
    return "'" + given + "' is not a whole number from 1 to " + groupedDigits(high);
}

// The one check for every number option. It leaves the number in its plain form, because
// CLI11's own conversion would read a leading 0 as octal or 0x as hexadecimal.
CLI::Validator wholeNumberFromOneTo(long long high) {
    return CLI::Validator(
        [high](std::string& text) -> std::string {
            const std::optional<long long> v = wholeNumber(text, high);
            if (v) {
                text = std::to_string(*v);
                return {};
            }
            return high == noLimit ? "'" + text + "' is not a positive whole number"
                                   : notFromOneTo(text, high);
        },
        "");
}

// The numbers that name a sequence are checked against the demonstration's own count once it
// is known, so that the range a message gives is the one loaded; here only their form. Nine
// digits fit an int, and no demonstration has that many sequences.
CLI::Validator sequenceNumber() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (text.size() > 9 || !wholeNumber(text, noLimit))
                return text == "0" ? std::string() : "'" + text + "' is not a whole number";
            text = std::to_string(*wholeNumber(text, noLimit));
            return {};
        },
        "");
}

std::string numberRangeError(long long n, int high) {
    return notFromOneTo(std::to_string(n), high);
}

// The screens of a demonstration of count sequences, for a message.
std::string screenList(int count, bool intro) {
    const std::string n = std::to_string(count);
    return std::string("title, ") + (intro ? "intro, " : "") + "page1..page" + n + ", run1..run" +
           n + " and credits";
}

// A file name's extension, in lower case, without its dot.
std::string extensionOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

const std::vector<std::pair<std::string, PictureFilter>> filterNames = {
    {"sharp", PictureFilter::sharp},
    {"integer", PictureFilter::integer},
    {"nearest", PictureFilter::nearest},
};

constexpr const char* footer =
    "Keys in the window: C clears the picture, hold C to animate, N goes to the next\n"
    "sequence, Ctrl-Break (Ctrl+Pause) exits, Alt+Enter toggles full screen.\n"
    "Pause or Alt+P pauses, Alt+Minus/Alt+Plus halve/double the pace (Alt+0 resets),\n"
    "Alt+S saves a picture, Alt+R starts/stops a recording: both go to the pictures\n"
    "folder (XDG_PICTURES_DIR in user-dirs.dirs, else the home folder). --render and\n"
    "--record write where -o says.\n"
    "Alt+H holds each run's end, Alt+Left/Alt+Right go back/forward, Alt+Up to the\n"
    "title, Alt+Period steps while paused, Alt+I tells the time, Alt+K lists keys.\n"
    "Alt+W says what the bodies do in the title (--describe), Alt+A plays their sound\n"
    "(--sound).\n"
    "\n"
    "Screens for --render: title, intro, page1..page8 (a narration page), run1..run8\n"
    "(the picture when that run has ended) and credits, or all of them into a folder;\n"
    "with --start N, page N onwards. Without --scale a picture is 640 x 350.\n"
    "\n"
    "Examples:\n"
    "  threebody --rate max --fullscreen\n"
    "  threebody --start 7\n"
    "  threebody --trajectory 4 --steps 100\n"
    "  threebody --render run1 -o run1.png --scale 2\n"
    "  threebody --render all -o pictures/ --scale 2\n"
    "  threebody --record run8 -o run8.gif --rate 20000\n"
    "  threebody --describe run5\n"
    "  threebody --record run5 -o run5.gif --captions run5.vtt\n"
    "  threebody --sound-track run5 -o run5.wav\n"
    "  threebody --story-template > mine.toml; threebody mine.toml";

// The help lists each option with its value's name only: the groups and the descriptions say
// what goes with what, which CLI11 would otherwise repeat as Needs and Excludes lists.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_option_opts(const CLI::Option* opt) const override {
        const std::string type = opt->get_type_name();
        return type.empty() ? std::string() : " " + type;
    }
    // A story file may be given without --story, anywhere among the options.
    std::string make_usage(const CLI::App*, std::string name) const override {
        return "Usage: " + name + " [OPTIONS] [STORY.toml]\n";
    }
    // CLI11 puts a blank line after each group and another before the next one's title: one
    // is enough.
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override {
        std::string text = CLI::Formatter::make_help(app, std::move(name), mode);
        for (std::size_t at; (at = text.find("\n\n\n")) != std::string::npos;)
            text.erase(at, 1);
        return text;
    }
};

// Every option once: its value, its check and how it goes with the others. The words that are
// no option's go into words.
void declareOptions(CLI::App& app, CommandLine& cl, std::vector<std::string>& words) {
    app.description(
        "The planar three-body problem, shown as a narrated demonstration in a "
        "window.");
    app.footer(footer);
    app.set_help_flag();  // a plain flag, so that --help beside an unknown option is an error
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->column_width(24);
    app.formatter(formatter);

    // Declared in the order the help lists them; the groups follow the three ways to run.
    app.add_flag("-h,--help")->description("Show this help and exit");
    app.add_flag("--version")->description("Show the version and exit");
    app.add_option_function<int>(
           "--start", [&cl](int n) { cl.demonstration.firstSequence = n; },
           "Begin at sequence N's page (1-8); also with --render")
        ->type_name("N")
        ->transform(sequenceNumber());
    CLI::Option* story =
        app.add_option("--story", cl.storyPath,
                       "Show a story file's sequences (TOML); with every mode")
            ->type_name("FILE")
            ->check(CLI::Validator(
                [](std::string& s) { return s.empty() ? "the file name is empty" : ""; }, ""));
    app.add_flag("--story-template", cl.storyTemplate,
                 "Print the built-in sequences as a story file")
        ->excludes(story);
    app.add_flag("-q,--quiet", cl.quiet, "No progress line for --render, --record or --trajectory");

    const std::vector<CLI::Option*> windowOnly = {
        app.add_option("--rate", cl.rate, "Steps a second, 1-10,000,000/max (2,000); also --record")
            ->type_name("N|max")
            ->transform(CLI::Validator(
                [](std::string& text) -> std::string {
                    const std::optional<long long> rate = parseStepsPerSecond(text);
                    if (!rate)
                        return notFromOneTo(text, highestStepsPerSecond) + " or 'max'";
                    text = std::to_string(*rate);
                    return {};
                },
                "")),
        app.add_option("--scaling", cl.filter, "sharp (default), integer or nearest")
            ->type_name("MODE")
            ->transform(
                (CLI::IsMember(filterNames) & CLI::Transformer(filterNames)).description("")),
        app.add_flag("--fullscreen", cl.fullscreen, "Start in full screen (Alt+Enter toggles)"),
        app.add_flag("--hold", cl.hold, "Hold each run's end until Pause (Alt+H toggles)"),
        app.add_flag("--presenter", cl.presenter, "Page Down/Up as Alt+Right/Left; holds run ends"),
        app.add_flag("--loop", cl.demonstration.loop,
                     "After the credits, a key or a minute starts again"),
    };
    for (CLI::Option* opt : windowOnly)
        opt->group("Window");

    CLI::Option* trajectory = app.add_option("--trajectory", cl.trajectorySequence,
                                             "Print sequence N (1-8) as CSV on standard output")
                                  ->type_name("N")
                                  ->transform(sequenceNumber())
                                  ->group("Trajectory");
    app.add_option_function<long long>(
           "--steps", [&cl](long long k) { cl.steps = k; },
           "Stop after K steps (K >= 1), not where the run ends")
        ->type_name("K")
        ->transform(wholeNumberFromOneTo(noLimit))
        ->needs(trajectory)
        ->group("Trajectory");

    CLI::Option* render = app.add_option("--render", cl.renderScreen,
                                         "Write a picture of SCREEN as a PNG file, no window")
                              ->type_name("SCREEN")
                              ->excludes(trajectory)
                              ->group("Picture");
    CLI::Option* record = app.add_option("--record", cl.recordName,
                                         "Write run N as an animated GIF, as the window shows it")
                              ->type_name("runN")
                              ->excludes(trajectory)
                              ->excludes(render)
                              ->group("Picture");
    CLI::Option* output =
        app.add_option("-o,--output", cl.outputPath,
                       "The PNG, GIF, folder (all), text or WAV file to write")
            ->type_name("FILE")
            ->check(CLI::Validator(
                [](std::string& s) { return s.empty() ? "the file name is empty" : ""; }, ""))
            ->group("Picture");
    render->needs(output);
    record->needs(output);
    app.add_option("--scale", cl.scale, "N*640 x N*480 at 4:3, --render 1-8, --record 1-4")
        ->type_name("N")
        ->transform(wholeNumberFromOneTo(8))
        ->group("Picture");
    app.add_option("--fps", cl.fps, "With --record: frames a second (1-50, default 25)")
        ->type_name("F")
        ->transform(wholeNumberFromOneTo(50))
        ->needs(record)
        ->group("Picture");

    app.get_option("--start")->excludes(trajectory);
    for (CLI::Option* opt : windowOnly)
        opt->excludes(trajectory)->excludes(render);
    // A recording is paced as the window is; the window's picture settings are not for it.
    for (CLI::Option* opt : windowOnly) {
        if (opt->get_name() != "--rate")
            opt->excludes(record);
    }
    app.get_option("--story-template")
        ->excludes(trajectory)
        ->excludes(render)
        ->excludes(record)
        ->excludes("--start");
    for (CLI::Option* opt : windowOnly)
        opt->excludes("--story-template");
    declareDescriptionOptions(app, cl);
    for (CLI::Option* opt : app.get_options())
        opt->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    // A story file may stand anywhere among the options, as in threebody lesson.toml --hold.
    app.add_option("FILE", words)->group("");
}

// A folder named where one file is to be written: the user's slip, said before any work, with
// a file in that folder to name instead. --render all alone writes a folder.
std::string folderForAFile(const CommandLine& cl) {
    std::string file;
    if (cl.mode == RunMode::render && cl.renderScreen != "all")
        file = cl.renderScreen + ".png";
    else if (cl.mode == RunMode::record)
        file = cl.recordName + ".gif";
    else if (cl.mode == RunMode::soundTrack)
        file = cl.soundTrackName + ".wav";
    else if (cl.mode == RunMode::describe)
        file = (cl.describeName.empty() ? "all" : cl.describeName) +
               (cl.captionsFormat ? ".vtt" : ".txt");
    struct Named {
        const char* option;
        std::string path;
        std::string file;  // the one to name in the folder
    };
    const Named named[] = {{"--output", file.empty() ? std::string() : cl.outputPath, file},
                           {"--captions", cl.captionsPath, cl.recordName + ".vtt"}};
    for (const auto& [option, path, name] : named) {
        std::error_code ignored;
        if (path.empty() || path == "-" || !std::filesystem::is_directory(path, ignored))
            continue;
        const std::string in = path.back() == '/' ? path : path + "/";
        return std::string(option) + ": '" + path + "' is a folder; name a file in it, as " +
               option + " " + in + name;
    }
    return {};
}

}  // namespace

std::string usageText() {
    CLI::App app{"", "threebody"};
    CommandLine cl;
    std::vector<std::string> words;
    declareOptions(app, cl, words);
    return app.help();
}

std::string parseCommandLine(int argc, const char* const* argv, CommandLine& cl) {
    cl = CommandLine{};
    CLI::App app{"", "threebody"};
    std::vector<std::string> words;
    declareOptions(app, cl, words);
    if (std::string e = singleDashLongOption(app, argc, argv); !e.empty())
        return e;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 checks values and requirements before it looks at words it does not know; a
        // misspelt option is the problem to name, not the requirement it then leaves unmet.
        const std::vector<std::string> unknown = app.remaining();
        return unknown.empty() ? plainParseError(app, firstLine(e.what()))
                               : unknownWords(app, unknown);
    }
    for (const std::string& word : words) {
        const bool alone = argc == 2;
        const std::string meant = word.empty() ? "" : closestOption(app, word);
        if (word.empty() || !namesStoryFile(word, alone, meant)) {
            return didYouMean("unexpected argument '" + word + "'", meant);
        }
        if (!cl.storyPath.empty()) {
            return "two story files, '" + cl.storyPath + "' and '" + word +
                   "'; a demonstration shows one";
        }
        if (cl.storyTemplate) {
            return "--story-template prints the built-in sequences; '" + word + "' is a story file";
        }
        cl.storyPath = word;
        // Alone, as a file manager or the desktop entry gives it: its errors are shown in the
        // window too.
        cl.storyOpenedAlone = alone;
    }
    if (app.count("--help") > 0) {
        cl.mode = RunMode::help;
    } else if (app.count("--version") > 0) {
        cl.mode = RunMode::version;
    } else if (cl.storyTemplate) {
        cl.mode = RunMode::storyTemplate;
    } else if (app.count("--trajectory") > 0) {
        cl.mode = RunMode::trajectory;
    } else if (app.count("--render") > 0) {
        cl.mode = RunMode::render;
    } else if (app.count("--record") > 0) {
        cl.mode = RunMode::record;
    } else if (app.count("--describe") > 0 && !cl.describeName.empty()) {
        cl.mode = RunMode::describe;
    } else if (app.count("--sound-track") > 0) {
        cl.mode = RunMode::soundTrack;
    } else {
        cl.mode = RunMode::window;
        cl.describeLive = app.count("--describe") > 0;
    }

    // What goes with what beyond one option needing or excluding another.
    const bool picture = cl.mode == RunMode::render || cl.mode == RunMode::record;
    const bool written = cl.mode == RunMode::describe || cl.mode == RunMode::soundTrack;
    if ((!picture && !written && app.count("--output") > 0) ||
        (!picture && app.count("--scale") > 0)) {
        return std::string(app.count("--output") > 0 ? "--output" : "--scale") +
               " requires --render or --record";
    }
    if (cl.mode == RunMode::record) {
        if (cl.scale > 4) {
            return "--scale: " + notFromOneTo(std::to_string(cl.scale), 4);
        }
        if (cl.scale == 0)
            cl.scale = 1;
        if (cl.rate == 0) {
            return "--rate: 'max' is for the window only; a recording takes 1 to " +
                   paceText(highestStepsPerSecond);
        }
        if (const std::string ext = extensionOf(cl.outputPath); ext == "png" || ext == "apng") {
            return "--record writes a GIF; '" + cl.outputPath + "' names a PNG file";
        }
    }
    if (std::string error = checkDescriptionOptions(app, cl); !error.empty())
        return error;
    if (cl.mode == RunMode::render && cl.renderScreen != "all") {
        if (const std::string ext = extensionOf(cl.outputPath); ext == "gif") {
            return "--render writes a PNG; '" + cl.outputPath + "' names a GIF file";
        }
    }
    if (std::string error = folderForAFile(cl); !error.empty())
        return error;
    // Without a story the sequences are known now; with one, main checks once it is read.
    return cl.storyPath.empty() ? checkAgainstCatalogue(cl, builtInCatalogue(), true)
                                : std::string();
}

std::string checkAgainstCatalogue(CommandLine& cl, const Catalogue& catalogue, bool intro) {
    const auto count = static_cast<int>(catalogue.sequences.size());
    // A plain number, -1 for no start: optimised code may read an unset optional's value in a
    // combined test, which valgrind reports as a jump on an uninitialised value.
    const int start = cl.demonstration.firstSequence.value_or(-1);
    if (start == 0 || start > count)
        return "--start: " + numberRangeError(start, count);
    const int first = start < 0 ? 0 : start;
    if (cl.mode == RunMode::trajectory &&
        (cl.trajectorySequence < 1 || cl.trajectorySequence > count))
        return "--trajectory: " + numberRangeError(cl.trajectorySequence, count);
    const std::string n = std::to_string(count);
    if (cl.mode == RunMode::describe || cl.mode == RunMode::soundTrack)
        return checkDescriptionRuns(cl, count);
    if (cl.mode == RunMode::record) {
        const std::optional<ScreenName> screen = findScreen(cl.recordName, count);
        if (!screen || screen->kind != ScreenName::Kind::run)
            return "--record: '" + cl.recordName + "' is not a run; the runs are run1..run" + n;
        cl.recordRun = screen->sequence;
        if (cl.recordRun < first)
            return "--record " + cl.recordName + " is not shown with --start " +
                   std::to_string(first) + " (only run" + std::to_string(first) + "..run" + n + ")";
        return {};
    }
    if (cl.mode != RunMode::render || cl.renderScreen == "all")
        return {};
    const std::optional<ScreenName> screen = findScreen(cl.renderScreen, count);
    if (!screen)
        return "--render: '" + cl.renderScreen + "' is not a screen; the screens are " +
               screenList(count, intro);
    if (screen->kind == ScreenName::Kind::introduction && !intro)
        return "--render intro: this story has no introduction page";
    // A demonstration started at sequence N never shows what comes before N.
    if (first != 0 && !shownFromSequence(*screen, first)) {
        const std::string f = std::to_string(first);
        return "--render " + cl.renderScreen + " is not shown with --start " + f + " (only page" +
               f + "..page" + n + ", run" + f + "..run" + n + " and credits)";
    }
    return {};
}

}  // namespace threebody
