#include "engine/tuner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace flm {
namespace {

using flm::test::kPi;

struct Reading {
    int32_t note;
    double deviation;
    std::string name;
};

Reading readTuner(const Tuner& tuner) {
    Reading r{-1, -1.0, ""};
    char name[8];
    std::memset(name, 'x', sizeof name);
    tuner.getDisplay(&r.note, &r.deviation, name);
    r.name.assign(name, strnlen(name, sizeof name));
    return r;
}

// Feeds seconds of a sine in blocks of 512, the way the plug-in does.
void feedSine(Tuner& tuner, double hz, double seconds, double rate = 44100.0,
              double amplitude = 0.5) {
    const int total = static_cast<int>(seconds * rate);
    std::vector<double> block(512);
    int done = 0;
    static double phase = 0.0;
    while (done < total) {
        const int n = std::min(512, total - done);
        for (int i = 0; i < n; ++i) {
            block[static_cast<std::size_t>(i)] = amplitude * std::sin(phase);
            phase += 2.0 * kPi * hz / rate;
            if (phase > 2.0 * kPi) {
                phase -= 2.0 * kPi;
            }
        }
        tuner.process(block.data(), n);
        done += n;
    }
}

double centsAbove(double hz, double cents) {
    return hz * std::pow(2.0, cents / 1200.0);
}

// Sample count of one period of a note at 44.1 kHz.
int32_t countOf(const Tuner& tuner, int note) {
    return static_cast<int32_t>(std::lround(44100.0 / tuner.getNoteFrequency(note)));
}

TEST(Tuner, NoteTableFromReferenceOutward) {
    Tuner tuner;
    const struct {
        int k;
        double hz;
        const char* name;
    } rows[] = {{0, 30.868, "B"},          {1, 32.703, "C"},    {22, 110.0, "A"},
                {34, 220.0, "A"},          {46, 440.0, "A"},    {58, 880.0, "A"},
                {71, 1864.655, "A# / Bb"}, {72, 1975.533, "B"}, {37, 261.626, "C"},
                {47, 466.164, "A# / Bb"}};
    for (const auto& row : rows) {
        EXPECT_NEAR(tuner.getNoteFrequency(row.k), row.hz, 1e-3) << row.k;
        EXPECT_STREQ(Tuner::noteName(row.k), row.name) << row.k;
    }
    EXPECT_EQ(tuner.getNoteFrequency(46), 440.0);
    for (int k = 1; k < Tuner::kNoteCount; ++k) {
        EXPECT_NEAR(tuner.getNoteFrequency(k) / tuner.getNoteFrequency(k - 1),
                    std::pow(2.0, 1.0 / 12.0), 1e-12);
    }
}

TEST(Tuner, NewTunerShowsNoNote) {
    Tuner tuner;
    const Reading r = readTuner(tuner);
    EXPECT_EQ(r.note, 72);
    EXPECT_EQ(r.name, "--");
    EXPECT_EQ(r.deviation, 0.0);
    EXPECT_EQ(tuner.getSampleRate(), 44100.0);
}

TEST(Tuner, DigitalSilenceFillsWindowWithTopNote) {
    Tuner tuner;
    std::vector<double> zeros(44100, 0.0);
    tuner.process(zeros.data(), static_cast<int32_t>(zeros.size()));
    tuner.process(zeros.data(), static_cast<int32_t>(zeros.size()));
    const Reading r = readTuner(tuner);
    EXPECT_EQ(r.note, 72);
    EXPECT_EQ(r.name, "--");
    EXPECT_EQ(r.deviation, 0.0);
    // One-sample periods, two per sample, cut at 1.35 s.
    EXPECT_LE(tuner.getWindowTotal(), Tuner::kWindowSeconds);
    EXPECT_NEAR(tuner.getWindowTotal(), Tuner::kWindowSeconds, 1.0 / 44100.0);
    EXPECT_EQ(tuner.getVotes(72), static_cast<int32_t>(tuner.queuedPeriods()));
}

TEST(Tuner, SteadySinesReadTheirNote) {
    const struct {
        double hz;
        int note;
        const char* name;
    } cases[] = {{110.0, 22, "A"}, {440.0, 46, "A"}, {466.16, 47, "A# / Bb"}, {261.63, 37, "C"}};
    for (const auto& c : cases) {
        Tuner tuner;
        feedSine(tuner, c.hz, 2.0);
        const Reading r = readTuner(tuner);
        EXPECT_EQ(r.note, c.note) << c.hz;
        EXPECT_EQ(r.name, c.name) << c.hz;
        EXPECT_NEAR(r.deviation, 0.5, 0.01) << c.hz;
    }
}

TEST(Tuner, NeedleFollowsCentsWithinBounds) {
    const struct {
        double cents;
        double deviation;
        double tolerance;
    } cases[] = {{10.0, 0.7, 0.01}, {30.0, 0.99, 0.0}, {-30.0, 0.08, 0.0}, {-10.0, 0.3, 0.01}};
    for (const auto& c : cases) {
        Tuner tuner;
        feedSine(tuner, centsAbove(440.0, c.cents), 2.0);
        const Reading r = readTuner(tuner);
        EXPECT_EQ(r.note, 46) << c.cents;
        EXPECT_NEAR(r.deviation, c.deviation, c.tolerance) << c.cents;
    }
}

TEST(Tuner, ConfidenceNeedsTwelveSeventyThirds) {
    // Evenly over seven notes each holds 1/7 < 12/73; over six 1/6 >= 12/73.
    for (int notes : {7, 6}) {
        Tuner tuner;
        for (int round = 0; round < 10; ++round) {
            for (int k = 30; k < 30 + notes; ++k) {
                tuner.addPeriod(countOf(tuner, k));
            }
        }
        ASSERT_LT(tuner.getWindowTotal(), Tuner::kWindowSeconds);
        const Reading r = readTuner(tuner);
        if (notes == 7) {
            EXPECT_EQ(r.note, 0);
            EXPECT_EQ(r.name, "--");
            EXPECT_EQ(r.deviation, 0.0);
        } else {
            // Ties go to the highest of the six.
            EXPECT_EQ(r.note, 35);
            EXPECT_EQ(r.name, Tuner::noteName(35));
            EXPECT_GT(r.deviation, 0.0);
        }
    }
}

TEST(Tuner, EqualVotesGoToHigherNote) {
    Tuner tuner;
    for (int i = 0; i < 20; ++i) {
        tuner.addPeriod(countOf(tuner, 46));
        tuner.addPeriod(countOf(tuner, 40));
    }
    ASSERT_EQ(tuner.getVotes(46), 20);
    ASSERT_EQ(tuner.getVotes(40), 20);
    EXPECT_EQ(readTuner(tuner).note, 46);
    tuner.addPeriod(countOf(tuner, 40));
    EXPECT_EQ(readTuner(tuner).note, 40);
}

TEST(Tuner, PeriodAtHertzMidpointGoesToLowerNote) {
    // A one-sample period at a rate equal to the mean of two neighbours'
    // frequencies lies on their border in hertz.
    int ties = 0;
    for (int k = 1; k < 71; ++k) {
        Tuner probe;
        const double lo = probe.getNoteFrequency(k);
        const double hi = probe.getNoteFrequency(k + 1);
        const double rate = 0.5 * (lo + hi);
        const double period = 1.0 / rate;
        const double errLo = std::fabs(1.0 - period * lo);
        const double errHi = std::fabs(1.0 - period * hi);
        Tuner tuner;
        tuner.setSampleRate(rate);
        tuner.addPeriod(1);
        const int expected = errHi < errLo ? k + 1 : k;
        EXPECT_EQ(tuner.getVotes(expected), 1) << k;
        if (errLo == errHi) {
            ++ties;
            EXPECT_EQ(tuner.getVotes(k), 1) << k;
        }
        // Just above the border the upper note wins: the border is in hertz,
        // about 50.7 cents above the lower note, not at 50 cents.
        Tuner above;
        above.setSampleRate(centsAbove(lo, 50.6));
        above.addPeriod(1);
        EXPECT_EQ(above.getVotes(k), 1) << k;
        Tuner beyond;
        beyond.setSampleRate(centsAbove(lo, 50.8));
        beyond.addPeriod(1);
        EXPECT_EQ(beyond.getVotes(k + 1), 1) << k;
    }
    EXPECT_GT(ties, 0);
}

TEST(Tuner, OldNoteHoldsUntilWindowHasPassed) {
    // Both sides queue a period per cycle, so the 1.35 s of periods span
    // 0.675 s of signal. Votes count periods: 440 Hz gives 880 a second and
    // 110 Hz 220, so the low tone wins only after about 0.54 s.
    Tuner tuner;
    feedSine(tuner, 440.0, 3.0);
    ASSERT_EQ(readTuner(tuner).note, 46);
    feedSine(tuner, 110.0, 0.25);
    EXPECT_EQ(readTuner(tuner).note, 46);
    feedSine(tuner, 110.0, 0.25);
    EXPECT_EQ(readTuner(tuner).note, 46);
    EXPECT_GT(tuner.getVotes(46), 0);
    feedSine(tuner, 110.0, 0.1);
    EXPECT_EQ(readTuner(tuner).note, 22);
    feedSine(tuner, 110.0, 0.1);
    EXPECT_EQ(tuner.getVotes(46), 0);
    EXPECT_EQ(tuner.getPeriodSum(46), 0.0);
    EXPECT_EQ(readTuner(tuner).note, 22);
}

TEST(Tuner, WindowKeepsVotesAndSumsConsistent) {
    Tuner tuner;
    for (int i = 0; i < 2000; ++i) {
        tuner.addPeriod(100 + (i * 37) % 900);
        ASSERT_LE(tuner.getWindowTotal(), Tuner::kWindowSeconds);
    }
    int32_t votes = 0;
    double sums = 0.0;
    for (int k = 0; k < Tuner::kNoteCount; ++k) {
        votes += tuner.getVotes(k);
        sums += tuner.getPeriodSum(k);
    }
    EXPECT_EQ(static_cast<std::size_t>(votes), tuner.queuedPeriods());
    EXPECT_NEAR(sums, tuner.getWindowTotal(), 1e-9);
}

TEST(Tuner, QueueStorageOnlyGrows) {
    Tuner tuner;
    std::vector<double> zeros(44100, 0.0);
    tuner.process(zeros.data(), 44100);
    tuner.process(zeros.data(), 44100);
    const std::size_t silenceEntries = tuner.queuedPeriods();
    // 1.35 s of one-sample periods: 59,535 at 44.1 kHz.
    EXPECT_NEAR(static_cast<double>(silenceEntries), 59535.0, 1.0);
    const std::size_t capacity = tuner.queueCapacity();
    EXPECT_GE(capacity, silenceEntries);
    feedSine(tuner, 440.0, 2.0);
    EXPECT_LT(tuner.queuedPeriods(), 2000u);
    EXPECT_EQ(tuner.queueCapacity(), capacity);
    tuner.process(zeros.data(), 44100);
    tuner.process(zeros.data(), 44100);
    EXPECT_EQ(tuner.queueCapacity(), capacity);
}

TEST(Tuner, SampleRateChangesOnlyForNewPositiveRates) {
    Tuner tuner;
    for (double rate : {0.0, -1.0, 44100.0, std::nan("")}) {
        tuner.setSampleRate(rate);
        EXPECT_EQ(tuner.getSampleRate(), 44100.0) << rate;
    }
    tuner.setSampleRate(48000.0);
    EXPECT_EQ(tuner.getSampleRate(), 48000.0);
    feedSine(tuner, 261.63, 2.0, 48000.0);
    const Reading r = readTuner(tuner);
    EXPECT_EQ(r.note, 37);
    EXPECT_EQ(r.name, "C");
}

TEST(Tuner, OutOfRangeInputShowsNoNote) {
    Tuner tuner;
    feedSine(tuner, 20.0, 3.0, 44100.0, 0.9);
    EXPECT_EQ(readTuner(tuner).name, "--");
    Tuner high;
    feedSine(high, 5000.0, 2.0);
    const Reading r = readTuner(high);
    EXPECT_EQ(r.note, 72);
    EXPECT_EQ(r.name, "--");
}

}  // namespace
}  // namespace flm
