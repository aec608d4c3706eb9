/*
 * Computes the energy and angular momentum of three bodies from one state vector and formats them,
 * with their change since the start, as a short line of text. The state holds three x, three y,
 * three vx and three vy, in that order. The text is built through a Writer over the caller's
 * buffer, which conservedReadout supplies from its stack.
 */
#include "describe/conserved.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace threebody {

namespace {

double massOf(const Masses& m, int b) {
    return b == 0 ? m.m1 : (b == 1 ? m.m2 : m.m3);
}

class Writer {
  public:
    Writer(char* out, std::size_t capacity) : out_(out), capacity_(capacity) {}
    // Each piece goes in whole or, once one does not fit, nothing more: a character is
    // never cut in two.
    Writer& operator<<(std::string_view s) {
        // The extra 1 keeps room for the terminator that end() writes. Once full_ is set it stays
        // set, so a later, shorter piece cannot follow a gap.
        if (full_ || used_ + s.size() + 1 > capacity_) {
            full_ = true;
            return *this;
        }
        for (const char c : s)
            out_[used_++] = c;
        return *this;
    }
    // With a capacity of 0 no piece fits, so nothing is written, not even the terminator. The
    // length returned leaves the terminator out.
    std::size_t end() {
        if (capacity_ > 0)
            out_[used_] = '\0';
        return used_;
    }

  private:
    char* out_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    bool full_ = false;
};

// Four decimals.
void fixed4(Writer& w, double v) {
    // snprintf, as the browser build's library has no to_chars of a double; the program runs
    // in the "C" locale, so the point is a point.
    char buffer[48];
    // A number too long for the buffer, such as 1e60, goes in as an empty piece.
    const int n = std::snprintf(buffer, sizeof buffer, "%.4f", v);
    w << std::string_view(
        buffer, n > 0 && n < static_cast<int>(sizeof buffer) ? static_cast<std::size_t>(n) : 0);
}

// Two significant digits, as "2.1e-9", "4e-12" or "-3.5e-7"; "0" for none.
void change(Writer& w, double v) {
    if (v == 0) {
        w << "0";
        return;
    }
    char buffer[48];
    const int n = std::snprintf(buffer, sizeof buffer, "%.1e", v);
    if (n <= 0 || n >= static_cast<int>(sizeof buffer)) {
        w << "?";
        return;
    }
    const std::string_view text(buffer, static_cast<std::size_t>(n));
    const std::size_t e = text.find('e');
    if (e == std::string_view::npos) {  // inf or nan
        w << text;
        return;
    }
    // 2.1e-09 splits into 2.1 and -09 and comes out as 2.1e-9; 4.0e-12 loses its .0.
    std::string_view mantissa = text.substr(0, e);
    if (mantissa.ends_with(".0"))
        mantissa.remove_suffix(2);
    std::string_view exponent = text.substr(e + 1);
    const bool negative = exponent.starts_with('-');
    if (negative || exponent.starts_with('+'))
        exponent.remove_prefix(1);
    // One digit stays, so 1.0e+00 becomes 1e0.
    while (exponent.size() > 1 && exponent.front() == '0')
        exponent.remove_prefix(1);
    w << mantissa << "e" << (negative ? "-" : "") << exponent;
}

}  // namespace

double totalEnergy(const StateVector& s, const Masses& masses) {
    double kinetic = 0;
    for (int b = 0; b < 3; ++b) {
        const double vx = s[static_cast<std::size_t>(6 + b)];
        const double vy = s[static_cast<std::size_t>(9 + b)];
        kinetic += 0.5 * massOf(masses, b) * (vx * vx + vy * vy);
    }
    double potential = 0;
    constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& p : pairs) {
        const double dx = s[static_cast<std::size_t>(p[0])] - s[static_cast<std::size_t>(p[1])];
        const double dy =
            s[static_cast<std::size_t>(3 + p[0])] - s[static_cast<std::size_t>(3 + p[1])];
        // The gravitational constant is 1 here. Two bodies with mass at the same point divide by
        // zero, which makes the potential infinite.
        potential += massOf(masses, p[0]) * massOf(masses, p[1]) / std::sqrt(dx * dx + dy * dy);
    }
    return kinetic - potential;
}

// Taken about the origin of the coordinates, not the centre of mass.
double angularMomentum(const StateVector& s, const Masses& masses) {
    double sum = 0;
    for (int b = 0; b < 3; ++b) {
        const auto i = static_cast<std::size_t>(b);
        sum += massOf(masses, b) * (s[i] * s[9 + i] - s[3 + i] * s[6 + i]);
    }
    return sum;
}

ConservedQuantities conservedQuantities(const StateVector& state, const Masses& masses) {
    return {totalEnergy(state, masses), angularMomentum(state, masses)};
}

double relativeChange(double start, double now) {
    return start == 0 ? now - start : (now - start) / std::fabs(start);
}

std::size_t writeConservedReadout(const ConservedQuantities& start, const ConservedQuantities& now,
                                  char* out, std::size_t capacity) {
    Writer w(out, capacity);
    w << "E ";
    fixed4(w, now.energy);
    w << " ("
      << "\xce\x94"
      << " ";
    change(w, relativeChange(start.energy, now.energy));
    w << ") "
      << "\xc2\xb7"
      << " L ";
    fixed4(w, now.angularMomentum);
    w << " ("
      << "\xce\x94"
      << " ";
    change(w, relativeChange(start.angularMomentum, now.angularMomentum));
    w << ")";
    return w.end();
}

std::string conservedReadout(const ConservedQuantities& start, const ConservedQuantities& now) {
    char buffer[conservedReadoutCapacity];
    const std::size_t n = writeConservedReadout(start, now, buffer, sizeof buffer);
    return std::string(buffer, n);
}

}  // namespace threebody
