/*
 * Checks the CSV that writeTrajectory produces, both by calling it on a string stream and by
 * running the built program and reading its output, status and error text. Rows are split back
 * into doubles and compared exactly, first with a second integration done here step by step, then
 * with end states recorded as hexadecimal constants. Exact comparison works only if the printed
 * decimals read back to the same double, so a change in number formatting fails these tests just
 * as a change in the arithmetic does.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/trajectory.h"
#include "dynamics/dynamics.h"
#include "presentation/catalogue.h"
#include "support/files.h"
#include "support/process.h"

using namespace threebody;
using threebody::testing_support::linesOf;
using threebody::testing_support::ProcessResult;
using threebody::testing_support::runCommand;
using threebody::testing_support::shellQuoted;

namespace {

// Splits one data row at its commas. The header can't go through here, because std::stod throws on
// text that doesn't start with a number, and an empty field between two commas throws as well.
std::vector<double> fields(const std::string& line) {
    std::vector<double> out;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        out.push_back(std::stod(f));
    return out;
}

// The arguments are appended as plain text after a space, so one string can carry several options
// with their values.
ProcessResult runProgram(const std::string& args) {
    return runCommand(std::string(THREEBODY_EXE) + " " + args, testing::TempDir());
}

}  // namespace

TEST(Trajectory, RowsReadBackToTheIntegratedDoubles) {
    std::ostringstream out;
    const long long steps = writeTrajectory(7, 25, out);
    // The return value counts steps, not lines: 25 steps give 27 lines, which are the header, the
    // starting state as row 0, and rows 1 to 25.
    EXPECT_EQ(steps, 25);
    const std::vector<std::string> rows = linesOf(out.str());
    ASSERT_EQ(rows.size(), 27u);
    EXPECT_EQ(rows[0], "step,t,x1,x2,x3,y1,y2,y3,vx1,vx2,vx3,vy1,vy2,vy3");

    const SequenceRecord& record = *findSequence(7);
    Dynamics d{};
    d.state = record.initialState;
    // The masses are set here and not taken from the record, so the comparison holds only while
    // sequence 7 is integrated with three unit masses.
    d.masses = {1, 1, 1};
    d.stepSize = record.stepSize;
    double t = 0.0;
    for (int step = 0; step <= 25; ++step) {
        const std::vector<double> f = fields(rows[step + 1]);
        ASSERT_EQ(f.size(), 14u);
        EXPECT_EQ(f[0], step);
        EXPECT_EQ(f[1], t) << "row " << step;
        for (int k = 0; k < stateSize; ++k)
            EXPECT_EQ(f[k + 2], d.state[k]) << "row " << step;
        rk4Step(d);
        // Time is summed, not computed as step times stepSize, since the two can differ in the
        // last bit: adding 0.1 ten times gives 0.9999999999999999, while 10 * 0.1 gives 1. The
        // check on f[1] is exact and would notice.
        t = t + d.stepSize;
    }
}

TEST(Trajectory, StopsAfterTheFirstStepPastTheEndTime) {
    // The count follows from adding the step size repeatedly, as the run loop does.
    for (int n = 1; n <= 8; ++n) {
        const SequenceRecord& record = *findSequence(n);
        long long expected = 0;
        // A time equal to the end still takes another step. With a step of 0.5 and an end of 1, t
        // goes 0, 0.5, 1, 1.5, which makes three steps.
        for (double t = 0.0; !(t > record.endTime);) {
            t = t + record.stepSize;
            ++expected;
        }
        std::ostringstream out;
        EXPECT_EQ(writeTrajectory(n, std::nullopt, out), expected) << "sequence " << n;
        // The two extra lines are the header and row 0.
        EXPECT_EQ(linesOf(out.str()).size(), static_cast<std::size_t>(expected + 2));
    }
}

TEST(Trajectory, ProgramPrintsCsvAndRejectsBadInput) {
    const ProcessResult ok = runProgram("--trajectory 3 --steps 2");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(linesOf(ok.out).size(), 4u);
    // The starting row also fixes the number format: 0.3 must appear in its short form, without
    // padding or extra digits.
    EXPECT_EQ(linesOf(ok.out)[1], "0,0,-0.5,0.5,10000,0,0,0,0,0,0,-0.3,0.3,-0.3");
    EXPECT_TRUE(ok.err.empty());

    // In turn: a number below the first sequence, a value that isn't a number, a missing value, an
    // unknown option, and a step count of zero.
    for (const char* bad : {"--trajectory 0", "--trajectory x", "--trajectory", "--frobnicate",
                            "--trajectory 2 --steps 0"}) {
        const ProcessResult r = runProgram(bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_TRUE(r.out.empty()) << bad;
        const std::vector<std::string> errLines = linesOf(r.err);
        // Exactly one line of message, then the hint. The assertion must stop the test here, as
        // errLines[1] is read next.
        ASSERT_EQ(errLines.size(), 2u) << bad << ": " << r.err;
        EXPECT_EQ(errLines[1], "Try 'threebody --help' for usage.");
    }

    const ProcessResult help = runProgram("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--trajectory"), std::string::npos);
}

// The last row of every undisturbed run, as the bits that an independent implementation of the
// same arithmetic gave. Any change to the order of operations, or a power turned into a
// product, moves these. glibc's pow has two code paths on x86-64, chosen by whether the CPU
// has FMA, which differ in the last bit for some arguments; three runs end on other bits on
// the plain path, recorded beside them. One path must match for all eight runs.
struct RecordedEnd {
    int sequence;
    // Steps of the run when it goes on to its own end time, with no step limit given.
    long long steps;
    // In the column order of the CSV after step and t: three x, three y, three vx, three vy.
    StateVector last;
    // Empty where both paths end on the same bits. Where set, few slots may differ: sequence 6
    // differs only in slots 4 and 10.
    std::optional<StateVector> lastOnPlainPow;
};

// Hexadecimal literals give each double exactly, with no decimal rounding in between.
const RecordedEnd recordedEnds[] = {
    {1,
     17001,
     {0x1.5d416e80d8392p-2, -0x1.0aa9d757e264bp-4, -0x1.68612488f2679p-3, -0x1.015828376e85bp-1,
      -0x1.79fd37f2fee46p-2, 0x1.ce8952f86da38p-2, 0x1.931152c75a8cbp-5, 0x1.c3ffb98656c90p-4,
      -0x1.46c43175020a2p-3, 0x1.6fcef72f6b170p-2, -0x1.e9b6afb66c4c3p-1, 0x1.306b350a3a4b0p-2},
     std::nullopt},
    {2,
     16501,
     {0x1.e439f4b6fb6bap-3, -0x1.008c5973a229bp-2, 0x1.5011f1637c2ecp-3, 0x1.6f75d48a4f2bep-4,
      -0x1.6e49e6727b90ap-2, -0x1.f3fdc8b8061d0p-4, -0x1.a213e45ba9a91p-3, -0x1.6cc0b991706f0p-1,
      0x1.d545b2a85add0p-1, -0x1.0efa610d34a27p-1, -0x1.206d3bb24c48cp+0, 0x1.5b1d9f6c19cc3p+0},
     std::nullopt},
    {3,
     14286,
     {-0x1.b2f7846d13fe3p-3, 0x1.b2f7c789a2422p-3, 0x1.387fffffbce65p+13, -0x1.defef6e0ff0e0p-3,
      0x1.defef6df472b1p-3, -0x1.8001f750e9578p+1, 0x1.3bddcebec55d8p-1, -0x1.3bddcb63c2a7bp-1,
      -0x1.ad815b73c41f9p-24, -0x1.b8814f0d0554dp-6, 0x1.b8814f08e5930p-6, -0x1.33333332f13a5p-2},
     std::nullopt},
    {4,
     14286,
     {-0x1.d97c0cba537e0p-1, 0x1.0f4d4cd845927p-3, 0x1.95a8b9844201cp-1, 0x1.8618bccdcef56p-2,
      -0x1.fb92e60fdc6d2p-1, 0x1.388687a8f4f4ep-1, -0x1.a2ca789e7c14cp-3, 0x1.10aab473e05cap-1,
      -0x1.4ff02c9882b38p-2, -0x1.fccd71d458564p-2, 0x1.243ce7f7dd664p-4, 0x1.b3be37d660fd4p-2},
     std::nullopt},
    {5,
     38000,
     {-0x1.f2ec34643e3e2p+1, 0x1.fd1607962e83ep+0, 0x1.ea0a0f46c8f69p+0, 0x1.28135b8ae0525p+0,
      -0x1.5682a2347d0ebp-1, -0x1.f34829c2864cap-2, -0x1.826adf4dced67p-2, 0x1.a71d8b111e617p+0,
      -0x1.4682d33daaac4p+0, -0x1.dba2b980276e4p-4, 0x1.95e001be2f169p-3, -0x1.501d49fc36a57p-4},
     StateVector{-0x1.f2ec34643e3e3p+1, 0x1.fd1607962ef6bp+0, 0x1.ea0a0f46c8888p+0,
                 0x1.28135b8ae052bp+0, -0x1.5682a2347cf52p-1, -0x1.f34829c286756p-2,
                 -0x1.826adf4dced6ap-2, 0x1.a71d8b111ce7ap+0, -0x1.4682d33da9317p+0,
                 -0x1.dba2b980276c8p-4, 0x1.95e001be4c2e0p-3, -0x1.501d49fc70b72p-4}},
    {6,
     17001,
     {-0x1.01b221fa0ae48p+1, 0x1.085d2b6542b5ap+2, -0x1.0ef38ffdba82ap+1, 0x1.49c8766df4881p+0,
      -0x1.1d9812e4d03bbp+1, 0x1.e2cf5eb757e4fp-1, -0x1.fb8cdb513dc50p-1, 0x1.3e9d026773c01p-2,
      0x1.5c3e5a1d83e53p-1, 0x1.80e049caa7317p-3, -0x1.26b1d90ad2c60p-4, -0x1.db0eba8a7b990p-4},
     StateVector{-0x1.01b221fa0ae48p+1, 0x1.085d2b6542b5ap+2, -0x1.0ef38ffdba82ap+1,
                 0x1.49c8766df4881p+0, -0x1.1d9812e4d03b5p+1, 0x1.e2cf5eb757e4fp-1,
                 -0x1.fb8cdb513dc50p-1, 0x1.3e9d026773c01p-2, 0x1.5c3e5a1d83e53p-1,
                 0x1.80e049caa7317p-3, -0x1.26b1d90ad2c51p-4, -0x1.db0eba8a7b990p-4}},
    {7,
     20000,
     {-0x1.ebbd492705766p-1, 0x1.96b6dd614a30ep-1, 0x1.5419af16ede7ep-3, -0x1.2abe16eac3957p-3,
      0x1.2b94106fe5a29p-2, -0x1.2c6a09f5083e2p-3, 0x1.1a57351d0454cp-2, 0x1.7fac6f2bcaffbp-1,
      -0x1.066c04dd26933p+0, -0x1.ecdd47a4c8225p-2, -0x1.5ad8612aacb47p-2, 0x1.a3dad467ba693p-1},
     StateVector{-0x1.ebbd4927057dfp-1, 0x1.96b6dd614a27cp-1, 0x1.5419af16ee06dp-3,
                 -0x1.2abe16eac3249p-3, 0x1.2b94106fe57cep-2, -0x1.2c6a09f5086f4p-3,
                 0x1.1a57351d0423fp-2, 0x1.7fac6f2bcb106p-1, -0x1.066c04dd26903p+0,
                 -0x1.ecdd47a4c8332p-2, -0x1.5ad8612aacc70p-2, 0x1.a3dad467ba7b1p-1}},
    {8,
     40001,
     {-0x1.793ca1d6fda3dp-2, 0x1.63f6118d46418p-7, 0x1.8cd543361987dp-2, 0x1.c166a933f85a3p-1,
      -0x1.6ca1bbaf930b7p-6, -0x1.b6019b567bae5p-1, 0x1.7e4204149302bp-2, -0x1.7881305a06666p-1,
      0x1.72c05c9f79d16p-2, 0x1.05e7ee21ee081p-1, -0x1.1434c7ed951f1p+0, 0x1.2281a1b93c3c6p-1},
     std::nullopt},
};

TEST(Trajectory, EveryRunEndsOnTheRecordedBits) {
    std::string againstFma;
    std::string againstPlain;
    for (const RecordedEnd& e : recordedEnds) {
        std::ostringstream out;
        ASSERT_EQ(writeTrajectory(e.sequence, std::nullopt, out), e.steps) << e.sequence;
        const std::vector<double> f = fields(linesOf(out.str()).back());
        // A run without a second recording must match the same state on either path.
        const StateVector& plain = e.lastOnPlainPow ? *e.lastOnPlainPow : e.last;
        // Mismatches are collected, not asserted at once, because which path applies is known only
        // after all the runs. A slot may land in one list, in both or in neither.
        for (int k = 0; k < stateSize; ++k) {
            const std::string where =
                "sequence " + std::to_string(e.sequence) + " slot " + std::to_string(k) + "\n";
            if (f[k + 2] != e.last[k])
                againstFma += where;
            if (f[k + 2] != plain[k])
                againstPlain += where;
        }
    }
    // One list must be empty over the whole table. If sequence 5 matched only the FMA bits and
    // sequence 6 only the plain ones, both lists would have entries and the test would fail.
    EXPECT_TRUE(againstFma.empty() || againstPlain.empty())
        << "differs from the FMA-path recording at:\n"
        << againstFma << "and from the plain-path recording at:\n"
        << againstPlain;
}
