#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/screen_names.h"
#include "parse.h"
#include "support/scratch.h"

using namespace threebody;

TEST(CommandLine, AcceptsTheDocumentedForms) {
    EXPECT_EQ(parse({}).commandLine.mode, RunMode::window);
    EXPECT_EQ(parse({}).commandLine.rate, 2000);

    const Parse t = parse({"--trajectory", "7", "--steps", "12"});
    ASSERT_TRUE(t.ok) << t.error;
    EXPECT_EQ(t.commandLine.mode, RunMode::trajectory);
    EXPECT_EQ(t.commandLine.trajectorySequence, 7);
    EXPECT_EQ(t.commandLine.steps, 12);

    const Parse r = parse({"--render", "run5", "-o", "x.png", "--scale", "3"});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.commandLine.mode, RunMode::render);
    EXPECT_EQ(r.commandLine.renderScreen, "run5");
    EXPECT_EQ(r.commandLine.outputPath, "x.png");
    EXPECT_EQ(r.commandLine.scale, 3);
    // Without --scale the picture is the stored surface, not the 4:3 look.
    EXPECT_EQ(parse({"--render", "title", "-o", "x.png"}).commandLine.scale, 0);

    const Parse w = parse({"--rate", "max", "--scaling", "integer", "--fullscreen"});
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(w.commandLine.rate, 0);
    EXPECT_EQ(w.commandLine.filter, PictureFilter::integer);
    EXPECT_TRUE(w.commandLine.fullscreen);
    EXPECT_EQ(parse({"--rate", "10000000"}).commandLine.rate, 10000000);

    // --start in the window and for the screens a demonstration started there shows.
    EXPECT_FALSE(parse({}).commandLine.demonstration.firstSequence);
    const Parse s = parse({"--start", "3", "--rate", "max"});
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.commandLine.mode, RunMode::window);
    EXPECT_EQ(s.commandLine.demonstration.firstSequence, 3);
    for (const auto& [screen, start] : std::vector<std::pair<std::string, std::string>>{
             {"page1", "1"}, {"run7", "7"}, {"run8", "2"}, {"page8", "8"}, {"credits", "8"}}) {
        const Parse p = parse({"--render", screen, "-o", "x.png", "--start", start});
        ASSERT_TRUE(p.ok) << screen << " --start " << start << ": " << p.error;
        EXPECT_EQ(p.commandLine.demonstration.firstSequence, std::stoi(start));
    }

    // A story file alone, as the desktop entry's %f gives it, opens in the window.
    const Parse alone = parse({"lesson.toml"});
    ASSERT_TRUE(alone.ok) << alone.error;
    EXPECT_EQ(alone.commandLine.mode, RunMode::window);
    EXPECT_EQ(alone.commandLine.storyPath, "lesson.toml");
    EXPECT_TRUE(alone.commandLine.storyOpenedAlone);
    EXPECT_FALSE(parse({"--story", "lesson.toml"}).commandLine.storyOpenedAlone);
    // Anywhere among the options, as --story: its errors are then for the terminal only.
    const Parse among = parse({"--hold", "lesson.toml", "--fullscreen"});
    ASSERT_TRUE(among.ok) << among.error;
    EXPECT_EQ(among.commandLine.storyPath, "lesson.toml");
    EXPECT_FALSE(among.commandLine.storyOpenedAlone);
    EXPECT_TRUE(among.commandLine.hold);
    EXPECT_TRUE(among.commandLine.fullscreen);
    EXPECT_EQ(parse({"--trajectory", "2", "Lesson.TOML"}).commandLine.storyPath, "Lesson.TOML");
    EXPECT_TRUE(parse({"--quiet", "--render", "title", "-o", "x.png"}).commandLine.quiet);
    EXPECT_EQ(parse({"--help"}).commandLine.mode, RunMode::help);
    EXPECT_EQ(parse({"--version"}).commandLine.mode, RunMode::version);
}

