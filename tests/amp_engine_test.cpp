#include "engine/amp_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "engine/value_maps.h"
#include "tests/allocation_hook.h"

namespace flm {
namespace {

constexpr double kThird = 1.0 / 3.0;
constexpr double kTwoThirds = 2.0 / 3.0;

// Feeds blocks through an engine and keeps the three buffers.
class EngineRun {
  public:
    explicit EngineRun(AmpEngine& e) : engine(e) {}

    void block(const std::vector<double>& input) {
        const int n = static_cast<int>(input.size());
        mono = input;
        left.assign(input.size(), 0.0);
        right.assign(input.size(), 0.0);
        engine.process(mono.data(), left.data(), right.data(), n);
    }
    void silence(int n) { block(std::vector<double>(static_cast<size_t>(n), 0.0)); }

    AmpEngine& engine;
    std::vector<double> mono, left, right;
};

TEST(AmpEngine, StartsAt44100WithSilentMeters) {
    AmpEngine engine;
    EXPECT_EQ(engine.sampleRate(), 44100.0);
    EXPECT_DOUBLE_EQ(engine.meterDecay(), 0.9998428361201173);
    EXPECT_EQ(engine.inputMeterLevel(), 0.0);
    EXPECT_EQ(engine.outputMeterLevel(), 0.0);
    EXPECT_EQ(engine.getInputMeter(), 0.0);
    EXPECT_EQ(engine.getOutputMeter(), 0.0);
    EXPECT_TRUE(engine.engineSwitch().enabled());
    EXPECT_EQ(engine.engineSwitch().rate(), 44100.0);
}

TEST(AmpEngine, RateChangesRetuneDecayAndIgnoreBadRates) {
    AmpEngine engine;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double fs : {44100.0, 0.0, -1.0, nan}) {
        engine.setSampleRate(fs);
        EXPECT_EQ(engine.sampleRate(), 44100.0) << fs;
        EXPECT_DOUBLE_EQ(engine.meterDecay(), 0.9998428361201173) << fs;
    }
    EngineRun run(engine);
    run.block({0.5});
    const double held = engine.inputMeterLevel();

    engine.setSampleRate(48000.0);
    EXPECT_EQ(engine.sampleRate(), 48000.0);
    EXPECT_DOUBLE_EQ(engine.meterDecay(), std::pow(0.5, 1.0 / 4800.0));
    EXPECT_EQ(engine.engineSwitch().rate(), 48000.0);
    EXPECT_EQ(engine.inputMeterLevel(), held) << "a rate change keeps the meters";
}

struct LedCase {
    double level;
    double reading;
};

TEST(AmpEngine, LedStepsAreStrictAboveEachThreshold) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const LedCase cases[] = {
        {0.0, 0.0},          {nan, 0.0},        {0.01, 0.0},   {0.0101, kThird}, {0.125, kThird},
        {0.126, kTwoThirds}, {1.0, kTwoThirds}, {1.0001, 1.0}, {1.21, 1.0},      {1e300, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ledReading(c.level, 0.0, -9.0), c.reading) << c.level;
    }
    // A channel meter's own thresholds.
    EXPECT_DOUBLE_EQ(ledReading(1.0, -1.0, -6.0), 1.0);
    EXPECT_DOUBLE_EQ(ledReading(0.5, -1.0, -6.0), kTwoThirds);
}

TEST(AmpEngine, InputMeterHoldsTheSquareOfOneSample) {
    AmpEngine engine;
    EngineRun run(engine);
    run.block({0.5});
    EXPECT_DOUBLE_EQ(engine.inputMeterLevel(), 0.25);
    EXPECT_DOUBLE_EQ(engine.getInputMeter(), kTwoThirds);
    run.block({1.1});
    EXPECT_DOUBLE_EQ(engine.getInputMeter(), 1.0);
    run.block({1.0});
    EXPECT_GT(engine.inputMeterLevel(), 1.0) << "a quieter sample does not replace a held peak";
}

