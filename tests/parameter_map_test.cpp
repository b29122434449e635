// What the parameter map sets in each module, read back from the modules'
// own state in their units. Only the target table below knows where a value
// lives.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/amp_engine.h"
#include "engine/value_maps.h"
#include "plugin/parameter_table.h"

namespace flm {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One module setting as the engine addresses it, read in the module's unit.
struct Target {
    std::string name;
    std::function<double(const AmpEngine&)> read;
};

double flag(bool b) {
    return b ? 1.0 : 0.0;
}
double dbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}
double toDb(double gain) {
    return 20.0 * std::log10(gain);
}

const Target kMode{"splitter biamp",
                   [](const AmpEngine& e) { return flag(e.bandSplitter().biamp()); }};
const Target kCrossover{"crossover",
                        [](const AmpEngine& e) { return e.bandSplitter().crossover(); }};
const Target kMixerLaw{"mixer law",
                       [](const AmpEngine& e) { return double(e.channelMixer().law()); }};
const Target kMixerPosition{"mixer position",
                            [](const AmpEngine& e) { return e.channelMixer().position(); }};
const Target kEqOn{"eq on", [](const AmpEngine& e) { return flag(e.graphicEq().on()); }};
const Target kEqLevel{"eq level", [](const AmpEngine& e) { return e.graphicEq().level(); }};

Target eqBand(int band) {
    return {"eq band " + std::to_string(band),
            [band](const AmpEngine& e) { return e.graphicEq().bandGain(band); }};
}

using BiquadOf = const Biquad& (AmpEngine::*)() const;

// Switch, type, frequency, Q and gain of one of the engine's own filters.
struct FilterTargets {
    Target on, type, hz, q, gain;
};
FilterTargets filterTargets(const std::string& name, BiquadOf of) {
    return {{name + " on", [of](const AmpEngine& e) { return flag((e.*of)().base().enabled()); }},
            {name + " type", [of](const AmpEngine& e) { return double((e.*of)().type()); }},
            {name + " Hz", [of](const AmpEngine& e) { return (e.*of)().frequency(); }},
            {name + " Q", [of](const AmpEngine& e) { return (e.*of)().q(); }},
            {name + " dB", [of](const AmpEngine& e) { return (e.*of)().gainDb(); }}};
}
const FilterTargets kBright1 = filterTargets("bright 1", &AmpEngine::brightFilter1);
const FilterTargets kBright2 = filterTargets("bright 2", &AmpEngine::brightFilter2);
const FilterTargets kDeep = filterTargets("deep", &AmpEngine::deepFilter);

using ChannelOf = const AmpChannel& (AmpEngine::*)() const;

// Every channel setting, in the channel's parameter order 0 to 12.
struct ChannelTargets {
    Target on, invert, comp, amount, attack, gain, boost, bass, mids, freq, treble, drive, clip;
};
ChannelTargets channelTargets(const std::string& n, ChannelOf of) {
    auto t = [of, n](const char* what, std::function<double(const AmpChannel&)> f) {
        return Target{n + " " + what, [of, f](const AmpEngine& e) { return f((e.*of)()); }};
    };
    return {
        t("on", [](const AmpChannel& c) { return flag(c.base().enabled()); }),
        t("sign", [](const AmpChannel& c) { return c.sign(); }),
        t("compressor on", [](const AmpChannel& c) { return flag(c.compressor().on()); }),
        t("amount", [](const AmpChannel& c) { return c.compressor().amount(); }),
        t("attack s", [](const AmpChannel& c) { return c.compressor().attack(); }),
        t("pot", [](const AmpChannel& c) { return c.gainNetwork().pot(); }),
        t("preamp gain", [](const AmpChannel& c) { return c.preamp().gain(); }),
        t("bass dB", [](const AmpChannel& c) { return c.bass().gainDb(); }),
        t("mids dB", [](const AmpChannel& c) { return c.mids().gainDb(); }),
        t("mids Hz", [](const AmpChannel& c) { return c.mids().frequency(); }),
        t("treble dB", [](const AmpChannel& c) { return c.treble().gainDb(); }),
        t("power amp gain", [](const AmpChannel& c) { return c.powerAmp().gain(); }),
        t("clip", [](const AmpChannel& c) { return c.powerAmp().halfWidth(); }),
    };
}
const ChannelTargets kA = channelTargets("A", &AmpEngine::channelA);
const ChannelTargets kB = channelTargets("B", &AmpEngine::channelB);