TEST(CommandLine, RejectsBadInputWithOneLineNamingTheProblem) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--trajectory"}, "--trajectory needs a value: --trajectory N"},
        {{"--record"}, "--record needs a value: --record runN"},
        {{"--render", "title", "-o"}, "--output needs a value: --output FILE"},
        {{"--trajectory", "0"}, "--trajectory"},
        {{"--trajectory", "9"}, "--trajectory"},
        {{"--trajectory", "1.5"}, "--trajectory"},
        {{"--trajectory", "one"}, "--trajectory"},
        {{"--trajectory", "3abc"}, "whole number"},
        {{"--trajectory", "0x3"}, "--trajectory"},
        {{"--trajectory", "+3"}, "--trajectory"},
        {{"--trajectory", " 3"}, "--trajectory"},
        {{"--render", "title", "-o", "a.png", "--scale", "2.0"}, "--scale"},
        {{"--trajectory", "1", "--steps", "0"}, "--steps"},
        {{"--trajectory", "1", "--steps", "-3"}, "--steps"},
        {{"--trajectory", "1", "--steps", "99999999999999999999999"}, "--steps"},
        {{"--steps", "5"}, "--steps"},
        {{"--trajectory", "1", "--trajectory", "2"}, "--trajectory is given 2 times; give it once"},
        {{"--trajectory", "1", "--render", "title", "-o", "a.png"}, "--render"},
        {{"--render", "title"}, "-o"},
        {{"--render", "run9", "-o", "a.png"}, "run9"},
        {{"--render", "title", "-o", ""}, "--output"},
        {{"--render", "title", "-o", "a.png", "--scale", "9"}, "--scale"},
        {{"--scale", "2"}, "--scale"},
        {{"-o", "a.png"}, "--output"},
        {{"--rate", "0"}, "--rate"},
        {{"--rate", "10000001"}, "--rate"},
        {{"--rate", "fast"}, "--rate"},
        {{"--rate", "12x"}, "--rate"},
        {{"--scaling", "blurry"}, "--scaling"},
        {{"--trajectory", "2", "--rate", "5"}, "--rate"},
        {{"--fullscreen", "stray"}, "unexpected argument 'stray'"},
        {{"--scalling", "sharp"}, "unknown option '--scalling'; did you mean '--scaling'?"},
        {{"--sacling=sharp"}, "unknown option '--sacling'; did you mean '--scaling'?"},
        {{"--fullscren"}, "did you mean '--fullscreen'?"},
        {{"--rcord", "run1", "-o", "x.gif"}, "did you mean '--record'?"},
        {{"--storytemplate"}, "did you mean '--story-template'?"},
        {{"--fulscren"}, "unknown option '--fulscren'; did you mean '--fullscreen'?"},
        {{"--sclaign"}, "did you mean '--scaling'?"},
        {{"--window"}, "unknown option '--window'"},
        {{"--trajectory", "0"}, "from 1 to 8"},
        {{"--start", "0"}, "--start: '0' is not a whole number from 1 to 8"},
        {{"--start", "9"}, "--start: '9' is not a whole number from 1 to 8"},
        {{"--render", "Run1", "-o", "a.png"}, "the screens are title, intro, page1..page8"},
        {{"--render", "page0", "-o", "a.png"}, "the screens are title, intro, page1..page8"},
        {{"--render", "run51", "-o", "a.png"}, "run1..run8 and credits"},
        {{"--render", "run1", "-o", "a.gif"}, "--render writes a PNG; 'a.gif' names a GIF file"},
        {{"--record", "run0", "-o", "a.gif"}, "the runs are run1..run8"},
        {{"--record", "run1", "-o", "a.gif", "--rate", "max"}, "'max' is for the window only"},
        {{"--scaling", "0"}, "--scaling"},
        {{"--Render", "title", "-o", "a.png"}, "--Render"},
        {{"--start"}, "--start"},
        {{"--start", "0"}, "--start"},
        {{"--start", "9"}, "--start"},
        {{"--start", "two"}, "--start"},
        {{"--start", "+2"}, "--start"},
        {{"--start", "1", "--start", "2", "--start", "3"},
         "--start is given 3 times; give it once"},
        {{"--trajectory", "3", "--start", "3"}, "--start"},
        {{"--render", "page3", "-o", "a.png", "--start", "5"}, "page3"},
        {{"--render", "run4", "-o", "a.png", "--start", "5"}, "run4"},
        {{"--render", "title", "-o", "a.png", "--start", "2"}, "title"},
        {{"--render", "intro", "-o", "a.png", "--start", "1"}, "intro"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args)
            joined += a + " ";
        const Parse r = parse(c.args);
        EXPECT_FALSE(r.ok) << joined;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << joined << "-> " << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << joined << "-> " << r.error;
    }
}