// One sample of 1.1, then silence: the reading falls through the steps at the
// times the held power halves to each threshold, at any sample rate.
TEST(AmpEngine, InputMeterDecaysThroughTheStepsOnTime) {
    struct Mark {
        double seconds;
        double reading;
    };
    const Mark marks[] = {{0.026, 1.0},    {0.029, kTwoThirds}, {0.325, kTwoThirds},
                          {0.328, kThird}, {0.690, kThird},     {0.694, 0.0}};
    for (double fs : {44100.0, 96000.0}) {
        AmpEngine engine;
        engine.setSampleRate(fs);
        EngineRun run(engine);
        run.block({1.1});
        int done = 1;
        for (const auto& m : marks) {
            const int target = static_cast<int>(m.seconds * fs);
            run.silence(target - done);
            done = target;
            EXPECT_DOUBLE_EQ(engine.getInputMeter(), m.reading) << fs << " Hz at " << m.seconds;
        }
    }
}

TEST(AmpEngine, InputMeterIsMeasuredBeforeTheNoise) {
    AmpEngine engine;
    EngineRun run(engine);
    run.silence(512);
    EXPECT_EQ(engine.inputMeterLevel(), 0.0);
}

TEST(AmpEngine, OutputMeterLevelIsNeverNegative) {
    AmpEngine engine;
    EngineRun run(engine);
    std::vector<double> input(1024);
    for (size_t i = 0; i < input.size(); ++i) {
        input[i] = 0.8 * std::sin(0.05 * static_cast<double>(i));
    }
    run.block(input);
    EXPECT_GE(engine.outputMeterLevel(), 0.0);
    EXPECT_GE(engine.getOutputMeter(), 0.0);
}

// The output meter holds the louder channel's power with one decay per
// sample index, not one per channel.
TEST(AmpEngine, OutputMeterDecaysOncePerSampleIndex) {
    AmpEngine engine;
    engine.setParameter(AmpEngine::kChannel, 0.5);  // both channels
    EngineRun run(engine);
    std::vector<double> input(600);
    for (size_t i = 0; i < input.size(); ++i) {
        input[i] = 0.5 * std::sin(0.03 * static_cast<double>(i));
    }
    run.block(input);
    double once = 0.0;
    double twice = 0.0;
    for (size_t i = 0; i < input.size(); ++i) {
        const double l = run.left[i] * run.left[i];
        const double r = run.right[i] * run.right[i];
        once = engine.meterDecay() * once;
        once = l >= once ? l : once;
        once = r >= once ? r : once;
        twice = engine.meterDecay() * twice;
        twice = l >= twice ? l : twice;
        twice = engine.meterDecay() * twice;
        twice = r >= twice ? r : twice;
    }
    ASSERT_GT(once, 1e-4);
    EXPECT_NEAR(engine.outputMeterLevel(), once, 1e-12 * once);
    EXPECT_GT(std::fabs(once - twice), 1e-6 * once) << "the case tells the two rules apart";
}

// Both engine meters, block by block over every length and through a change
// of channels and program values mid-stream, hold exactly the levels of the
// plain per-sample rule on the input and on the two outputs.
TEST(AmpEngine, MetersGiveTheBitsOfThePlainRuleOverEveryBlockLength) {
    const auto hold = [](double level, double decay, double x) {
        level = level * decay;
        level = level + 1e-10;
        level = level - 1e-10;
        return x * x >= level ? x * x : level;
    };
    AmpEngine engine;
    EngineRun run(engine);
    double in = 0.0;
    double out = 0.0;
    int t = 0;
    const int lengths[] = {512, 1, 3, 64, 511, 512, 0, 64, 3, 1, 511};
    for (int round = 0; round < 2; ++round) {
        for (int n : lengths) {
            std::vector<double> input(static_cast<size_t>(n));
            for (double& x : input) {
                x = 1.3 * std::sin(0.021 * t) * std::exp(-0.0004 * (t % 4000));
                ++t;
            }
            run.block(input);
            for (int i = 0; i < n; ++i) {
                const auto k = static_cast<size_t>(i);
                in = hold(in, engine.meterDecay(), input[k]);
                out = hold(out, engine.meterDecay(), run.left[k]);
                const double r = run.right[k] * run.right[k];
                out = r >= out ? r : out;
            }
            // The caller's mono buffer keeps the input.
            ASSERT_EQ(run.mono, input);
            ASSERT_EQ(engine.inputMeterLevel(), in) << round << " " << n;
            ASSERT_EQ(engine.outputMeterLevel(), out) << round << " " << n;
        }
        engine.setParameter(AmpEngine::kChannel, 0.5);  // both channels
        engine.setParameter(AmpEngine::kVolume, 0.9);
    }
    EXPECT_GT(in, 0.0);
    EXPECT_GT(out, 0.0);
}