const Target kChorusOn{"chorus on", [](const AmpEngine& e) { return flag(e.chorus().on()); }};
const Target kChorusMode{"chorus mode",
                         [](const AmpEngine& e) { return double(e.chorus().mode()); }};
const Target kChorusSpeed{"chorus speed", [](const AmpEngine& e) { return e.chorus().speed(); }};
const Target kChorusDepth{"chorus depth", [](const AmpEngine& e) { return e.chorus().depth(); }};
const Target kChorusLevel{"chorus level", [](const AmpEngine& e) { return e.chorus().level(); }};
const Target kChorusDelay{"chorus delay", [](const AmpEngine& e) { return e.chorus().delay(); }};
const Target kChorusCutoff{"chorus cut-off",
                           [](const AmpEngine& e) { return e.chorus().cutoff(); }};
const Target kReverbOn{"reverb on", [](const AmpEngine& e) { return flag(e.reverb().on()); }};
const Target kReverbLevel{"reverb level", [](const AmpEngine& e) { return e.reverb().level(); }};
const Target kReverbDecay{"reverb decay", [](const AmpEngine& e) { return e.reverb().decay(); }};
// The reverb's combs take 0.4 times the damping the map sends.
const Target kReverbDamping{"reverb damping",
                            [](const AmpEngine& e) { return e.reverb().combDamping() / 0.4; }};
const Target kNoiseOn{"noise on",
                      [](const AmpEngine& e) { return flag(e.noiseSource().enabled()); }};
// The map sends -150 dB; the source keeps the linear amplitude.
const Target kNoiseDb{"noise dB",
                      [](const AmpEngine& e) { return toDb(e.noiseSource().amplitude()); }};
// What the map asked for; the cabinet takes it over at its next block.
const Target kCabinet{"cabinet",
                      [](const AmpEngine& e) { return double(e.cabinet().requestedSelection()); }};

void addChannel(std::vector<Target>& all, const ChannelTargets& c) {
    for (const Target* t : {&c.on, &c.invert, &c.comp, &c.amount, &c.attack, &c.gain, &c.boost,
                            &c.bass, &c.mids, &c.freq, &c.treble, &c.drive, &c.clip}) {
        all.push_back(*t);
    }
}
void addFilter(std::vector<Target>& all, const FilterTargets& f) {
    for (const Target* t : {&f.on, &f.type, &f.hz, &f.q, &f.gain}) {
        all.push_back(*t);
    }
}

// Every setting the map can reach, so that a check can show that nothing but
// the expected settings moved.
const std::vector<Target>& allTargets() {
    static const std::vector<Target> all = [] {
        std::vector<Target> v = {kMode,          kCrossover,   kMixerLaw,    kMixerPosition,
                                 kEqOn,          kEqLevel,     kChorusOn,    kChorusMode,
                                 kChorusSpeed,   kChorusDepth, kChorusLevel, kChorusDelay,
                                 kChorusCutoff,  kReverbOn,    kReverbLevel, kReverbDecay,
                                 kReverbDamping, kCabinet,     kNoiseOn,     kNoiseDb};
        for (int band = 1; band <= GraphicEq::kBandCount; ++band) {
            v.push_back(eqBand(band));
        }
        addChannel(v, kA);
        addChannel(v, kB);
        addFilter(v, kBright1);
        addFilter(v, kBright2);
        addFilter(v, kDeep);
        return v;
    }();
    return all;
}

// Every setting plus the engine's cache, which is where a rejected value
// must leave no trace.
std::vector<double> snapshot(const AmpEngine& e) {
    std::vector<double> s;
    for (const Target& t : allTargets()) {
        s.push_back(t.read(e));
    }
    for (int index = 0; index <= AmpEngine::kEngineSwitchIndex; ++index) {
        s.push_back(e.parameterCacheEntry(index));
    }
    s.push_back(flag(e.engineSwitch().enabled()));
    return s;
}

bool same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Names of the settings that differ between two snapshots.
std::vector<std::string> changed(const std::vector<double>& before,
                                 const std::vector<double>& after) {
    std::vector<std::string> names;
    const size_t targets = allTargets().size();
    for (size_t i = 0; i < before.size(); ++i) {
        if (!same(before[i], after[i])) {
            names.push_back(i < targets ? allTargets()[i].name
                                        : "cache " + std::to_string(i - targets));
        }
    }
    return names;
}

struct Expected {
    Target target;
    double value;
};

