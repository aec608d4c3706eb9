// Every run of the demonstration, as --render leaves it when the run has ended by time, held
// pixel for pixel to a picture drawn anew from the rows that --trajectory prints for that
// sequence: the layout and the key-help panel, rings at the starting positions, then one disc
// per body for every step, in the sequence's world window. The demonstration and --trajectory
// set their starting values separately, so a run that starts from anything else (other masses,
// another window) draws another picture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "pictures/png_writer.h"
#include "support/display_model.h"
#include "support/png_reader.h"
#include "support/process.h"
#include "support/scratch.h"
#include "support/screen_texts.h"

using namespace threebody;
using namespace threebody::testing_support;

namespace {

struct Row {
    double t;
    double x[3], y[3];
};

std::vector<Row> trajectory(int sequence, const ScratchDir& dir) {
    const ProcessResult r =
        runCommand(std::string(THREEBODY_EXE) + " --trajectory " + std::to_string(sequence),
                   dir.path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Row> rows;
    std::istringstream in(r.out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "step,t,x1,x2,x3,y1,y2,y3,vx1,vx2,vx3,vy1,vy2,vy3");
    while (std::getline(in, line)) {
        double field[14];
        const char* p = line.c_str();
        for (double& f : field) {
            char* end = nullptr;
            f = std::strtod(p, &end);
            p = *end == ',' ? end + 1 : end;
        }
        EXPECT_EQ(field[0], static_cast<double>(rows.size()));
        rows.push_back({field[1], {field[2], field[3], field[4]}, {field[5], field[6], field[7]}});
    }
    return rows;
}

struct Sequence {
    int number;
    float halfWidth;  // the world window in force
    double stepSize, endTime;
    double x[3], y[3];  // the starting positions
};

// clang-format off
const Sequence sequences[] = {
    {1, 1.0f, 0.0002, 3.4, {-0.5, 0.5, 0.1}, {0, 0, 0.6}},
    {2, 1.0f, 0.0002, 3.3, {-0.5, 0.5, 0.15}, {0, 0, 0.6}},
    {3, 1.0f, 0.0007, 10, {-0.5, 0.5, 10000}, {0, 0, 0}},
    {4, 1.5f, 0.0007, 10, {-0.8660254037844386, 0.8660254037844386, 0}, {-0.5, -0.5, 1}},
    {5, 1.5f, 0.001, 38, {-0.8610254037844386, 0.8660254037844386, 0}, {-0.5, -0.5, 1}},
    {6, 1.5f, 0.001, 17, {-0.865395403760336, 0.8660254037844386, 0}, {-0.5, -0.5, 1}},
    {7, 1.5f, 0.001, 20, {1, -0.5, -0.5}, {0, 0.319388165, -0.319388165}},
    {8, 1.5f, 0.001, 40, {1.03, -0.5, -0.5}, {0, 0.319388165, -0.319388165}},
};
// clang-format on

constexpr int bodyColour[3] = {12, 15, 9};
constexpr float discRadius = 0.012f;

}  // namespace

TEST(Runs, EveryRunDrawsTheDiscsOfItsTrajectory) {
    const ScratchDir dir("runs");
    for (const Sequence& seq : sequences) {
        SCOPED_TRACE("run " + std::to_string(seq.number));
        const std::vector<Row> rows = trajectory(seq.number, dir);
        ASSERT_GE(rows.size(), 2u);

        // The rows start where the sequence starts and stop after the first step past its end
        // time, the time summed step by step.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rows[0].x[i], seq.x[i]) << "body " << i + 1;
            EXPECT_EQ(rows[0].y[i], seq.y[i]) << "body " << i + 1;
        }
        double t = 0;
        for (std::size_t k = 1; k < rows.size(); ++k) {
            EXPECT_LE(t, seq.endTime) << "the run went on past its end at step " << k;
            t += seq.stepSize;
            ASSERT_EQ(rows[k].t, t) << "step " << k;
        }
        EXPECT_GT(t, seq.endTime);

        // The start-up as the model draws it, the key-help panel as the screen tests know it,
        // then the sequence's window and the viewport cleared.
        DisplayModel model;
        model.enterGraphicsMode();
        model.floodFill(1, 1, 9);
        ASSERT_FALSE(model.setViewport(180, 17, 595, 330, 0, 14).any());
        drawScreenTexts(model.surface, "panel");
        ASSERT_FALSE(
            model.setWorldWindow(-seq.halfWidth, -seq.halfWidth, seq.halfWidth, seq.halfWidth)
                .any());
        model.clearScreen();
        for (int i = 0; i < 3; ++i)
            model.drawCircle(static_cast<float>(rows[0].x[i]), static_cast<float>(rows[0].y[i]),
                             discRadius, bodyColour[i]);
        for (std::size_t k = 1; k < rows.size(); ++k) {
            for (int i = 0; i < 3; ++i) {
                const float x = static_cast<float>(rows[k].x[i]);
                const float y = static_cast<float>(rows[k].y[i]);
                model.drawCircle(x, y, discRadius, bodyColour[i]);
                model.floodFill(x, y, bodyColour[i]);
            }
        }
        const Surface& expected = model.surface;

        const std::string file = dir / ("run" + std::to_string(seq.number) + ".png");
        const ProcessResult r = runCommand(std::string(THREEBODY_EXE) + " --render run" +
                                               std::to_string(seq.number) + " -o '" + file + "'",
                                           dir.path().string());
        ASSERT_EQ(r.status, 0) << r.err;
        Surface actual{};
        ASSERT_EQ(readPng(file, actual), "");
        EXPECT_EQ(differences(actual, expected), "");
    }
}