// A folder where one file is to be written is refused before any work, with a file in it to
// name instead; --render all, which writes a folder, takes it.
TEST(CommandLine, AFolderWhereAFileIsWrittenIsRefusedWithAFileInItToName) {
    const testing_support::ScratchDir dir("command-line-folder");
    const std::string d = dir.path().string();
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--render", "title", "-o", d},
         "--output: '" + d + "' is a folder; name a file in it, as --output " + d + "/title.png"},
        {{"--record", "run2", "-o", d + "/"},
         "--output: '" + d + "/' is a folder; name a file in it, as --output " + d + "/run2.gif"},
        {{"--record", "run2", "-o", "a.gif", "--captions", d},
         "--captions: '" + d + "' is a folder; name a file in it, as --captions " + d +
             "/run2.vtt"},
        {{"--sound-track", "run3", "-o", d}, "as --output " + d + "/run3.wav"},
        {{"--describe", "all", "--format", "vtt", "-o", d}, "as --output " + d + "/all.vtt"},
        {{"--render", "all", "-o", d}, ""},
    };
    for (const Case& c : cases) {
        const Parse r = parse(c.args);
        if (c.error.empty()) {
            EXPECT_TRUE(r.ok) << r.error;
        } else {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
    }
}

// One rule for the sequence number, whether it comes from --start or the page's ?start=N.
TEST(CommandLine, StartTakesWhatTheSharedFirstSequenceParserTakes) {
    for (const char* text : {"1", "5", "8", "08", "0", "9", "", "-1", "+1", "1.0", "1e0", "0x1",
                             " 1", "1 ", "one", "18446744073709551617"}) {
        const Parse r = parse({"--start", text});
        EXPECT_EQ(r.ok, parseFirstSequence(text).has_value()) << "'" << text << "'";
        if (r.ok) {
            EXPECT_EQ(r.commandLine.demonstration.firstSequence, parseFirstSequence(text));
        }
    }
}

TEST(CommandLine, RenderTakesEveryNamedScreenAndOnlyThoseAStartShows) {
    for (const ScreenName& screen : screenNames) {
        const std::string name(screen.name);
        EXPECT_TRUE(parse({"--render", name, "-o", "x.png"}).ok) << name;
        for (int start = 1; start <= 8; ++start) {
            // Pages and runs from the start on, and the credits; never the title or intro.
            const bool shown = screen.kind == ScreenName::Kind::credits ||
                               (screen.sequence >= start && screen.sequence != 0);
            const Parse r =
                parse({"--render", name, "-o", "x.png", "--start", std::to_string(start)});
            EXPECT_EQ(r.ok, shown) << name << " --start " << start << ": " << r.error;
        }
    }
    EXPECT_FALSE(findScreen("run9"));
    EXPECT_FALSE(findScreen("Title"));
}

TEST(CommandLine, TheHelpListsEveryOptionAndTheKeys) {
    const std::string help = usageText();
    for (const char* text :
         {"--help",       "--version",      "--start N",  "--rate N|max",    "--scaling MODE",
          "--fullscreen", "--trajectory N", "--steps K",  "--render SCREEN", "-o,--output FILE",
          "--scale N",    "--record runN",  "--fps F",    "--story FILE",    "--story-template",
          "Ctrl-Break",   "Alt+P",          "Alt+S",      "Alt+R",           "page1..page8",
          "--hold",       "--presenter",    "--loop",     "Alt+H",           "Alt+Left",
          "Alt+Right",    "Alt+Up",         "Alt+Period", "Alt+I",           "Alt+K"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
    // Where the window's pictures and recordings go, and that --rate serves --record too.
    for (const char* text : {"-q,--quiet", "XDG_PICTURES_DIR", "also --record",
                             "threebody --record run8 -o run8.gif --rate"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
    // Integer scaling draws sharp on most windows: no example recommends it.
    EXPECT_EQ(help.find("--scaling integer"), std::string::npos) << help;
    // The groups say what goes with what; CLI11's own Needs/Excludes lists stay out of it.
    EXPECT_EQ(help.find("Excludes"), std::string::npos) << help;
    // It reads in a terminal of 80 columns, with one blank line between its parts.
    std::size_t lineStart = 0;
    for (std::size_t end; (end = help.find('\n', lineStart)) != std::string::npos;
         lineStart = end + 1)
        EXPECT_LE(end - lineStart, 80u) << help.substr(lineStart, end - lineStart);
    EXPECT_EQ(help.find("\n\n\n"), std::string::npos) << help;
}