void expectValues(const AmpEngine& e, const std::vector<Expected>& table, const std::string& ctx) {
    for (const auto& row : table) {
        EXPECT_NEAR(row.target.read(e), row.value, 1e-9 * std::fabs(row.value) + 1e-12)
            << ctx << row.target.name;
    }
}

// Runs silence until every coefficient crossfade has ended.
void settle(AmpEngine& e) {
    std::vector<double> mono(4096), left(4096), right(4096);
    e.process(mono.data(), left.data(), right.data(), 4096);
    e.process(mono.data(), left.data(), right.data(), 4096);
}

TEST(ParameterMap, ConstructionValuesReachTheModules) {
    AmpEngine e;
    const double half = std::sqrt(2500.0 * 6000.0);
    expectValues(e,
                 {
                     {kNoiseOn, 1.0},
                     {kNoiseDb, -150.0},
                     {kMode, 0.0},
                     {kCrossover, mapLog(0.5, 80, 5000)},
                     {kA.on, 1.0},
                     {kB.on, 0.0},
                     {kA.invert, 1.0},
                     {kB.invert, -1.0},
                     {kA.comp, 1.0},
                     {kB.comp, 1.0},
                     {kA.amount, 0.5},
                     {kB.attack, mapLinear(0.5, 0.001, 0.05)},
                     {kA.gain, mapLinear(0.5, 0.02, 1.0)},
                     {kA.boost, dbToGain(40.0)},
                     {kB.boost, dbToGain(40.0)},
                     {kA.bass, 0.0},
                     {kA.mids, 0.0},
                     {kB.freq, 400.0},
                     {kA.treble, 0.0},
                     {kA.drive, dbToGain(-5.0)},
                     {kA.clip, 0.5},
                     {kB.clip, 0.5},
                     {kMixerLaw, 2.0},
                     {kMixerPosition, 0.5},
                     {kChorusOn, 1.0},
                     {kChorusMode, 1.0},
                     {kChorusSpeed, 1.0},
                     {kChorusDepth, 0.5},
                     {kChorusLevel, 0.5},
                     {kChorusDelay, 0.01},
                     {kChorusCutoff, 200.0},
                     {kReverbOn, 1.0},
                     {kReverbLevel, -65.0},
                     {kReverbDecay, mapLinear(std::pow(0.5, 0.2), 0.4, 0.9)},
                     {kReverbDamping, 0.5},
                     {kEqOn, 1.0},
                     {eqBand(1), 0.0},
                     {eqBand(12), 0.0},
                     {kEqLevel, 0.0},
                     {kBright1.on, 1.0},
                     {kBright1.type, 6.0},
                     {kBright1.hz, half},
                     {kBright1.q, 0.7071},
                     {kBright1.gain, -12.0},
                     {kBright2.on, 1.0},
                     {kBright2.type, 6.0},
                     {kBright2.hz, half},
                     {kBright2.q, 0.7071},
                     {kBright2.gain, 0.0},
                     {kDeep.on, 1.0},
                     {kDeep.type, 2.0},
                     {kDeep.hz, std::sqrt(15.0 * 150.0)},
                     {kDeep.q, 1.0},
                     {kDeep.gain, 0.0},
                     {kCabinet, 0.0},
                 },
                 "");
    EXPECT_NEAR(mapLog(0.5, 80, 5000), 632.46, 0.01);
    EXPECT_NEAR(kReverbDecay.read(e), 0.8353, 1e-4);
}

// The module rate of every module the engine re-tunes; the noise source is
// not among them.
struct RateOf {
    const char* name;
    std::function<double(const AmpEngine&)> read;
};
const RateOf kRates[] = {
    {"engine switch", [](const AmpEngine& e) { return e.engineSwitch().rate(); }},
    {"splitter", [](const AmpEngine& e) { return e.bandSplitter().sampleRate(); }},
    {"channel A", [](const AmpEngine& e) { return e.channelA().sampleRate(); }},
    {"channel B", [](const AmpEngine& e) { return e.channelB().sampleRate(); }},
    {"mixer", [](const AmpEngine& e) { return e.channelMixer().sampleRate(); }},
    {"eq", [](const AmpEngine& e) { return e.graphicEq().sampleRate(); }},
    {"deep", [](const AmpEngine& e) { return e.deepFilter().sampleRate(); }},
    {"bright 1", [](const AmpEngine& e) { return e.brightFilter1().sampleRate(); }},
    {"bright 2", [](const AmpEngine& e) { return e.brightFilter2().sampleRate(); }},
    {"cabinet", [](const AmpEngine& e) { return e.cabinet().sampleRate(); }},
    {"chorus", [](const AmpEngine& e) { return e.chorus().sampleRate(); }},
    {"reverb", [](const AmpEngine& e) { return e.reverb().sampleRate(); }},
};

