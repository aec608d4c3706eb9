// The command line of the runs in words, captions and sound, and the captions' times on a
// recording's frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/describe.h"
#include "parse.h"

using namespace threebody;

namespace {

Parse parse(std::vector<std::string> args) {
    std::vector<const char*> argv{"threebody"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return Parse(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

TEST(DescribeOptions, AcceptsTheDocumentedForms) {
    const Parse d = parse({"--describe", "run5"});
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.commandLine.mode, RunMode::describe);
    EXPECT_EQ(d.commandLine.describeRun, 5);
    EXPECT_EQ(d.commandLine.outputPath, "-");
    EXPECT_FALSE(d.commandLine.captionsFormat);

    const Parse all = parse({"--describe", "all", "-o", "e.txt", "--format", "text"});
    ASSERT_TRUE(all.ok) << all.error;
    EXPECT_EQ(all.commandLine.describeRun, 0);
    EXPECT_EQ(all.commandLine.outputPath, "e.txt");

    const Parse v = parse({"--describe", "run7", "--format", "vtt", "--rate", "4000"});
    ASSERT_TRUE(v.ok) << v.error;
    EXPECT_TRUE(v.commandLine.captionsFormat);
    EXPECT_EQ(v.commandLine.rate, 4000);

    const Parse c = parse({"--record", "run5", "-o", "r.gif", "--captions", "r.vtt"});
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.commandLine.mode, RunMode::record);
    EXPECT_EQ(c.commandLine.captionsPath, "r.vtt");

    const Parse s = parse({"--sound-track", "run3", "-o", "r.wav"});
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.commandLine.mode, RunMode::soundTrack);
    EXPECT_EQ(s.commandLine.soundTrackRun, 3);

    const Parse t = parse({"--trajectory", "2", "--conserved"});
    ASSERT_TRUE(t.ok) << t.error;
    EXPECT_TRUE(t.commandLine.conserved);
    EXPECT_FALSE(parse({"--trajectory", "2"}).commandLine.conserved);
}

TEST(DescribeOptions, RejectsBadInputWithOneLineNamingTheProblem) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--describe", "run9"},
         "--describe: 'run9' is not a run; the runs are run1..run8 and all"},
        {{"--describe", "page5"},
         "--describe: 'page5' is not a run; the runs are run1..run8 and all"},
        {{"--describe", "all", "--format", "vtt"},
         "--format vtt: captions are of one run; name it (run1..run8)"},
        {{"--describe", "run1", "--format", "srt"}, "--format: srt not in {text,vtt}"},
        {{"--format", "vtt"}, "--format requires --describe"},
        {{"--captions", "x.vtt"}, "--captions requires --record"},
        {{"--sound-track", "run2"}, "--sound-track requires --output"},
        {{"--sound-track", "run2", "-o", "x.gif"},
         "--sound-track writes a WAV file; 'x.gif' names a picture"},
        {{"--sound-track", "run2", "-o", "x.wav", "--rate", "max"},
         "--rate: 'max' is for the window only; a sound track takes 1 to 10,000,000 steps a "
         "second"},
        {{"--sound-track", "all", "-o", "x.wav"},
         "--sound-track: 'all' is not a run; the runs are run1..run8"},
        {{"--record", "run1", "-o", "r.gif", "--captions", "r.gif"},
         "--captions: 'r.gif' is the recording's own file"},
        {{"--conserved"}, "--conserved requires --trajectory"},
        {{"--describe", "run1", "--scale", "2"}, "--scale requires --render or --record"},
        {{"--describe", "run1", "--trajectory", "1"}, "--trajectory excludes --describe"},
    };
    for (const auto& [args, error] : cases) {
        std::string joined;
        for (const std::string& a : args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        const Parse p = parse(args);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.error, error);
        EXPECT_EQ(p.error.find('\n'), std::string::npos);
    }
}

TEST(DescribeOptions, CaptionsBeginOnTheFirstFrameShowingTheStepAndEndOnAFrame) {
    // 10 steps a second at 25 frames a second: frame k shows floor(k * 10 / 25) steps, so
    // frames 0-2 show step 0, 3-4 step 1, 5-7 step 2, ...; a group is shown from its first
    // frame at round(100 k / 25) cs = 40 k ms. 20 steps: the last frame is 50 (2000 ms),
    // held 2 s, so the recording ends at 4000 ms.
    const FramePace pace{10, 25, 20};
    std::vector<Event> events(3);
    events[0].step = 1;   // first shown by frame 3: 120 ms
    events[1].step = 2;   // frame 5: 200 ms, so the first cue gives way at 200
    events[2].step = 20;  // frame 50: 2000 ms, ends 3 s on but the recording ends at 4000
    const std::vector<Cue> cues = captionsOnFrames(events, pace);
    ASSERT_EQ(cues.size(), 3U);
    EXPECT_EQ(cues[0].start_ms, 120);
    EXPECT_EQ(cues[0].end_ms, 200);
    EXPECT_EQ(cues[1].start_ms, 200);
    // 3 s after 200 ms is 3200 ms, past the last frame (2000 ms), but the next cue begins
    // there first.
    EXPECT_EQ(cues[1].end_ms, 2000);
    EXPECT_EQ(cues[2].start_ms, 2000);
    // 3 s after the last frame is past the recording's end.
    EXPECT_EQ(cues[2].end_ms, 4000);
}

// --describe with no run is the window's, described from the start; --sound too.
TEST(DescribeOptions, AloneTheyOpenTheWindowDescribedOrSounding) {
    struct Case {
        std::vector<std::string> args;
        bool describe, sound;
    };
    for (const Case& c : std::vector<Case>{{{"--describe"}, true, false},
                                           {{"--sound"}, false, true},
                                           {{"--start", "5", "--describe", "--sound"}, true, true},
                                           {{"--hold"}, false, false}}) {
        const Parse r = parse(c.args);
        ASSERT_TRUE(r.ok) << c.args[0] << ": " << r.error;
        EXPECT_EQ(r.commandLine.mode, RunMode::window) << c.args[0];
        EXPECT_EQ(r.commandLine.describeLive, c.describe) << c.args[0];
        EXPECT_EQ(r.commandLine.sound, c.sound) << c.args[0];
    }
    for (const auto& [args, said] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--sound", "--describe", "run5"}, "--sound plays in the window"},
             {{"--describe", "run5", "--start", "3"}, "--start excludes --describe run5"},
             {{"--describe", "mine.toml"}, "name it first: threebody mine.toml --describe"}}) {
        const Parse r = parse(args);
        EXPECT_FALSE(r.ok) << args[0];
        EXPECT_NE(r.error.find(said), std::string::npos) << r.error;
    }
}
