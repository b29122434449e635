#include "engine/cabinet_impulses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "tests/test_support.h"

namespace flm {
namespace {

const double kRates[kCabinetRateSets] = {44100.0, 48000.0, 88200.0, 96000.0};
const char* const kNames[kCabinetCount] = {"1x15", "4x10", "8x10"};

struct Figures {
    int peakTap;
    double peakValue;
    double sum;
    double energy;
    int energyTap;  // tap by which 99 % of the energy is reached
};

const Figures kFigures[kCabinetRateSets][kCabinetCount] = {
    {{6, 0.118174, -0.00230992, 0.122691, 195},
     {1, 0.253967, 0.000548859, 0.264614, 191},
     {4, 0.108068, -0.0786397, 0.107101, 443}},
    {{6, 0.109328, -0.00401624, 0.112927, 208},
     {2, 0.231997, -0.00713855, 0.226961, 190},
     {5, 0.100457, -0.0996755, 0.0991674, 472}},
    {{12, 0.0607124, -0.039691, 0.0627919, 299},
     {4, 0.137686, -0.0288824, 0.133336, 270},
     {9, 0.0615918, -0.236211, 0.0607056, 483}},
    {{14, 0.0560644, -0.0495083, 0.0579842, 319},
     {5, 0.137924, -0.0149344, 0.142076, 292},
     {11, 0.0629368, -0.222589, 0.0655193, 467}},
};

const double kPointHz[9] = {40, 80, 160, 315, 630, 1250, 2500, 5000, 10000};

struct Voicing {
    double pointDb[9];
    double maxDb;
    double maxHz;
};

const Voicing kVoicings[kCabinetCount] = {
    {{-21.7, -8.5, -5.3, 0.3, 0.5, 1.9, -9.0, -32.5, -34.6}, 4.0, 420.0},
    {{-6.0, 1.6, 0.4, 1.0, -1.6, 2.6, -19.4, -1.0, -10.0}, 4.5, 900.0},
    {{-0.7, 8.8, 3.0, -0.4, -2.9, -3.6, -9.0, -8.9, -29.5}, 9.6, 96.0},
};

const double* response(int set, int cabinet) {
    return kCabinetImpulses + set * kCabinetSetStride + cabinet * kCabinetTaps;
}

double magnitudeDb(const double* h, double hz, double rate) {
    std::complex<double> sum = 0.0;
    for (int k = 0; k < kCabinetTaps; ++k) {
        sum += h[k] * std::polar(1.0, -2.0 * test::kPi * hz * k / rate);
    }
    return 10.0 * std::log10(std::norm(sum));
}

// 40 Hz to 16 kHz at 1/48 octave, both ends included: fine enough to sample
// the narrow notches of the multi-driver cabinet, which a coarser grid skips.
std::vector<double> comparisonGrid() {
    std::vector<double> hz;
    for (int i = 0;; ++i) {
        const double f = 40.0 * std::pow(2.0, i / 48.0);
        if (f >= 16000.0 * (1.0 - 1e-12)) {
            break;
        }
        hz.push_back(f);
    }
    hz.push_back(16000.0);
    return hz;
}

TEST(CabinetImpulses, EveryTapIsNonZero) {
    for (int i = 0; i < kCabinetRateSets * kCabinetSetStride; ++i) {
        ASSERT_NE(kCabinetImpulses[i], 0.0) << "element " << i;
    }
}

TEST(CabinetImpulses, TimeFiguresMatchEveryResponse) {
    for (int set = 0; set < kCabinetRateSets; ++set) {
        for (int cab = 0; cab < kCabinetCount; ++cab) {
            SCOPED_TRACE(testing::Message() << "set " << set << " " << kNames[cab]);
            const Figures& want = kFigures[set][cab];
            const double* h = response(set, cab);
            int peak = 0;
            double sum = 0.0;
            double energy = 0.0;
            for (int k = 0; k < kCabinetTaps; ++k) {
                if (std::fabs(h[k]) > std::fabs(h[peak])) {
                    peak = k;
                }
                sum += h[k];
                energy += h[k] * h[k];
            }
            int energyTap = 0;
            double running = 0.0;
            while (running + h[energyTap] * h[energyTap] < 0.99 * energy) {
                running += h[energyTap] * h[energyTap];
                ++energyTap;
            }
            EXPECT_LE(std::abs(peak - want.peakTap), 1);
            EXPECT_NEAR(h[peak], want.peakValue, 0.1 * want.peakValue);
            EXPECT_NEAR(sum, want.sum, 0.01);
            EXPECT_NEAR(energy, want.energy, 0.05 * want.energy);
            EXPECT_NEAR(energyTap, want.energyTap, 0.1 * want.energyTap);
        }
    }
}

TEST(CabinetImpulses, FirstSetHasTheVoicingOfEachCabinet) {
    for (int cab = 0; cab < kCabinetCount; ++cab) {
        SCOPED_TRACE(kNames[cab]);
        const Voicing& want = kVoicings[cab];
        const double* h = response(0, cab);
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(magnitudeDb(h, kPointHz[i], 44100.0), want.pointDb[i], 1.5)
                << kPointHz[i] << " Hz";
        }
        double maxDb = -1e9;
        double maxHz = 0.0;
        for (double hz = 10.0; hz < 22050.0; hz *= 1.004) {
            const double db = magnitudeDb(h, hz, 44100.0);
            if (db > maxDb) {
                maxDb = db;
                maxHz = hz;
            }
        }
        EXPECT_NEAR(maxDb, want.maxDb, 1.0);
        EXPECT_NEAR(maxHz, want.maxHz, 0.15 * want.maxHz);
    }
}

TEST(CabinetImpulses, ComparisonGridSpansTheBandAtOneFortyEighthOctave) {
    const std::vector<double> grid = comparisonGrid();
    ASSERT_EQ(grid.size(), 416u);
    EXPECT_EQ(grid.front(), 40.0);
    EXPECT_EQ(grid.back(), 16000.0);
    for (size_t i = 1; i + 1 < grid.size(); ++i) {
        EXPECT_NEAR(grid[i] / grid[i - 1], std::pow(2.0, 1.0 / 48.0), 1e-12) << i;
    }
    EXPECT_LE(grid.back() / grid[grid.size() - 2], std::pow(2.0, 1.0 / 48.0));
}

TEST(CabinetImpulses, OtherRatesKeepTheFirstSetsMagnitude) {
    const std::vector<double> grid = comparisonGrid();
    for (int cab = 0; cab < kCabinetCount; ++cab) {
        std::vector<double> reference;
        for (double hz : grid) {
            reference.push_back(magnitudeDb(response(0, cab), hz, 44100.0));
        }
        for (int set = 1; set < kCabinetRateSets; ++set) {
            SCOPED_TRACE(testing::Message() << "set " << set << " " << kNames[cab]);
            double worst = 0.0;
            double worstHz = 0.0;
            int withinTwoDb = 0;
            for (size_t i = 0; i < grid.size(); ++i) {
                const double dev =
                    std::fabs(magnitudeDb(response(set, cab), grid[i], kRates[set]) - reference[i]);
                if (dev > worst) {
                    worst = dev;
                    worstHz = grid[i];
                }
                withinTwoDb += dev <= 2.0 ? 1 : 0;
            }
            EXPECT_LE(worst, set == 1 ? 0.5 : 5.0) << "at " << worstHz << " Hz";
            // Mostly within 2 dB: the greater part of the grid.
            if (set > 1) {
                EXPECT_GT(2 * withinTwoDb, static_cast<int>(grid.size()));
            }
        }
    }
}

}  // namespace
}  // namespace flm