// The reverb and the cabinet take a new rate at their next block, so each
// check runs a one-sample block first.
TEST(ParameterMap, RatesReachEveryModuleButTheNoiseSource) {
    AmpEngine e;
    double block[3] = {0.0, 0.0, 0.0};
    e.process(block, block + 1, block + 2, 1);
    for (const auto& r : kRates) {
        EXPECT_EQ(r.read(e), 44100.0) << r.name;
    }
    EXPECT_EQ(e.noiseSource().sampleRate(), 44100.0);
    const std::vector<double> settings = snapshot(e);
    for (double fs : {44100.0, 0.0, -1.0}) {
        e.setSampleRate(fs);
    }
    e.process(block, block + 1, block + 2, 1);
    EXPECT_TRUE(changed(settings, snapshot(e)).empty()) << "ignored rates change nothing";
    for (const auto& r : kRates) {
        EXPECT_EQ(r.read(e), 44100.0) << r.name;
    }

    e.setSampleRate(48000.0);
    e.process(block, block + 1, block + 2, 1);
    for (const auto& r : kRates) {
        EXPECT_EQ(r.read(e), 48000.0) << r.name;
    }
    EXPECT_EQ(e.channelA().preamp().sampleRate(), 192000.0) << "the channel re-tunes its stages";
    EXPECT_EQ(e.noiseSource().sampleRate(), 44100.0) << "the noise source keeps its own rate";
}

// A repeat costs nothing downstream: it starts no redesign in the module.
TEST(ParameterMap, RepeatedValueStartsNoNewCrossfade) {
    AmpEngine e;
    e.setParameter(AmpEngine::kMode, 1.0);  // Biamp, so the crossover filters run
    settle(e);
    e.setParameter(AmpEngine::kCrossover, 0.3);
    EXPECT_NEAR(kCrossover.read(e), 276.6, 0.05);
    EXPECT_TRUE(e.bandSplitter().lowPass1().dirty());
    e.setParameter(AmpEngine::kBright, 0.2);
    e.setParameter(AmpEngine::kGainA, 0.2);
    settle(e);
    ASSERT_FALSE(e.bandSplitter().lowPass1().dirty());
    ASSERT_FALSE(e.brightFilter1().dirty());
    ASSERT_FALSE(e.channelA().gainNetwork().dirty());

    e.setParameter(AmpEngine::kCrossover, 0.3);
    e.setParameter(AmpEngine::kBright, 0.2);
    e.setParameter(AmpEngine::kGainA, 0.2);
    EXPECT_FALSE(e.bandSplitter().lowPass1().dirty());
    EXPECT_FALSE(e.brightFilter1().dirty());
    EXPECT_FALSE(e.brightFilter2().dirty());
    EXPECT_FALSE(e.channelA().gainNetwork().dirty());
    EXPECT_NEAR(kCrossover.read(e), 276.6, 0.05);
}

struct SwitchCase {
    int index;
    Target target;
    double off, on;  // in the module's unit
};

// Every switch starts on after construction.
TEST(ParameterMap, SwitchesSendExactlyOffOrOn) {
    const SwitchCase cases[] = {
        {2, kB.invert, 1.0, -1.0},
        {4, kA.comp, 0.0, 1.0},
        {8, kA.boost, dbToGain(20.0), dbToGain(40.0)},
        {15, kB.comp, 0.0, 1.0},
        {19, kB.boost, dbToGain(20.0), dbToGain(40.0)},
        {27, kChorusOn, 0.0, 1.0},
        {31, kReverbOn, 0.0, 1.0},
        {48, kEqOn, 0.0, 1.0},
    };
    for (const auto& c : cases) {
        AmpEngine e;
        const std::string& name = c.target.name;
        auto before = snapshot(e);
        e.setParameter(c.index, 0.7);
        EXPECT_TRUE(changed(before, snapshot(e)).empty()) << name << ": 0.7 while on";
        e.setParameter(c.index, 0.49);
        EXPECT_NEAR(c.target.read(e), c.off, 1e-12) << name;
        EXPECT_EQ(e.parameterCacheEntry(c.index), 0.0) << name;
        before = snapshot(e);
        e.setParameter(c.index, -3.0);
        e.setParameter(c.index, kNaN);
        EXPECT_TRUE(changed(before, snapshot(e)).empty()) << name << ": off again or NaN";
        e.setParameter(c.index, 0.5);
        EXPECT_NEAR(c.target.read(e), c.on, 1e-12) << name << ": 0.5 is on";
        e.setParameter(c.index, 0.0);
        e.setParameter(c.index, 7.0);
        EXPECT_NEAR(c.target.read(e), c.on, 1e-12) << name;
        EXPECT_EQ(e.parameterCacheEntry(c.index), 1.0) << name << ": never the raw value";
    }
}