TEST(AmpEngine, EmptyBlockTouchesNothing) {
    AmpEngine engine;
    EngineRun run(engine);
    run.block({0.9, -0.3});
    const double in = engine.inputMeterLevel();
    const double out = engine.outputMeterLevel();
    double mono[2] = {7.0, 7.0};
    double left[2] = {7.0, 7.0};
    double right[2] = {7.0, 7.0};
    engine.process(mono, left, right, 0);
    EXPECT_EQ(engine.inputMeterLevel(), in);
    EXPECT_EQ(engine.outputMeterLevel(), out);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mono[i], 7.0);
        EXPECT_EQ(left[i], 7.0);
        EXPECT_EQ(right[i], 7.0);
    }
}

TEST(AmpEngine, SwitchedOffEngineZeroesMetersAndWritesNoOutput) {
    AmpEngine engine;
    EngineRun run(engine);
    run.block(std::vector<double>(64, 0.5));
    engine.setParameter(AmpEngine::kEngineSwitchIndex, 0.2);
    EXPECT_FALSE(engine.engineSwitch().enabled());
    run.block(std::vector<double>(1000, 0.5));  // the 20 ms fade ends in here
    ASSERT_FALSE(engine.engineSwitch().active());

    std::vector<double> mono(32, 0.5), left(32, 7.0), right(32, 7.0);
    engine.process(mono.data(), left.data(), right.data(), 32);
    EXPECT_EQ(engine.inputMeterLevel(), 0.0);
    EXPECT_EQ(engine.outputMeterLevel(), 0.0);
    EXPECT_EQ(left, std::vector<double>(32, 7.0));
    EXPECT_EQ(right, std::vector<double>(32, 7.0));

    engine.setParameter(AmpEngine::kEngineSwitchIndex, 0.5);
    EXPECT_TRUE(engine.engineSwitch().enabled());
    EXPECT_TRUE(engine.engineSwitch().active());
}

TEST(AmpEngine, SteadyBlocksAllocateNothing) {
    AmpEngine engine;
    std::vector<double> mono(256), left(256), right(256);
    for (int warmUp = 0; warmUp < 2; ++warmUp) {
        engine.process(mono.data(), left.data(), right.data(), 256);
    }
    const long before = allocation_hook::count.load();
    for (int block = 0; block < 20; ++block) {
        for (size_t i = 0; i < mono.size(); ++i) {
            mono[i] =
                0.3 *
                std::sin(0.01 * static_cast<double>(i + 256 * static_cast<std::size_t>(block)));
        }
        engine.setParameter(AmpEngine::kGainA, 0.1 + 0.01 * block);
        engine.process(mono.data(), left.data(), right.data(), 256);
    }
    EXPECT_EQ(allocation_hook::count.load(), before);

    // A shorter block uses part of the buffers; a longer one than any before
    // grows them (the counter does count), once.
    engine.process(mono.data(), left.data(), right.data(), 128);
    EXPECT_EQ(allocation_hook::count.load(), before);
    std::vector<double> mono2(512), left2(512), right2(512);
    engine.process(mono2.data(), left2.data(), right2.data(), 512);
    const long grown = allocation_hook::count.load();
    EXPECT_GT(grown, before);
    for (int n : {511, 512, 1, 300, 512}) {
        engine.process(mono2.data(), left2.data(), right2.data(), n);
    }
    EXPECT_EQ(allocation_hook::count.load(), grown);
}

