// The options of the runs in words, captions and sound, apart from the rest of the command
// line so that each part reads on its own.

#include <CLI/CLI.hpp>
#include <string>

#include "app/command_line.h"
#include "app/screen_names.h"
#include "interactive/playback.h"
#include "interactive/rate.h"

namespace threebody {

namespace {

// Matches exactly, so case counts: "a.GIF" does not end with ".gif". The length test must come
// first: for the name "a" and the ending ".gif", 1 - 4 would wrap around and compare would throw.
bool endsWith(const std::string& s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// get_option throws for a name not yet declared, so --trajectory, --render, --record,
// --story-template and --start must be in app before this call. The options write into cl by
// reference as the line is parsed, so cl must outlive the parsing.
void declareDescriptionOptions(CLI::App& app, CommandLine& cl) {
    CLI::Option* trajectory = app.get_option("--trajectory");
    CLI::Option* render = app.get_option("--render");
    CLI::Option* record = app.get_option("--record");
    // The word after --describe may be missing. CLI11 makes excludes mutual, so declaring it on
    // one side of a pair is enough.
    CLI::Option* describe =
        app.add_option("--describe", cl.describeName,
                       "Print run N's events or all; alone, the window says them")
            ->type_name("[runN|all]")
            ->expected(0, 1)
            ->excludes(trajectory)
            ->excludes(render)
            ->excludes(record)
            ->group("Description");
    // A function rather than a plain binding, since the word ends up in a bool: "vtt" gives true,
    // "text" gives false. The check has refused other words before the function is called.
    app.add_option_function<std::string>(
           "--format", [&cl](const std::string& format) { cl.captionsFormat = format == "vtt"; },
           "With --describe: text (default) or vtt, WebVTT captions")
        ->type_name("text|vtt")
        ->check(CLI::IsMember({"text", "vtt"}).description(""))
        ->needs(describe)
        ->group("Description");
    // An empty name is refused here because an empty captionsPath means further on that no
    // captions were asked for.
    app.add_option("--captions", cl.captionsPath,
                   "With --record: the events as WebVTT captions too")
        ->type_name("FILE")
        ->check(CLI::Validator(
            [](std::string& s) { return s.empty() ? "the file name is empty" : ""; }, ""))
        ->needs(record)
        ->group("Description");
    app.add_option("--sound-track", cl.soundTrackName,
                   "Write run N's sound as a WAV file (-o FILE.wav)")
        ->type_name("runN")
        ->excludes(trajectory)
        ->excludes(render)
        ->excludes(record)
        ->excludes(describe)
        ->group("Description");
    // --describe is not excluded, as --describe alone opens the window, where sound can play. The
    // mode test in checkDescriptionOptions refuses --sound beside a named run.
    app.add_flag("--sound", cl.sound, "In the window: play each run's sound (Alt+A toggles)")
        ->excludes(trajectory)
        ->excludes(render)
        ->excludes(record)
        ->excludes(app.get_option("--sound-track"))
        ->group("Description");
    app.add_flag("--conserved", cl.conserved, "With --trajectory: energy, angular_momentum columns")
        ->needs(trajectory)
        ->group("Trajectory");
    app.get_option("--story-template")
        ->excludes(describe)
        ->excludes(app.get_option("--sound-track"));
    // --start goes with --describe alone, which is the window's.
    app.get_option("--start")->excludes(app.get_option("--sound-track"));
}

// Needs cl.mode already set from the parsed line. The first problem found is the one returned. It
// also fills in cl.outputPath where --describe was given none.
std::string checkDescriptionOptions(const CLI::App& app, CommandLine& cl) {
    if (cl.mode == RunMode::soundTrack) {
        if (app.count("--output") == 0)
            return "--sound-track requires --output";
        // A rate of 0 is how max is stored, and it sets no pace to turn steps into seconds.
        if (cl.rate == 0)
            return "--rate: 'max' is for the window only; a sound track takes 1 to " +
                   paceText(highestStepsPerSecond);
        if (endsWith(cl.outputPath, ".gif") || endsWith(cl.outputPath, ".png"))
            return "--sound-track writes a WAV file; '" + cl.outputPath + "' names a picture";
    }
    if (cl.sound && cl.mode != RunMode::window)
        return "--sound plays in the window; --sound-track runN -o FILE.wav writes a run's sound";
    if (cl.mode == RunMode::describe) {
        // This depends on whether a run was named, which a plain excludes between the two options
        // could not tell.
        if (app.count("--start") > 0)
            return "--start excludes --describe " + cl.describeName +
                   "; --describe alone opens the window at --start's page";
        if (cl.rate == 0)
            return "--rate: 'max' is for the window only; captions take 1 to " +
                   paceText(highestStepsPerSecond);
        // Filled in here and not as the field's default, because the other modes share outputPath.
        if (app.count("--output") == 0)
            cl.outputPath = "-";
    }
    // Without the test for empty, a line giving neither file would be refused, as both paths are
    // then empty and equal.
    if (!cl.captionsPath.empty() && cl.captionsPath == cl.outputPath)
        return "--captions: '" + cl.captionsPath + "' is the recording's own file";
    return {};
}

// For the describe and soundTrack modes: any other mode would be treated as a sound track. The
// count is that of the demonstration in use, so with 8 sequences "run8" passes and "run9" is
// refused.
std::string checkDescriptionRuns(CommandLine& cl, int count) {
    const bool describe = cl.mode == RunMode::describe;
    const std::string& name = describe ? cl.describeName : cl.soundTrackName;
    const std::string option = describe ? "--describe" : "--sound-track";
    const std::string n = std::to_string(count);
    // Just --describe takes "all"; with --sound-track the word goes on to findScreen, which does
    // not know it, and is refused below.
    if (describe && name == "all") {
        if (cl.captionsFormat)
            return "--format vtt: captions are of one run; name it (run1..run" + n + ")";
        cl.describeRun = 0;
        return {};
    }
    const std::optional<ScreenName> screen = findScreen(name, count);
    // --describe takes the word after it when it can: a story file there was meant for the
    // window.
    if (describe && endsWith(name, ".toml"))
        return "--describe: '" + name + "' is not a run; to open a story described, name it " +
               "first: threebody " + name + " --describe";
    // findScreen also accepts pages and the fixed screens, so "page3" is found and has to be
    // turned away by its kind. "run03" is not found at all, because of its leading zero.
    if (!screen || screen->kind != ScreenName::Kind::run)
        return option + ": '" + name + "' is not a run; the runs are run1..run" + n +
               (describe ? " and all" : "");
    (describe ? cl.describeRun : cl.soundTrackRun) = screen->sequence;
    return {};
}

}  // namespace threebody