struct SelectorCase {
    int index;
    double x;
    bool accepted;
    std::vector<Expected> expected;
};

// Applied in order on one engine per index; a rejected value changes nothing,
// an accepted one only what it names.
TEST(ParameterMap, SelectorSpans) {
    const std::vector<std::vector<SelectorCase>> runs = {
        {
            {0, 0.5, true, {{kMode, 1.0}}},
            {0, 1.49, false, {}},  // still Biamp
            {0, 1.5, false, {}},
            {0, 0.49, true, {{kMode, 0.0}}},
            {0, -0.5, false, {}},  // still Normal
            {0, -0.51, false, {}},
            {0, kNaN, false, {}},
        },
        {
            {3, 0.24, true, {{kA.on, 0.0}, {kB.on, 1.0}}},
            {3, -0.25, false, {}},
            {3, -0.26, false, {}},
            {3, 0.25, true, {{kA.on, 1.0}, {kB.on, 1.0}}},
            {3, 0.74, false, {}},
            {3, 0.75, true, {{kA.on, 1.0}, {kB.on, 0.0}}},
            {3, 1.25, false, {}},
        },
        {
            {51, 0.9, true, {{kCabinet, 4.0}}},
            {51, 1.2, false, {}},
            {51, 0.124, true, {{kCabinet, 0.0}}},
            {51, 0.125, true, {{kCabinet, 1.0}}},
            {51, 0.5, true, {{kCabinet, 2.0}}},
            {51, 0.625, true, {{kCabinet, 3.0}}},
            {51, -0.125, true, {{kCabinet, 0.0}}},
            {51, -0.13, false, {}},
            {51, 1.125, false, {}},
        },
    };
    for (const auto& run : runs) {
        AmpEngine e;
        for (const auto& c : run) {
            const std::string ctx = std::to_string(c.index) + " with " + std::to_string(c.x) + ": ";
            const auto before = snapshot(e);
            e.setParameter(c.index, c.x);
            const auto moved = changed(before, snapshot(e));
            if (!c.accepted) {
                EXPECT_TRUE(moved.empty()) << ctx << (moved.empty() ? "" : moved[0]);
                continue;
            }
            expectValues(e, c.expected, ctx);
            for (const std::string& name : moved) {
                bool named = name.rfind("cache", 0) == 0;
                for (const auto& ex : c.expected) {
                    named = named || ex.target.name == name;
                }
                EXPECT_TRUE(named) << ctx << name << " moved too";
            }
        }
    }
}

struct ValueCase {
    int index;
    double x;
    Target target;
    bool accepted;
    double value;  // the module's setting when accepted, in its unit
};

