#include "engine/amp_engine.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "engine/denormal.h"
#include "engine/value_maps.h"

namespace flm {

namespace {

enum class Rule : unsigned char { Ignored, Switch, Selector, Value };
// Range checks of the value rule: none, 0 <= x <= 1, or x > 0.
enum class Check : unsigned char { None, Unit, Positive };

struct IndexRule {
    Rule rule;
    Check check;
    int positions;  // selectors only
};

IndexRule ruleOf(int index) {
    switch (index) {
        case 2:
        case 4:
        case 8:
        case 15:
        case 19:
        case 27:
        case 31:
        case 48:
        case AmpEngine::kEngineSwitchIndex:
            return {Rule::Switch, Check::None, 0};
        case 0:
            return {Rule::Selector, Check::None, 2};
        case 3:
            return {Rule::Selector, Check::None, 3};
        case 51:
            return {Rule::Selector, Check::None, 5};
        case 1:
        case 9:
        case 10:
        case 12:
        case 13:
        case 20:
        case 21:
        case 23:
        case 24:
        case 52:
            return {Rule::Value, Check::None, 0};
        case 11:
        case 22:
            return {Rule::Value, Check::Positive, 0};
        default:
            break;
    }
    if (index >= 35 && index <= 47) {
        return {Rule::Value, Check::None, 0};
    }
    if (index >= 0 && index < AmpEngine::kParameterCount) {
        return {Rule::Value, Check::Unit, 0};
    }
    return {Rule::Ignored, Check::None, 0};
}

// Unchecked values may lie outside 0..1 and reach the modules as they are,
// but not as NaN or infinity: a gain or frequency like that would poison
// filter states for good.
bool passes(Check check, double x) {
    switch (check) {
        case Check::Unit:
            return x >= 0.0 && x <= 1.0;
        case Check::Positive:
            return x > 0.0 && std::isfinite(x);
        case Check::None:
            break;
    }
    return std::isfinite(x);
}

int cacheSlot(int index) {
    return index == AmpEngine::kEngineSwitchIndex ? 53 : index;
}

// Indices 4..14 drive channel A's parameters 2..12, indices 15..25 channel B's.
constexpr int kChannelAFirst = 4;
constexpr int kChannelBFirst = 15;
constexpr int kChannelLast = 25;
constexpr int kFirstChannelParameter = 2;

// Sends a channel index's value to its channel parameter; false for any
// other index.
bool sendToChannel(AmpChannel& a, AmpChannel& b, int index, double v) {
    if (index >= kChannelAFirst && index < kChannelBFirst) {
        a.setParameter(static_cast<unsigned>(index - kChannelAFirst + kFirstChannelParameter), v);
        return true;
    }
    if (index >= kChannelBFirst && index <= kChannelLast) {
        b.setParameter(static_cast<unsigned>(index - kChannelBFirst + kFirstChannelParameter), v);
        return true;
    }
    return false;
}

// setAllParameters' order of indices after the engine switch: the EQ switch
// ahead of the bands.
constexpr int kSetAllOrder[AmpEngine::kParameterCount] = {
    1,  0,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
    18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 48,
    35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 49, 50, 51, 52};

constexpr double kEngineMeterT1 = 0.0;
constexpr double kEngineMeterT2 = -9.0;

double meterDecayFor(double fs) {
    return std::pow(0.5, 1.0 / (0.1 * fs));
}

double boolValue(bool b) {
    return b ? 1.0 : 0.0;
}

// A held power decays by one step per sample and rises at once to a louder
// sample's square.
double holdPower(double level, double decay, double x) {
    level = denormalGuard(decay * level);
    return x * x >= level ? x * x : level;
}

}  // namespace

AmpEngine::AmpEngine() {
    engineSwitch_.setEnabled(1.0);

    noiseSource_.setParameter(0, 1.0);
    noiseSource_.setParameter(3, -150.0);

    channelMixer_.setParameter(0, 2.0);

    for (Biquad* bright : {&brightFilter1_, &brightFilter2_}) {
        bright->setParameter(0, 1.0);
        bright->setParameter(1, 6.0);
        bright->setParameter(2, 1000.0);
        bright->setParameter(3, 0.7071);
        bright->setParameter(4, 0.0);
    }
    deepFilter_.setParameter(0, 1.0);
    deepFilter_.setParameter(1, 2.0);
    deepFilter_.setParameter(2, 100.0);
    deepFilter_.setParameter(3, 1.0);
    deepFilter_.setParameter(4, 0.0);

    cabinet_.selectCabinet(0);

    sampleRate_ = 0.0;
    setSampleRate(44100.0);

    for (int slot = 0; slot < kCacheSlots; ++slot) {
        const int index = slot == 53 ? kEngineSwitchIndex : slot;
        switch (ruleOf(index).rule) {
            case Rule::Switch:
                parameterCache_[slot] = 0.0;
                break;
            case Rule::Selector:
                parameterCache_[slot] = -1.0;
                break;
            default:
                parameterCache_[slot] = index == 49 ? 1.0 : -1.0;
                break;
        }
    }

    setAllParameters(true, 0, 0.5, true, 1,                                    // switch .. Channel
                     true, 0.5, 0.5, 0.5, true, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5,  // channel A
                     true, 0.5, 0.5, 0.5, true, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5,  // channel B
                     0.5,                                                      // MixAB
                     true, 0.5, 0.5, 0.5,                                      // chorus
                     true, 0.5, 0.5, 0.5,                                      // reverb
                     0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5,  // EQ
                     true, 0.5, 0.5, 0, 0.0);

    // These replace the speed, cut-off and level just sent while the cache
    // keeps 0.5 for them.
    chorus_.setAllParameters(true, 1, 1.0, 0.5, 0.5, 0.01, 200.0);
    reverb_.setAllParameters(1, -65.0);

    inputMeterLevel_ = 0.0;
    outputMeterLevel_ = 0.0;
}

AmpEngine::~AmpEngine() = default;

void AmpEngine::setSampleRate(double fs) {
    if (!(fs > 0.0) || fs == sampleRate_) {
        return;
    }
    sampleRate_ = fs;
    meterDecay_ = meterDecayFor(fs);
    // The noise source keeps its own construction rate.
    engineSwitch_.setSampleRate(fs);
    bandSplitter_.setSampleRate(fs);
    channelA_.setSampleRate(fs);
    channelB_.setSampleRate(fs);
    channelMixer_.setSampleRate(fs);
    graphicEq_.setSampleRate(fs);
    cabinet_.setSampleRate(fs);
    deepFilter_.setSampleRate(fs);
    brightFilter1_.setSampleRate(fs);
    brightFilter2_.setSampleRate(fs);
    chorus_.setSampleRate(fs);
    reverb_.setSampleRate(fs);
}

void AmpEngine::setParameter(int index, double x) {
    const IndexRule rule = ruleOf(index);
    if (rule.rule == Rule::Ignored) {
        return;
    }
    double& cached = parameterCache_[cacheSlot(index)];
    switch (rule.rule) {
        case Rule::Switch: {
            if (!std::isfinite(x)) {
                return;
            }
            const bool on = x >= 0.5;
            if (boolValue(on) == cached) {
                return;
            }
            cached = boolValue(on);
            applySwitch(index, on);
            return;
        }
        case Rule::Selector: {
            const int position = selectorIndex(x, rule.positions);
            if (position < 1 || position > rule.positions || position - 1 == cached) {
                return;
            }
            cached = position - 1;
            applySelector(index, position);
            return;
        }
        case Rule::Value:
            if (!passes(rule.check, x) || x == cached) {
                return;
            }
            cached = x;
            applyValue(index, x);
            return;
        case Rule::Ignored:
            return;
    }
}

double AmpEngine::parameterCacheEntry(int index) const {
    if (ruleOf(index).rule == Rule::Ignored) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return parameterCache_[cacheSlot(index)];
}

void AmpEngine::applySwitch(int index, bool on) {
    const double v = boolValue(on);
    if (sendToChannel(channelA_, channelB_, index, v)) {
        return;
    }
    switch (index) {
        case 2:
            channelB_.setParameter(1, v);
            break;
        case 27:
            chorus_.setParameter(0, v);
            break;
        case 31:
            reverb_.setParameter(0, v);
            break;
        case 48:
            graphicEq_.setParameter(0, v);
            break;
        case kEngineSwitchIndex:
            engineSwitch_.setEnabled(v);
            break;
        default:
            break;
    }
}

void AmpEngine::applySelector(int index, int position) {
    switch (index) {
        case 0:
            bandSplitter_.setParameter(0, position == 2 ? 1.0 : 0.0);
            break;
        case 3:
            // Positions 1, 2, 3: channel B only, both, channel A only.
            channelA_.setParameter(0, position == 1 ? 0.0 : 1.0);
            channelB_.setParameter(0, position == 3 ? 0.0 : 1.0);
            break;
        case 51:
            cabinet_.selectCabinet(position - 1);
            break;
        default:
            break;
    }
}

void AmpEngine::applyValue(int index, double x) {
    // The channels map the raw value themselves.
    if (sendToChannel(channelA_, channelB_, index, x)) {
        return;
    }
    if (index >= 35 && index <= 47) {
        // EQ1..EQ12 are bands 1..12, EQLevel is parameter 13.
        graphicEq_.setParameter(static_cast<unsigned>(index - 34), mapLinear(x, -15.0, 15.0));
        return;
    }
    switch (index) {
        case 1:
            bandSplitter_.setParameter(1, mapLog(x, 80.0, 5000.0));
            break;
        case 26:
            channelMixer_.setParameter(1, 1.0 - x);
            break;
        case 28:
            chorus_.setParameter(4, x);
            break;
        case 29:
            chorus_.setParameter(2, mapLog(x, 0.1, 20.0));
            break;
        case 30:
            chorus_.setParameter(6, mapLog(x, 100.0, 2000.0));
            break;
        case 32:
            reverb_.setParameter(1, mapLinear(x, -65.0, -40.0));
            break;
        case 33:
            reverb_.setDecay(mapLinear(std::pow(x, 0.2), 0.4, 0.9));
            break;
        case 34:
            reverb_.setDamping(mapLinear(x, 0.0, 1.0));
            break;
        case 49: {
            const double hz = mapLog(x, 2500.0, 6000.0);
            brightFilter1_.setParameter(2, hz);
            brightFilter2_.setParameter(2, hz);
            break;
        }
        case 50:
            deepFilter_.setParameter(2, mapLog(1.0 - x, 15.0, 150.0));
            break;
        case 52:
            brightFilter1_.setParameter(4, mapLinear(x, -12.0, 6.0));
            break;
        default:
            break;
    }
}

void AmpEngine::setAllParameters(
    bool engineOn, int mode, double crossover, bool invertB, int channel, bool compA,
    double amountA, double attackA, double gainA, bool boostA, double bassA, double midsA,
    double freqA, double trebleA, double driveA, double clipA, bool compB, double amountB,
    double attackB, double gainB, bool boostB, double bassB, double midsB, double freqB,
    double trebleB, double driveB, double clipB, double mixAB, bool chorus, double cLevel,
    double cSpeed, double cCutoff, bool reverb, double rLevel, double rDecay, double rDamping,
    double eq1, double eq2, double eq3, double eq4, double eq5, double eq6, double eq7, double eq8,
    double eq9, double eq10, double eq11, double eq12, double eqLevel, bool eq, double bright,
    double deep, int cabinet, double volume) {
    const double values[kParameterCount] = {static_cast<double>(mode),
                                            crossover,
                                            boolValue(invertB),
                                            static_cast<double>(channel),
                                            boolValue(compA),
                                            amountA,
                                            attackA,
                                            gainA,
                                            boolValue(boostA),
                                            bassA,
                                            midsA,
                                            freqA,
                                            trebleA,
                                            driveA,
                                            clipA,
                                            boolValue(compB),
                                            amountB,
                                            attackB,
                                            gainB,
                                            boolValue(boostB),
                                            bassB,
                                            midsB,
                                            freqB,
                                            trebleB,
                                            driveB,
                                            clipB,
                                            mixAB,
                                            boolValue(chorus),
                                            cLevel,
                                            cSpeed,
                                            cCutoff,
                                            boolValue(reverb),
                                            rLevel,
                                            rDecay,
                                            rDamping,
                                            eq1,
                                            eq2,
                                            eq3,
                                            eq4,
                                            eq5,
                                            eq6,
                                            eq7,
                                            eq8,
                                            eq9,
                                            eq10,
                                            eq11,
                                            eq12,
                                            eqLevel,
                                            boolValue(eq),
                                            bright,
                                            deep,
                                            static_cast<double>(cabinet),
                                            volume};
    setParameter(kEngineSwitchIndex, boolValue(engineOn));
    for (int index : kSetAllOrder) {
        setParameter(index, values[index]);
    }
}

bool AmpEngine::reserve(int n) {
    if (n <= blockCapacity_) {
        return true;
    }
    if (withModules([n](auto&... m) { return reserveAll(n, m...); })) {
        blockCapacity_ = n;
        return true;
    }
    return false;
}

void AmpEngine::clearSignalState() {
    withModules([](auto&... m) { clearAll(m...); });
    inputMeterLevel_ = 0.0;
    outputMeterLevel_ = 0.0;
}

void AmpEngine::process(double* mono, double* left, double* right, int count) {
    if (count > blockCapacity_ && !reserve(count)) {
        // Out of storage: the rooms of the old length still serve.
        const int piece = blockCapacity_;
        for (int offset = 0; offset < count; offset += piece) {
            processBlock(mono + offset, left + offset, right + offset,
                         std::min(piece, count - offset));
        }
        return;
    }
    processBlock(mono, left, right, count);
}

void AmpEngine::processBlock(double* mono, double* left, double* right, int count) {
    if (!engineSwitch_.active()) {
        inputMeterLevel_ = 0.0;
        outputMeterLevel_ = 0.0;
        return;
    }

    // Measured before the noise is added.
    double level = inputMeterLevel_;
    for (int i = 0; i < count; ++i) {
        level = holdPower(level, meterDecay_, mono[i]);
    }
    inputMeterLevel_ = level;

    engineSwitch_.saveDry(mono, mono, count);
    noiseSource_.process(mono, count);
    bandSplitter_.process(mono, left, right, count);
    AmpChannel::processPair(channelA_, left, channelB_, right, count);
    channelMixer_.process(left, right, mono, count);
    graphicEq_.process(mono, count);
    // Bright, Deep and the cabinet's low-passes form one chain.
    const BiquadLane tone[] = {
        {&brightFilter1_, mono, 0}, {&brightFilter2_, mono, 1}, {&deepFilter_, mono, 2}};
    cabinet_.process(mono, left, right, count, tone, 3);
    chorus_.process(left, right, count);
    reverb_.process(left, right, count);

    // One decay per sample index, shared by both channels.
    level = outputMeterLevel_;
    for (int i = 0; i < count; ++i) {
        level = holdPower(level, meterDecay_, left[i]);
        const double powerRight = right[i] * right[i];
        if (powerRight >= level) {
            level = powerRight;
        }
    }
    outputMeterLevel_ = level;

    engineSwitch_.crossfade(left, right, count);
}

double AmpEngine::getInputMeter() const {
    return ledReading(inputMeterLevel_, kEngineMeterT1, kEngineMeterT2);
}

double AmpEngine::getOutputMeter() const {
    return ledReading(outputMeterLevel_, kEngineMeterT1, kEngineMeterT2);
}

double AmpEngine::getChannelALevelMeter() const {
    return channelA_.getLevelMeter();
}
double AmpEngine::getChannelAOutputMeter() const {
    return channelA_.getOutputMeter();
}
double AmpEngine::getChannelBLevelMeter() const {
    return channelB_.getLevelMeter();
}
double AmpEngine::getChannelBOutputMeter() const {
    return channelB_.getOutputMeter();
}

}  // namespace flm
