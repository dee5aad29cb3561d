#include "modules/effects/filter_table.h"

#include <cmath>
#include <deque>
#include <memory>
#include <mutex>

#include "engine/exact_math.h"
#include "engine/float_constants.h"

namespace kel {

namespace {

constexpr double kFrequencyUnit = 0.007575757801532745;  // float nearest 1/132
constexpr double kFrequencyExponent = 1.7000000476837158;
constexpr double kOneTenth = 0.10000000149011612;
constexpr double kInverse197 = 0.005076142027974129;
constexpr double kInverse127 = kInv127;

double fourthPower(double v) { return ((v * v) * v) * v; }

// Every rate asked for keeps its own table. The engine runs at one rate, so in
// practice there is exactly one; tables are never released, since Filters of
// any loaded song may point into them.
struct TableForRate {
    float inverseSampleRate;
    std::unique_ptr<FilterTable> table;
};

}  // namespace

void FilterTable::fill(float inverseSampleRate) {
    const double r = inverseSampleRate;
    for (int kind = 0; kind < kFilterKinds; ++kind) {
        for (int i = 0; i < kFilterFrequencies; ++i) {
            const double f = 30.0 + 13000.0 * std::pow((i + 5) * kFrequencyUnit, kFrequencyExponent);
            const double omega = f * r * kTwoPi;
            const double W = toFloat(omega);
            const double S = toFloat(std::sin(omega));
            const double C = toFloat(std::cos(omega));
            for (int j = 0; j < kFilterResonances; ++j) {
                double alpha;
                if (kind == LowPass || kind == HighPass) {
                    const double q = (i + 70) * j * kInverse197 * kInverse127;
                    alpha = S / (kOneTenth + 150.0 * fourthPower(q));
                } else {
                    const double p = fourthPower(j * kInverse127);
                    alpha = S * std::sinh((kOneTenth + 4.0 * p) * W / S);
                }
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
    static std::mutex lock;
    // Never destroyed, so a song still playing while the process exits keeps its table.
    static auto* tables = new std::deque<TableForRate>();
    std::lock_guard<std::mutex> guard(lock);
    for (const TableForRate& t : *tables)
        if (t.inverseSampleRate == inverseSampleRate) return *t.table;
    auto table = std::make_unique<FilterTable>();
    table->fill(inverseSampleRate);
    tables->push_back({inverseSampleRate, std::move(table)});
    return *tables->back().table;
}

}  // namespace kel
