#include "modules/effects/filter_table.h"

#include "engine/exact_math.h"
#include "engine/float_constants.h"
#include "engine/maths.h"

namespace kel {

namespace {

constexpr double kFrequencyUnit = 0.007575757801532745;  // float nearest 1/132
constexpr double kFrequencyExponent = 1.7000000476837158;
constexpr double kOneTenth = 0.10000000149011612;
constexpr double kInverse197 = 0.005076142027974129;
constexpr double kInverse127 = kInv127;

double fourthPower(double v) { return ((v * v) * v) * v; }

// Every rate asked for keeps its own table, in a list that only grows. The
// engine runs at one rate, so in practice there is exactly one; tables are
// never released, since Filters of any loaded song may point into them.
struct TableForRate {
    float inverseSampleRate;
    FilterTable table;
    const TableForRate* next;
};
const TableForRate* gTables = nullptr;

}  // namespace

// The four kinds share each frequency's sine and cosine, and the band-pass
// and the notch share each alpha, the hyperbolic sine that costs most of the
// fill: each is computed once and used for every entry that has it.
void FilterTable::fill(float inverseSampleRate) {
    const double r = inverseSampleRate;
    for (int i = 0; i < kFilterFrequencies; ++i) {
        const double f = 30.0 + 13000.0 * maths::pow((i + 5) * kFrequencyUnit, kFrequencyExponent);
        const double omega = f * r * kTwoPi;
        const double W = toFloat(omega);
        const double S = toFloat(maths::sin(omega));
        const double C = toFloat(maths::cos(omega));
        for (int j = 0; j < kFilterResonances; ++j) {
            const double q = (i + 70) * j * kInverse197 * kInverse127;
            const double shelfAlpha = S / (kOneTenth + 150.0 * fourthPower(q));  // low- and high-pass
            const double p = fourthPower(j * kInverse127);
            const double bandAlpha = S * maths::sinh((kOneTenth + 4.0 * p) * W / S);  // band-pass and notch
            for (int kind = 0; kind < kFilterKinds; ++kind) {
                const double alpha = kind == LowPass || kind == HighPass ? shelfAlpha : bandAlpha;
                double b0, b1, b2;
                switch (kind) {
                case LowPass:
                    b0 = (1.0 - C) / 2.0, b1 = 1.0 - C, b2 = (1.0 - C) / 2.0;
                    break;
                case HighPass:
                    b0 = (1.0 + C) / 2.0, b1 = -(1.0 + C), b2 = (1.0 + C) / 2.0;
                    break;
                case BandPass:
                    b0 = alpha, b1 = 0.0, b2 = -alpha;
                    break;
                default:
                    b0 = 1.0, b1 = -2.0 * C, b2 = 1.0;
                    break;
                }
                const double a0 = 1.0 + alpha;
                float* c = entries_[kind][i][j].c;
                c[0] = toFloat(b0 / a0);
                c[1] = toFloat(b1 / a0);
                c[2] = toFloat(b2 / a0);
                c[3] = toFloat(2.0 * C / a0);
                c[4] = toFloat(-(1.0 - alpha) / a0);
            }
        }
    }
}

const FilterTable& filterTable(float inverseSampleRate) {
    for (const TableForRate* t = gTables; t != nullptr; t = t->next)
        if (t->inverseSampleRate == inverseSampleRate) return t->table;
    auto* added = new TableForRate{inverseSampleRate, {}, gTables};
    added->table.fill(inverseSampleRate);
    gTables = added;
    return added->table;
}

}  // namespace kel
