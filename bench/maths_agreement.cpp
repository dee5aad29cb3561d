// Measures how often the engine's maths unit and the C library disagree, over
// random arguments from the ranges the synthesiser's tables use and over every
// argument they actually use. Not a test: the C library is not correctly
// rounded everywhere (and picks other code on other processors), so the
// counts are figures to read, not to hold.
//
// Usage: maths_agreement [MILLIONS]   (random arguments per range, default 10)
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/maths.h"

namespace {

// Comparing bits rather than values tells +0 from -0 and lets a NaN equal an identical NaN, which
// == would not.
uint64_t bitsOf(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

struct Tally {
    uint64_t arguments = 0, differing = 0, beyondOneUlp = 0;
    void add(double mine, double library) {
        ++arguments;
        if (bitsOf(mine) == bitsOf(library)) return;
        ++differing;
        // Neighbouring doubles of one sign have consecutive bit patterns, so this difference
        // counts ulps: 1.0 against the next double above gives 1 or -1. Results of opposite sign,
        // even +0 and -0, land far apart and count as beyond one ulp.
        const int64_t d = static_cast<int64_t>(bitsOf(mine) - bitsOf(library));
        if (d > 1 || d < -1) ++beyondOneUlp;
    }
    void print(const char* what) const {
        std::printf("%-40s %10" PRIu64 " arguments %8" PRIu64 " differ (%.4f %%), %" PRIu64 " by more than 1 ulp\n",
                    what, arguments, differing, 100.0 * differing / arguments, beyondOneUlp);
    }
};

using Function = std::function<double(double)>;

// The generator is seeded with 1 on each call, so a range's arguments do not depend on which
// ranges ran before it, and repeated runs of one build can be compared.
void randomRange(const char* what, const Function& mine, const Function& library, double low, double high,
                 uint64_t count) {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> argument(low, high);
    Tally tally;
    for (uint64_t k = 0; k < count; ++k) {
        const double x = argument(random);
        tally.add(mine(x), library(x));
    }
    char label[96];
    std::snprintf(label, sizeof label, "%s on [%g, %g]", what, low, high);
    tally.print(label);
}

}  // namespace

int main(int argc, char** argv) {
    namespace maths = kel::maths;
    // Fractions work: 0.5 gives 500000 arguments per range. Text that is no number reads as 0,
    // which leaves the random tallies empty and their percentages 0/0.
    const uint64_t count = static_cast<uint64_t>((argc > 1 ? std::atof(argv[1]) : 10.0) * 1e6);
    // std::sin is overloaded and cannot initialise a Function by name alone; the lambda picks the
    // double version.
    const Function mySin = [](double x) { return maths::sin(x); }, libSin = [](double x) { return std::sin(x); };
    const Function myCos = [](double x) { return maths::cos(x); }, libCos = [](double x) { return std::cos(x); };
    const Function mySinh = [](double x) { return maths::sinh(x); }, libSinh = [](double x) { return std::sinh(x); };
    const double frequencyExponent = 1.7000000476837158, semitone = 1.0594631433486938;

    std::printf("random arguments:\n");
    randomRange("sin", mySin, libSin, -7.0, 7.0, count);
    randomRange("cos", myCos, libCos, -7.0, 7.0, count);
    // Covers the filter bases below, which run from about 0.038 (i = 0) to 1.0 (i = 127).
    randomRange("pow(x, 1.7)", [&](double x) { return maths::pow(x, frequencyExponent); },
                [&](double x) { return std::pow(x, frequencyExponent); }, 0.03, 1.01, count);
    randomRange("pow(semitone, y)", [&](double y) { return maths::pow(semitone, y); },
                [&](double y) { return std::pow(semitone, y); }, -0.5, 0.51, count);
    randomRange("expm1", [](double x) { return maths::expm1(x); }, [](double x) { return std::expm1(x); }, 0.05,
                10.0, count);
    randomRange("sinh", mySinh, libSinh, 0.05, 10.0, count);

    std::printf("every argument the tables use (filter table at 44100 and 48000 Hz):\n");
    Tally waveSin, noiseCos, tuningPow, filterPow, filterSin, filterCos, filterSinh;
    // The first argument sweeps one full turn; the second runs from a quarter turn to just under a
    // half, where sine traces the first quarter of a cosine. Together they tally 4096 arguments.
    for (int j = 0; j < 2048; ++j) {
        const double x = j * static_cast<double>(1.0f / 2048.0f);
        waveSin.add(maths::sin(x * 6.2831854820251465), std::sin(x * 6.2831854820251465));
        waveSin.add(maths::sin((x + 1.0) * 1.5707963705062866), std::sin((x + 1.0) * 1.5707963705062866));
    }
    for (int r = 0; r < 32768; ++r)
        noiseCos.add(maths::cos(r * 0.00019175345369149), std::cos(r * 0.00019175345369149));
    // Byte 127 is the centre, with exponent 0; bytes 0 and 254 give about -0.5 and +0.5, inside
    // the random range above.
    for (int byte = 0; byte < 255; ++byte) {
        const double y = (byte - 127) * 0.003937007859349251;
        tuningPow.add(maths::pow(semitone, y), std::pow(semitone, y));
    }
    for (const int rate : {44100, 48000}) {
        // Rounded to single precision before widening; keeping the full double would test slightly
        // different angles.
        const double inverseRate = static_cast<float>(1.0 / rate);
        for (int i = 0; i < 128; ++i) {
            const double base = (i + 5) * 0.007575757801532745;
            filterPow.add(maths::pow(base, frequencyExponent), std::pow(base, frequencyExponent));
            // Uses the library's pow for both sides, so a disagreement in pow cannot leak into the
            // sine, cosine and sinh tallies.
            const double omega = (30.0 + 13000.0 * std::pow(base, frequencyExponent)) * inverseRate * 6.2831854820251465;
            filterSin.add(maths::sin(omega), std::sin(omega));
            filterCos.add(maths::cos(omega), std::cos(omega));
            const double W = static_cast<float>(omega), S = static_cast<float>(std::sin(omega));
            for (int j = 0; j < 128; ++j) {
                const double v = j * 0.007874015718698502;
                // Stays within the random sinh range: about 0.1 at j = 0 for low frequencies, and
                // about 7.9 at i = j = 127 and 44100 Hz, where W / S is near 1.93.
                const double x = (0.10000000149011612 + 4.0 * (((v * v) * v) * v)) * W / S;
                filterSinh.add(maths::sinh(x), std::sinh(x));
            }
        }
    }
    waveSin.print("sine and quarter-cosine tables (sin)");
    noiseCos.print("noise table, every rand value (cos)");
    tuningPow.print("tuning byte (pow)");
    // The bases do not depend on the rate, so each of the 128 is counted twice here.
    filterPow.print("filter frequencies (pow)");
    filterSin.print("filter angles (sin)");
    filterCos.print("filter angles (cos)");
    filterSinh.print("filter band widths (sinh)");
    return 0;
}