// A cabinet selection only records the request; the next block takes it over
// at its start and loads the new response without allocating.
TEST(AmpEngine, CabinetLoadHappensInTheNextBlockWithoutAllocating) {
    AmpEngine engine;
    std::vector<double> mono(256, 0.1), left(256), right(256);
    // The D.I. filters size their dry copies the first time they run at a
    // block length, like every module; one pass over the selections shows
    // them this one.
    for (int selection = 0; selection <= 4; ++selection) {
        engine.setParameter(AmpEngine::kCabinet, 0.25 * selection);
        engine.process(mono.data(), left.data(), right.data(), 256);
    }
    for (int selection = 3; selection >= 0; --selection) {
        engine.setParameter(AmpEngine::kCabinet, 0.25 * selection);
        EXPECT_EQ(engine.cabinet().requestedSelection(), selection);
        EXPECT_NE(engine.cabinet().selection(), selection) << "nothing loads outside a block";
        const long before = allocation_hook::count.load();
        std::fill(mono.begin(), mono.end(), 0.1);
        engine.process(mono.data(), left.data(), right.data(), 256);
        EXPECT_EQ(allocation_hook::count.load(), before) << selection;
        EXPECT_EQ(engine.cabinet().selection(), selection);
    }
}

}  // namespace
}  // namespace flm

// Whatever got into the rig, clearing its signal state brings the sound back
// at once and keeps every setting.
TEST(AmpEngine, ClearingSignalStateRecoversFromANonFiniteSample) {
    flm::AmpEngine poisoned;
    flm::AmpEngine reference;
    for (flm::AmpEngine* e : {&poisoned, &reference}) {
        e->setParameter(flm::AmpEngine::kCabinet, 0.75);  // 4x10 cabinet
        e->setParameter(flm::AmpEngine::kEq1, 0.8);
    }
    const int n = 512;
    std::vector<double> mono(n), left(n), right(n);
    double heard[2] = {0.0, 0.0};
    for (int block = 0; block < 60; ++block) {
        for (int k = 0; k < 2; ++k) {
            flm::AmpEngine& e = k == 0 ? poisoned : reference;
            for (int i = 0; i < n; ++i) {
                mono[static_cast<std::size_t>(i)] = 0.3 * std::sin(0.0078 * (block * n + i));
            }
            if (k == 0 && block == 5) {
                mono[7] = std::numeric_limits<double>::quiet_NaN();
            }
            e.process(mono.data(), left.data(), right.data(), n);
            if (k == 0 && block == 5) {
                EXPECT_TRUE(std::isnan(left[n - 1]));
                poisoned.clearSignalState();
                EXPECT_EQ(poisoned.inputMeterLevel(), 0.0);
                EXPECT_EQ(poisoned.outputMeterLevel(), 0.0);
                continue;
            }
            for (int i = 0; i < n; ++i) {
                ASSERT_TRUE(std::isfinite(left[static_cast<std::size_t>(i)])) << block;
                ASSERT_TRUE(std::isfinite(right[static_cast<std::size_t>(i)])) << block;
                if (block >= 20) {
                    heard[k] +=
                        left[static_cast<std::size_t>(i)] * left[static_cast<std::size_t>(i)];
                }
            }
        }
    }
    ASSERT_GT(heard[1], 0.0);
    EXPECT_NEAR(heard[0] / heard[1], 1.0, 0.1);
    for (int index = 0; index <= 54; ++index) {
        const double a = poisoned.parameterCacheEntry(index);
        const double b = reference.parameterCacheEntry(index);
        EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << index;
    }
}

// Without storage for a longer block, the engine runs it in pieces of the
// length it holds: exactly what a host sending those pieces would get.
TEST(AmpEngine, LongerBlockWithoutStorageRunsInPiecesOfTheOldLength) {
    flm::AmpEngine whole;
    flm::AmpEngine pieces;
    ASSERT_TRUE(whole.reserve(256));
    ASSERT_TRUE(pieces.reserve(256));
    std::vector<double> input(1024);
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = 0.3 * std::sin(0.01 * static_cast<double>(i));
    }
    std::vector<double> mono = input, left(1024), right(1024);
    allocation_hook::failNothrow = true;
    whole.process(mono.data(), left.data(), right.data(), 1024);
    allocation_hook::failNothrow = false;
    EXPECT_EQ(whole.blockCapacity(), 256);

    std::vector<double> mono2 = input, left2(1024), right2(1024);
    for (int offset = 0; offset < 1024; offset += 256) {
        pieces.process(mono2.data() + offset, left2.data() + offset, right2.data() + offset, 256);
    }
    EXPECT_EQ(left, left2);
    EXPECT_EQ(right, right2);
}