TEST(ParameterMap, ValueChecksAndMappings) {
    const ValueCase cases[] = {
        {1, 1.1, kCrossover, true, mapLog(1.1, 80, 5000)},
        {1, -0.2, kCrossover, true, mapLog(-0.2, 80, 5000)},
        {1, kNaN, kCrossover, false, 0},
        {5, 1.01, kA.amount, false, 0},
        {5, 1.0, kA.amount, true, 1.0},
        {6, -0.01, kA.attack, false, 0},
        {6, 1.0, kA.attack, true, 0.05},
        {7, 0.0, kA.gain, true, 0.02},
        {9, 1.2, kA.bass, true, 21.0},
        {9, kNaN, kA.bass, false, 0},
        {10, -0.4, kA.mids, true, -21.6},
        {11, 0.0, kA.freq, false, 0},
        {11, 0.001, kA.freq, true, mapLog(0.001, 40, 4000)},
        {11, 1.2, kA.freq, true, mapLog(1.2, 40, 4000)},
        {12, 2.0, kA.treble, true, 45.0},
        {13, -1.0, kA.drive, true, dbToGain(-65.0)},
        {14, 1.5, kA.clip, false, 0},
        {16, 0.2, kB.amount, true, 0.2},
        {18, 1.1, kB.gain, false, 0},
        {20, 1.2, kB.bass, true, 21.0},
        {22, -0.1, kB.freq, false, 0},
        {22, 0.001, kB.freq, true, mapLog(0.001, 40, 4000)},
        {24, 1.7, kB.drive, true, dbToGain(43.0)},
        {25, 0.0, kB.clip, true, 0.0},
        {26, 1.2, kMixerPosition, false, 0},
        {26, 1.0, kMixerPosition, true, 0.0},
        {26, 0.25, kMixerPosition, true, 0.75},
        {28, 0.3, kChorusLevel, true, 0.3},
        {29, 0.6, kChorusSpeed, true, mapLog(0.6, 0.1, 20)},
        {29, 1.1, kChorusSpeed, false, 0},
        {30, 1.0, kChorusCutoff, true, 2000.0},
        {30, 0.0, kChorusCutoff, true, 100.0},
        {32, 1.0, kReverbLevel, true, -40.0},
        {32, -0.5, kReverbLevel, false, 0},
        {33, 1.0, kReverbDecay, true, 0.9},
        {33, 0.0, kReverbDecay, true, 0.4},
        {33, 0.1, kReverbDecay, true, 0.4 + 0.5 * std::pow(0.1, 0.2)},
        {33, 1.2, kReverbDecay, false, 0},
        {34, 0.25, kReverbDamping, true, 0.25},
        {34, -0.25, kReverbDamping, false, 0},
        {35, -0.5, eqBand(1), true, -30.0},
        {40, 0.75, eqBand(6), true, 7.5},
        {46, 1.0, eqBand(12), true, 15.0},
        {47, 0.0, kEqLevel, true, -15.0},
        {49, 1.0, kBright1.hz, true, 6000.0},
        {49, 1.0, kBright2.hz, true, 6000.0},
        {49, 1.01, kBright1.hz, false, 0},
        {50, 0.0, kDeep.hz, true, 150.0},
        {50, 1.0, kDeep.hz, true, 15.0},
        {50, -0.1, kDeep.hz, false, 0},
        {52, 1.0, kBright1.gain, true, 6.0},
        {52, 1.5, kBright1.gain, true, 15.0},
    };
    for (const auto& c : cases) {
        AmpEngine e;
        const std::string ctx = c.target.name + " with " + std::to_string(c.x) + ": ";
        const auto before = snapshot(e);
        e.setParameter(c.index, c.x);
        if (!c.accepted) {
            const auto moved = changed(before, snapshot(e));
            EXPECT_TRUE(moved.empty()) << ctx << (moved.empty() ? "" : moved[0]);
            continue;
        }
        EXPECT_EQ(e.parameterCacheEntry(c.index), c.x) << ctx;
        EXPECT_NEAR(c.target.read(e), c.value, 1e-9 * std::fabs(c.value) + 1e-12) << ctx;
    }
    EXPECT_NEAR(mapLog(0.6, 0.1, 20), 2.4022, 1e-4);
}

TEST(ParameterMap, RejectedValueLeavesTheCache) {
    AmpEngine e;
    e.setParameter(AmpEngine::kMixAB, 1.2);
    EXPECT_EQ(e.parameterCacheEntry(26), 0.5);
    e.setParameter(AmpEngine::kMixAB, 0.6);
    EXPECT_NEAR(kMixerPosition.read(e), 0.4, 1e-12);
    // A rejected value between two equal ones leaves the second a repeat.
    settle(e);
    e.setParameter(AmpEngine::kVolume, 0.25);
    settle(e);
    e.setParameter(AmpEngine::kMixAB, -1.0);
    e.setParameter(AmpEngine::kVolume, 0.25);
    EXPECT_FALSE(e.brightFilter1().dirty());
}

TEST(ParameterMap, ConstructorSetAllsOutliveHalfValueRepeats) {
    AmpEngine e;
    const auto before = snapshot(e);
    e.setParameter(AmpEngine::kCSpeed, 0.5);
    e.setParameter(AmpEngine::kCCutoff, 0.5);
    e.setParameter(AmpEngine::kRLevel, 0.5);
    EXPECT_TRUE(changed(before, snapshot(e)).empty());
    EXPECT_EQ(kChorusSpeed.read(e), 1.0);
    EXPECT_EQ(kChorusCutoff.read(e), 200.0);
    EXPECT_EQ(kReverbLevel.read(e), -65.0);

    e.setParameter(AmpEngine::kCSpeed, 0.6);
    EXPECT_NEAR(kChorusSpeed.read(e), 2.40, 0.005);
    e.setParameter(AmpEngine::kRLevel, 0.4);
    EXPECT_NEAR(kReverbLevel.read(e), -55.0, 1e-12);
}

