#include "app/trajectory.h"

#include <charconv>

#include "describe/conserved.h"
#include "dynamics/dynamics.h"
#include "presentation/catalogue.h"

namespace threebody {

namespace {

// The shortest text that reads back to the same double.
void writeNumber(std::ostream& out, double v) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.write(buffer, result.ptr - buffer);
}

void writeRow(std::ostream& out, long long step, double t, const StateVector& s,
              const Masses* conserved) {
    out << step << ',';
    writeNumber(out, t);
    for (double v : s) {
        out << ',';
        writeNumber(out, v);
    }
    if (conserved != nullptr) {
        out << ',';
        writeNumber(out, totalEnergy(s, *conserved));
        out << ',';
        writeNumber(out, angularMomentum(s, *conserved));
    }
    out << '\n';
}

}  // namespace

long long writeTrajectory(int n, std::optional<long long> steps, std::ostream& out) {
    return writeTrajectory(builtInCatalogue(), n, steps, out);
}

long long writeTrajectory(const Catalogue& catalogue, int n, std::optional<long long> steps,
                          std::ostream& out, Progress* progress, bool conserved) {
    const SequenceRecord* record = findSequence(catalogue, static_cast<double>(n));
    if (record == nullptr)
        return 0;

    Dynamics d{};
    d.state = record->initialState;
    d.masses = massesInForce(catalogue, n);
    d.stepSize = record->stepSize;

    const long long count = steps ? *steps : stepsOfUndisturbedRun(catalogue, n);
    out << "step,t,x1,x2,x3,y1,y2,y3,vx1,vx2,vx3,vy1,vy2,vy3"
        << (conserved ? ",energy,angular_momentum\n" : "\n");
    const Masses* masses = conserved ? &d.masses : nullptr;
    double t = 0.0;
    long long step = 0;
    writeRow(out, step, t, d.state, masses);
    if (progress != nullptr)
        progress->begin("sequence " + std::to_string(n), count);
    while (step < count) {
        rk4Step(d);
        t = t + d.stepSize;
        ++step;
        writeRow(out, step, t, d.state, masses);
        if (progress != nullptr)
            progress->step();
    }
    if (progress != nullptr)
        progress->finish();
    return step;
}

long long stepsOfUndisturbedRun(int n) {
    return stepsOfUndisturbedRun(builtInCatalogue(), n);
}

long long stepsOfUndisturbedRun(const Catalogue& catalogue, int n) {
    const SequenceRecord* record = findSequence(catalogue, static_cast<double>(n));
    if (record == nullptr)
        return 0;
    // Strictly greater, as the run loop tests it: a sum that lands on the end time takes one
    // more step.
    double t = 0.0;
    long long step = 0;
    do {
        t = t + record->stepSize;
        ++step;
    } while (!(t > record->endTime));
    return step;
}

}  // namespace threebody
