// What the parameter map sends to each module, read from the records of the
// module stand-ins. Only the helpers below touch those records.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/amp_engine.h"
#include "engine/value_maps.h"

namespace flm {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One module parameter as the engine addresses it.
struct Target {
    const char* name;
    std::function<const StandInRecord&(const AmpEngine&)> module;
    int parameter;
};

double received(const AmpEngine& e, const Target& t) {
    return t.module(e).lastParameter(t.parameter);
}
int calls(const AmpEngine& e, const Target& t) {
    return t.module(e).parameterCalls(t.parameter);
}

const StandInRecord& splitter(const AmpEngine& e) {
    return e.bandSplitter();
}
const StandInRecord& chanA(const AmpEngine& e) {
    return e.channelA();
}
const StandInRecord& chanB(const AmpEngine& e) {
    return e.channelB();
}
const StandInRecord& mixer(const AmpEngine& e) {
    return e.channelMixer();
}
const StandInRecord& chorus(const AmpEngine& e) {
    return e.chorus();
}
const StandInRecord& reverb(const AmpEngine& e) {
    return e.reverb();
}
const StandInRecord& eq(const AmpEngine& e) {
    return e.graphicEq();
}
const StandInRecord& bright1(const AmpEngine& e) {
    return e.brightFilter1();
}
const StandInRecord& bright2(const AmpEngine& e) {
    return e.brightFilter2();
}
const StandInRecord& deep(const AmpEngine& e) {
    return e.deepFilter();
}
const StandInRecord& cabinet(const AmpEngine& e) {
    return e.cabinet();
}
const StandInRecord& noise(const AmpEngine& e) {
    return e.noiseSource();
}

// Every module stand-in, for checks that span the whole engine.
std::vector<const StandInRecord*> allModules(const AmpEngine& e) {
    return {&e.noiseSource(),   &e.bandSplitter(), &e.channelA(),   &e.channelB(),
            &e.channelMixer(),  &e.graphicEq(),    &e.deepFilter(), &e.brightFilter1(),
            &e.brightFilter2(), &e.cabinet(),      &e.chorus(),     &e.reverb()};
}

// Total of every call any module has received.
long totalCalls(const AmpEngine& e) {
    long sum = e.reverb().decayCalls() + e.reverb().dampingCalls();
    for (const StandInRecord* m : allModules(e)) {
        sum += m->sampleRateCalls();
        for (int i = 0; i < StandInRecord::kSlots; ++i) {
            sum += m->parameterCalls(i);
        }
    }
    return sum;
}

struct Expected {
    Target target;
    double value;
};

template <size_t N>
void expectReceived(const AmpEngine& e, const Expected (&table)[N]) {
    for (const auto& row : table) {
        EXPECT_NEAR(received(e, row.target), row.value, 1e-9) << row.target.name;
    }
}

TEST(ParameterMap, ConstructionValuesReachTheModules) {
    AmpEngine e;
    const Expected table[] = {
        {{"noise on", noise, 0}, 1.0},
        {{"noise dB", noise, 3}, -150.0},
        {{"splitter mode", splitter, 0}, 0.0},
        {{"crossover", splitter, 1}, mapLog(0.5, 80, 5000)},
        {{"A on", chanA, 0}, 1.0},
        {{"B on", chanB, 0}, 0.0},
        {{"B invert", chanB, 1}, 1.0},
        {{"A comp", chanA, 2}, 1.0},
        {{"A boost", chanA, 6}, 1.0},
        {{"B comp", chanB, 2}, 1.0},
        {{"B boost", chanB, 6}, 1.0},
        {{"A amount", chanA, 3}, 0.5},
        {{"A clip", chanA, 12}, 0.5},
        {{"B freq", chanB, 9}, 0.5},
        {{"B clip", chanB, 12}, 0.5},
        {{"mixer law", mixer, 0}, 2.0},
        {{"mixer position", mixer, 1}, 0.5},
        {{"chorus on", chorus, 0}, 1.0},
        {{"chorus mode", chorus, 1}, 1.0},
        {{"chorus speed", chorus, 2}, 1.0},
        {{"chorus depth", chorus, 3}, 0.5},
        {{"chorus level", chorus, 4}, 0.5},
        {{"chorus delay", chorus, 5}, 0.01},
        {{"chorus cut-off", chorus, 6}, 200.0},
        {{"reverb on", reverb, 0}, 1.0},
        {{"reverb level", reverb, 1}, -65.0},
        {{"eq on", eq, 0}, 1.0},
        {{"eq band 1", eq, 1}, 0.0},
        {{"eq band 12", eq, 12}, 0.0},
        {{"eq level", eq, 13}, 0.0},
        {{"bright 1 on", bright1, 0}, 1.0},
        {{"bright 1 type", bright1, 1}, 6.0},
        {{"bright 1 Hz", bright1, 2}, std::sqrt(2500.0 * 6000.0)},
        {{"bright 1 Q", bright1, 3}, 0.7071},
        {{"volume dB", bright1, 4}, -12.0},
        {{"bright 2 type", bright2, 1}, 6.0},
        {{"bright 2 Hz", bright2, 2}, std::sqrt(2500.0 * 6000.0)},
        {{"bright 2 gain", bright2, 4}, 0.0},
        {{"deep on", deep, 0}, 1.0},
        {{"deep type", deep, 1}, 2.0},
        {{"deep Hz", deep, 2}, std::sqrt(15.0 * 150.0)},
        {{"deep Q", deep, 3}, 1.0},
        {{"deep gain", deep, 4}, 0.0},
        {{"cabinet", cabinet, 0}, 0.0},
    };
    expectReceived(e, table);
    EXPECT_NEAR(mapLog(0.5, 80, 5000), 632.46, 0.01);
    EXPECT_NEAR(e.reverb().lastDecay(), 0.8353, 1e-4);
    EXPECT_EQ(e.reverb().lastDamping(), 0.5);
}

TEST(ParameterMap, RatesReachEveryModuleButTheNoiseSource) {
    AmpEngine e;
    EXPECT_EQ(e.noiseSource().sampleRateCalls(), 0);
    for (const StandInRecord* m : allModules(e)) {
        if (m != &e.noiseSource()) {
            EXPECT_EQ(m->lastSampleRate(), 44100.0);
        }
    }
    const long before = totalCalls(e);
    for (double fs : {44100.0, 0.0, -1.0}) {
        e.setSampleRate(fs);
    }
    EXPECT_EQ(totalCalls(e), before) << "ignored rates reach no module";

    e.setSampleRate(48000.0);
    for (const StandInRecord* m : allModules(e)) {
        if (m != &e.noiseSource()) {
            EXPECT_EQ(m->lastSampleRate(), 48000.0);
        }
    }
    EXPECT_EQ(e.noiseSource().sampleRateCalls(), 0);
}

TEST(ParameterMap, RepeatedValueReachesTheModuleOnce) {
    AmpEngine e;
    const Target crossover{"crossover", splitter, 1};
    const int before = calls(e, crossover);
    e.setParameter(1, 0.3);
    e.setParameter(1, 0.3);
    EXPECT_EQ(calls(e, crossover), before + 1);
    EXPECT_NEAR(received(e, crossover), 276.6, 0.05);
}

struct SwitchCase {
    int index;
    Target target;
};

// Every switch starts on after construction.
TEST(ParameterMap, SwitchesSendExactlyOffOrOn) {
    const SwitchCase cases[] = {
        {2, {"InvertB", chanB, 1}},  {4, {"CompA", chanA, 2}},   {8, {"BoostA", chanA, 6}},
        {15, {"CompB", chanB, 2}},   {19, {"BoostB", chanB, 6}}, {27, {"Chorus", chorus, 0}},
        {31, {"Reverb", reverb, 0}}, {48, {"EQ", eq, 0}},
    };
    for (const auto& c : cases) {
        AmpEngine e;
        const Target& t = c.target;
        const int start = calls(e, t);
        e.setParameter(c.index, 0.7);
        EXPECT_EQ(calls(e, t), start) << t.name << ": 0.7 while on changes nothing";
        e.setParameter(c.index, 0.49);
        EXPECT_EQ(calls(e, t), start + 1) << t.name;
        EXPECT_EQ(received(e, t), 0.0) << t.name;
        e.setParameter(c.index, -3.0);
        e.setParameter(c.index, kNaN);
        EXPECT_EQ(calls(e, t), start + 1) << t.name << ": off again or NaN changes nothing";
        e.setParameter(c.index, 0.5);
        EXPECT_EQ(received(e, t), 1.0) << t.name << ": 0.5 is on";
        e.setParameter(c.index, 0.0);
        e.setParameter(c.index, 7.0);
        EXPECT_EQ(calls(e, t), start + 4) << t.name;
        EXPECT_EQ(received(e, t), 1.0) << t.name << ": never the raw value";
    }
}

struct SelectorCase {
    int index;
    double x;
    bool accepted;
    std::vector<Expected> expected;
};

// Applied in order on one engine per index; a rejected value sends nothing.
TEST(ParameterMap, SelectorSpans) {
    const Target mode{"mode", splitter, 0};
    const Target a{"A on", chanA, 0};
    const Target b{"B on", chanB, 0};
    const Target cab{"cabinet", cabinet, 0};
    const std::vector<std::vector<SelectorCase>> runs = {
        {
            {0, 0.5, true, {{mode, 1.0}}},
            {0, 1.49, false, {}},  // still Biamp
            {0, 1.5, false, {}},
            {0, 0.49, true, {{mode, 0.0}}},
            {0, -0.5, false, {}},  // still Normal
            {0, -0.51, false, {}},
            {0, kNaN, false, {}},
        },
        {
            {3, 0.24, true, {{a, 0.0}, {b, 1.0}}},
            {3, -0.25, false, {}},
            {3, -0.26, false, {}},
            {3, 0.25, true, {{a, 1.0}, {b, 1.0}}},
            {3, 0.74, false, {}},
            {3, 0.75, true, {{a, 1.0}, {b, 0.0}}},
            {3, 1.25, false, {}},
        },
        {
            {51, 0.9, true, {{cab, 4.0}}},
            {51, 1.2, false, {}},
            {51, 0.124, true, {{cab, 0.0}}},
            {51, 0.125, true, {{cab, 1.0}}},
            {51, 0.5, true, {{cab, 2.0}}},
            {51, 0.625, true, {{cab, 3.0}}},
            {51, -0.125, true, {{cab, 0.0}}},
            {51, -0.13, false, {}},
            {51, 1.125, false, {}},
        },
    };
    for (const auto& run : runs) {
        AmpEngine e;
        for (const auto& c : run) {
            const long before = totalCalls(e);
            e.setParameter(c.index, c.x);
            if (!c.accepted) {
                EXPECT_EQ(totalCalls(e), before) << c.index << " with " << c.x;
                continue;
            }
            EXPECT_EQ(totalCalls(e), before + static_cast<long>(c.expected.size()))
                << c.index << " with " << c.x;
            for (const auto& ex : c.expected) {
                EXPECT_EQ(received(e, ex.target), ex.value)
                    << c.index << " with " << c.x << ": " << ex.target.name;
            }
        }
    }
}

struct ValueCase {
    int index;
    double x;
    Target target;
    bool accepted;
    double value;  // sent when accepted
};

TEST(ParameterMap, ValueChecksAndMappings) {
    const ValueCase cases[] = {
        {1, 1.5, {"crossover", splitter, 1}, true, mapLog(1.5, 80, 5000)},
        {1, -0.2, {"crossover", splitter, 1}, true, mapLog(-0.2, 80, 5000)},
        {1, kNaN, {"crossover", splitter, 1}, false, 0},
        {5, 1.01, {"AmountA", chanA, 3}, false, 0},
        {5, 1.0, {"AmountA", chanA, 3}, true, 1.0},
        {6, -0.01, {"AttackA", chanA, 4}, false, 0},
        {7, 0.0, {"GainA", chanA, 5}, true, 0.0},
        {9, 1.2, {"BassA", chanA, 7}, true, 1.2},
        {9, kNaN, {"BassA", chanA, 7}, false, 0},
        {10, -0.4, {"MidsA", chanA, 8}, true, -0.4},
        {11, 0.0, {"FreqA", chanA, 9}, false, 0},
        {11, 0.001, {"FreqA", chanA, 9}, true, 0.001},
        {11, 3.0, {"FreqA", chanA, 9}, true, 3.0},
        {12, 2.0, {"TrebleA", chanA, 10}, true, 2.0},
        {13, -1.0, {"DriveA", chanA, 11}, true, -1.0},
        {14, 1.5, {"ClipA", chanA, 12}, false, 0},
        {16, 0.2, {"AmountB", chanB, 3}, true, 0.2},
        {18, 1.1, {"GainB", chanB, 5}, false, 0},
        {20, 1.2, {"BassB", chanB, 7}, true, 1.2},
        {22, -0.1, {"FreqB", chanB, 9}, false, 0},
        {22, 0.001, {"FreqB", chanB, 9}, true, 0.001},
        {24, 1.7, {"DriveB", chanB, 11}, true, 1.7},
        {25, 0.0, {"ClipB", chanB, 12}, true, 0.0},
        {26, 1.2, {"mixer position", mixer, 1}, false, 0},
        {26, 1.0, {"mixer position", mixer, 1}, true, 0.0},
        {26, 0.25, {"mixer position", mixer, 1}, true, 0.75},
        {28, 0.3, {"chorus level", chorus, 4}, true, 0.3},
        {29, 0.6, {"chorus speed", chorus, 2}, true, 2.4022},
        {29, 1.1, {"chorus speed", chorus, 2}, false, 0},
        {30, 1.0, {"chorus cut-off", chorus, 6}, true, 2000.0},
        {30, 0.0, {"chorus cut-off", chorus, 6}, true, 100.0},
        {32, 1.0, {"reverb level", reverb, 1}, true, -40.0},
        {32, -0.5, {"reverb level", reverb, 1}, false, 0},
        {35, -0.5, {"EQ1", eq, 1}, true, -30.0},
        {40, 0.75, {"EQ6", eq, 6}, true, 7.5},
        {46, 1.0, {"EQ12", eq, 12}, true, 15.0},
        {47, 0.0, {"EQLevel", eq, 13}, true, -15.0},
        {49, 1.0, {"Bright 1", bright1, 2}, true, 6000.0},
        {49, 1.0, {"Bright 2", bright2, 2}, true, 6000.0},
        {49, 1.01, {"Bright 1", bright1, 2}, false, 0},
        {50, 0.0, {"Deep", deep, 2}, true, 150.0},
        {50, 1.0, {"Deep", deep, 2}, true, 15.0},
        {50, -0.1, {"Deep", deep, 2}, false, 0},
        {52, 1.0, {"Volume", bright1, 4}, true, 6.0},
        {52, 1.5, {"Volume", bright1, 4}, true, 15.0},
    };
    for (const auto& c : cases) {
        AmpEngine e;
        const int before = calls(e, c.target);
        e.setParameter(c.index, c.x);
        const std::string what = std::string(c.target.name) + " with " + std::to_string(c.x);
        if (!c.accepted) {
            EXPECT_EQ(calls(e, c.target), before) << what;
            continue;
        }
        EXPECT_EQ(calls(e, c.target), before + 1) << what;
        EXPECT_NEAR(received(e, c.target), c.value, 1e-4 * std::fabs(c.value) + 1e-12) << what;
    }
}

TEST(ParameterMap, ReverbDecayAndDampingMappings) {
    AmpEngine e;
    e.setParameter(33, 1.0);
    EXPECT_DOUBLE_EQ(e.reverb().lastDecay(), 0.9);
    e.setParameter(33, 0.0);
    EXPECT_DOUBLE_EQ(e.reverb().lastDecay(), 0.4);
    e.setParameter(33, 0.1);
    EXPECT_DOUBLE_EQ(e.reverb().lastDecay(), 0.4 + 0.5 * std::pow(0.1, 0.2));
    const int decays = e.reverb().decayCalls();
    e.setParameter(33, 1.2);
    EXPECT_EQ(e.reverb().decayCalls(), decays);

    e.setParameter(34, 0.25);
    EXPECT_EQ(e.reverb().lastDamping(), 0.25);
    const int dampings = e.reverb().dampingCalls();
    e.setParameter(34, -0.25);
    EXPECT_EQ(e.reverb().dampingCalls(), dampings);
}

TEST(ParameterMap, RejectedValueLeavesTheCache) {
    AmpEngine e;
    const Target position{"mixer position", mixer, 1};
    const int before = calls(e, position);
    e.setParameter(26, 1.2);
    e.setParameter(26, 0.5);  // the construction value: still a repeat
    EXPECT_EQ(calls(e, position), before);
    e.setParameter(26, 0.6);
    EXPECT_EQ(calls(e, position), before + 1);
}

TEST(ParameterMap, ConstructorSetAllsOutliveHalfValueRepeats) {
    AmpEngine e;
    const Target speed{"speed", chorus, 2}, cutoff{"cut-off", chorus, 6}, level{"level", reverb, 1};
    const long before = totalCalls(e);
    e.setParameter(29, 0.5);
    e.setParameter(30, 0.5);
    e.setParameter(32, 0.5);
    EXPECT_EQ(totalCalls(e), before);
    EXPECT_EQ(received(e, speed), 1.0);
    EXPECT_EQ(received(e, cutoff), 200.0);
    EXPECT_EQ(received(e, level), -65.0);

    e.setParameter(29, 0.6);
    EXPECT_NEAR(received(e, speed), 2.40, 0.005);
    e.setParameter(32, 0.4);
    EXPECT_NEAR(received(e, level), -55.0, 1e-12);
}

TEST(ParameterMap, UnhandledIndicesChangeNothing) {
    AmpEngine e;
    const long before = totalCalls(e);
    for (int index : {53, 55, -1, 56, 1000, INT_MIN, INT_MAX}) {
        for (double x : {0.0, 0.3, 1.0}) {
            e.setParameter(index, x);
        }
    }
    EXPECT_EQ(totalCalls(e), before);
    EXPECT_TRUE(e.engineSwitch().enabled());
}

TEST(ParameterMap, EngineSwitchFollowsIndex54) {
    AmpEngine e;
    const long before = totalCalls(e);
    e.setParameter(AmpEngine::kEngineSwitchIndex, 0.49);
    EXPECT_FALSE(e.engineSwitch().enabled());
    e.setParameter(AmpEngine::kEngineSwitchIndex, 0.5);
    EXPECT_TRUE(e.engineSwitch().enabled());
    EXPECT_EQ(totalCalls(e), before) << "index 54 drives no module";
}

// The set-all call maps every argument as setParameter would, selectors
// included as normalised values.
TEST(ParameterMap, SetAllSendsEveryIndex) {
    AmpEngine e;
    e.setAllParameters(true, 1, 0.0, false, 0, false, 0.1, 0.2, 0.3, false, 0.4, 0.45, 0.6, 0.65,
                       0.7, 0.8, false, 0.9, 0.95, 0.15, false, 0.25, 0.35, 0.55, 0.75, 0.85, 0.05,
                       0.0, false, 0.3, 0.0, 1.0, false, 0.0, 1.0, 0.2, 0.0, 0.1, 0.2, 0.3, 0.4,
                       0.6, 0.7, 0.8, 0.9, 1.0, 0.25, 0.75, 1.0, false, 0.0, 1.0, 1, 1.0);
    const Expected table[] = {
        {{"mode", splitter, 0}, 1.0},
        {{"crossover", splitter, 1}, 80.0},
        {{"B invert", chanB, 1}, 0.0},
        {{"A on", chanA, 0}, 0.0},
        {{"B on", chanB, 0}, 1.0},
        {{"A comp", chanA, 2}, 0.0},
        {{"A amount", chanA, 3}, 0.1},
        {{"A clip", chanA, 12}, 0.8},
        {{"B boost", chanB, 6}, 0.0},
        {{"B clip", chanB, 12}, 0.05},
        {{"mixer", mixer, 1}, 1.0},
        {{"chorus on", chorus, 0}, 0.0},
        {{"chorus level", chorus, 4}, 0.3},
        {{"chorus speed", chorus, 2}, 0.1},
        {{"chorus cut", chorus, 6}, 2000},
        {{"reverb on", reverb, 0}, 0.0},
        {{"reverb level", reverb, 1}, -65},
        {{"eq 1", eq, 1}, -15.0},
        {{"eq 12", eq, 12}, 7.5},
        {{"eq level", eq, 13}, 15.0},
        {{"eq on", eq, 0}, 0.0},
        {{"bright", bright1, 2}, 2500.0},
        {{"deep", deep, 2}, 15.0},
        {{"cabinet", cabinet, 0}, 4.0},
        {{"volume", bright1, 4}, 6.0},
    };
    expectReceived(e, table);
    EXPECT_DOUBLE_EQ(e.reverb().lastDecay(), 0.9);
    EXPECT_DOUBLE_EQ(e.reverb().lastDamping(), 0.2);
}

TEST(ParameterMap, SetAllSendsCrossoverBeforeModeAndTheEqSwitchBeforeTheBands) {
    AmpEngine e;
    auto order = [&e](const Target& t) { return t.module(e).lastCallOrder(t.parameter); };
    const Target crossover{"crossover", splitter, 1}, mode{"mode", splitter, 0},
        invert{"invert", chanB, 1}, reverbLevel{"reverb level", reverb, 1}, eqOn{"eq on", eq, 0},
        eq1{"eq 1", eq, 1}, eqLevel{"eq level", eq, 13}, bright{"bright", bright2, 2},
        deepHz{"deep", deep, 2}, cab{"cabinet", cabinet, 0}, volume{"volume", bright1, 4};
    // Values that differ from the construction values, so that every index is sent.
    e.setAllParameters(true, 1, 0.2, false, 0, false, 0.1, 0.1, 0.1, false, 0.1, 0.1, 0.1, 0.1, 0.1,
                       0.1, false, 0.1, 0.1, 0.1, false, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, false,
                       0.1, 0.1, 0.1, false, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1,
                       0.1, 0.1, 0.1, 0.1, 0.1, false, 0.1, 0.1, 1, 0.1);
    const Target sequence[] = {crossover, mode,   invert, reverbLevel, eqOn,  eq1,
                               eqLevel,   bright, deepHz, cab,         volume};
    for (size_t i = 1; i < sizeof(sequence) / sizeof(sequence[0]); ++i) {
        EXPECT_LT(order(sequence[i - 1]), order(sequence[i]))
            << sequence[i - 1].name << " before " << sequence[i].name;
    }
}

// The chain of stand-ins: channel A alone (the construction setting) hands the
// input to both outputs.
TEST(StandInChain, ConstructedEnginePassesTheInput) {
    AmpEngine e;
    std::vector<double> input = {0.1, -0.2, 0.3, 0.0, 0.5};
    std::vector<double> mono = input, left(5, 9.0), right(5, 9.0);
    e.process(mono.data(), left.data(), right.data(), 5);
    EXPECT_EQ(left, input);
    EXPECT_EQ(right, input);

    e.setParameter(3, 0.5);  // both channels: the mixer sums them
    mono = input;
    e.process(mono.data(), left.data(), right.data(), 5);
    for (size_t i = 0; i < input.size(); ++i) {
        EXPECT_EQ(left[i], 2.0 * input[i]);
    }
}

TEST(StandInChain, OutputMeterDecaysOncePerSampleIndex) {
    AmpEngine e;
    std::vector<double> mono = {1.1, 0.0, 0.0, 0.0}, left(4), right(4);
    e.process(mono.data(), left.data(), right.data(), 4);
    // Both channels carry the peak; three silent samples decay it three times.
    EXPECT_NEAR(e.outputMeterLevel(), 1.1 * 1.1 * std::pow(e.meterDecay(), 3), 1e-12);
    EXPECT_EQ(e.getOutputMeter(), 1.0);

    AmpEngine quiet;
    mono = {0.5, -0.25};
    quiet.process(mono.data(), left.data(), right.data(), 2);
    EXPECT_DOUBLE_EQ(quiet.getOutputMeter(), 2.0 / 3.0);
}

}  // namespace
}  // namespace flm