TEST(ParameterMap, UnhandledIndicesChangeNothing) {
    AmpEngine e;
    const auto before = snapshot(e);
    for (int index : {53, 55, -1, 56, 1000, INT_MIN, INT_MAX}) {
        for (double x : {0.0, 0.3, 1.0}) {
            e.setParameter(index, x);
        }
        EXPECT_TRUE(std::isnan(e.parameterCacheEntry(index))) << index;
    }
    EXPECT_TRUE(changed(before, snapshot(e)).empty());
    EXPECT_TRUE(e.engineSwitch().enabled());
}

TEST(ParameterMap, EngineSwitchFollowsIndex54) {
    AmpEngine e;
    const auto before = snapshot(e);
    e.setParameter(AmpEngine::kEngineSwitchIndex, 0.49);
    EXPECT_FALSE(e.engineSwitch().enabled());
    e.setParameter(AmpEngine::kEngineSwitchIndex, 0.5);
    EXPECT_TRUE(e.engineSwitch().enabled());
    EXPECT_TRUE(changed(before, snapshot(e)).empty()) << "index 54 drives no module";
}

// The set-all call maps every argument as setParameter would, selectors
// included as normalised values.
TEST(ParameterMap, SetAllSendsEveryIndex) {
    AmpEngine e;
    e.setAllParameters(true, 1, 0.0, false, 0, false, 0.1, 0.2, 0.3, false, 0.4, 0.45, 0.6, 0.65,
                       0.7, 0.8, false, 0.9, 0.95, 0.15, false, 0.25, 0.35, 0.55, 0.75, 0.85, 0.05,
                       0.0, false, 0.3, 0.0, 1.0, false, 0.0, 1.0, 0.2, 0.0, 0.1, 0.2, 0.3, 0.4,
                       0.6, 0.7, 0.8, 0.9, 1.0, 0.25, 0.75, 1.0, false, 0.0, 1.0, 1, 1.0);
    expectValues(e,
                 {
                     {kMode, 1.0},
                     {kCrossover, 80.0},
                     {kB.invert, 1.0},
                     {kA.on, 0.0},
                     {kB.on, 1.0},
                     {kA.comp, 0.0},
                     {kA.amount, 0.1},
                     {kA.attack, mapLinear(0.2, 0.001, 0.05)},
                     {kA.gain, mapLinear(0.3, 0.02, 1.0)},
                     {kA.boost, dbToGain(20.0)},
                     {kA.bass, mapLinear(0.4, -15, 15)},
                     {kA.mids, mapLinear(0.45, -12, 12)},
                     {kA.freq, mapLog(0.6, 40, 4000)},
                     {kA.treble, mapLinear(0.65, -15, 15)},
                     {kA.drive, dbToGain(mapLinear(0.7, -25, 15))},
                     {kA.clip, 0.8},
                     {kB.comp, 0.0},
                     {kB.amount, 0.9},
                     {kB.boost, dbToGain(20.0)},
                     {kB.freq, mapLog(0.55, 40, 4000)},
                     {kB.clip, 0.05},
                     {kMixerPosition, 1.0},
                     {kChorusOn, 0.0},
                     {kChorusLevel, 0.3},
                     {kChorusSpeed, 0.1},
                     {kChorusCutoff, 2000},
                     {kReverbOn, 0.0},
                     {kReverbLevel, -65},
                     {kReverbDecay, 0.9},
                     {kReverbDamping, 0.2},
                     {eqBand(1), -15.0},
                     {eqBand(12), 7.5},
                     {kEqLevel, 15.0},
                     {kEqOn, 0.0},
                     {kBright1.hz, 2500.0},
                     {kBright2.hz, 2500.0},
                     {kDeep.hz, 15.0},
                     {kCabinet, 4.0},
                     {kBright1.gain, 6.0},
                 },
                 "");
}

}  // namespace
}  // namespace flm

// Infinity is refused wherever NaN is: no index takes either into its cache,
// so neither reaches a module.
TEST(ParameterMap, InfinityIsRefusedLikeNaNOnEveryIndex) {
    flm::AmpEngine engine;
    const double inf = std::numeric_limits<double>::infinity();
    for (int index = 0; index <= 54; ++index) {
        const double before = engine.parameterCacheEntry(index);
        for (double x : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
            engine.setParameter(index, x);
            const double after = engine.parameterCacheEntry(index);
            if (std::isnan(before)) {
                EXPECT_TRUE(std::isnan(after)) << index;
            } else {
                EXPECT_EQ(after, before) << "index " << index << " value " << x;
            }
        }
    }
    // Large finite values still pass where the map has no range of its own.
    engine.setParameter(flm::AmpEngine::kBassA, 1e6);
    EXPECT_EQ(engine.parameterCacheEntry(9), 1e6);
}

// The engine's index names are the plug-in's parameters, in its order.
TEST(ParameterMapIndices, NamesFollowThePluginParameterTable) {
    struct Named {
        int index;
        const char* name;
    };
    const Named named[] = {{flm::AmpEngine::kMode, "Mode"},
                           {flm::AmpEngine::kCrossover, "Crossover"},
                           {flm::AmpEngine::kInvertB, "InvertB"},
                           {flm::AmpEngine::kChannel, "Channel"},
                           {flm::AmpEngine::kCompA, "CompA"},
                           {flm::AmpEngine::kAmountA, "AmountA"},
                           {flm::AmpEngine::kAttackA, "AttackA"},
                           {flm::AmpEngine::kGainA, "GainA"},
                           {flm::AmpEngine::kBoostA, "BoostA"},
                           {flm::AmpEngine::kBassA, "BassA"},
                           {flm::AmpEngine::kMidsA, "MidsA"},
                           {flm::AmpEngine::kFreqA, "FreqA"},
                           {flm::AmpEngine::kTrebleA, "TrebleA"},
                           {flm::AmpEngine::kDriveA, "DriveA"},
                           {flm::AmpEngine::kClipA, "ClipA"},
                           {flm::AmpEngine::kCompB, "CompB"},
                           {flm::AmpEngine::kAmountB, "AmountB"},
                           {flm::AmpEngine::kAttackB, "AttackB"},
                           {flm::AmpEngine::kGainB, "GainB"},
                           {flm::AmpEngine::kBoostB, "BoostB"},
                           {flm::AmpEngine::kBassB, "BassB"},
                           {flm::AmpEngine::kMidsB, "MidsB"},
                           {flm::AmpEngine::kFreqB, "FreqB"},
                           {flm::AmpEngine::kTrebleB, "TrebleB"},
                           {flm::AmpEngine::kDriveB, "DriveB"},
                           {flm::AmpEngine::kClipB, "ClipB"},
                           {flm::AmpEngine::kMixAB, "MixAB"},
                           {flm::AmpEngine::kChorus, "Chorus"},
                           {flm::AmpEngine::kCLevel, "CLevel"},
                           {flm::AmpEngine::kCSpeed, "CSpeed"},
                           {flm::AmpEngine::kCCutoff, "CCutoff"},
                           {flm::AmpEngine::kReverb, "Reverb"},
                           {flm::AmpEngine::kRLevel, "RLevel"},
                           {flm::AmpEngine::kRDecay, "RDecay"},
                           {flm::AmpEngine::kRDamping, "RDamping"},
                           {flm::AmpEngine::kEq1, "EQ1"},
                           {flm::AmpEngine::kEq2, "EQ2"},
                           {flm::AmpEngine::kEq3, "EQ3"},
                           {flm::AmpEngine::kEq4, "EQ4"},
                           {flm::AmpEngine::kEq5, "EQ5"},
                           {flm::AmpEngine::kEq6, "EQ6"},
                           {flm::AmpEngine::kEq7, "EQ7"},
                           {flm::AmpEngine::kEq8, "EQ8"},
                           {flm::AmpEngine::kEq9, "EQ9"},
                           {flm::AmpEngine::kEq10, "EQ10"},
                           {flm::AmpEngine::kEq11, "EQ11"},
                           {flm::AmpEngine::kEq12, "EQ12"},
                           {flm::AmpEngine::kEqLevel, "EQLevel"},
                           {flm::AmpEngine::kEq, "EQ"},
                           {flm::AmpEngine::kBright, "Bright"},
                           {flm::AmpEngine::kDeep, "Deep"},
                           {flm::AmpEngine::kCabinet, "Cabinet"},
                           {flm::AmpEngine::kVolume, "Volume"}};
    static_assert(sizeof(named) / sizeof(named[0]) == flm::kParameterCount, "one per parameter");
    for (int i = 0; i < flm::kParameterCount; ++i) {
        EXPECT_EQ(named[i].index, i) << named[i].name;
        EXPECT_STREQ(flm::kParameterTable[named[i].index].name, named[i].name) << i;
    }
}
