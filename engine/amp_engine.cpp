#include "engine/amp_engine.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "engine/held_power.h"
#include "engine/value_maps.h"

namespace flm {

namespace {

enum class Rule : unsigned char { Ignored, Switch, Selector, Value };
// Range checks of the value rule: none, 0 <= x <= 1, or x > 0.
enum class Check : unsigned char { None, Unit, Positive };

// The module setting an index drives.
enum class Target : unsigned char {
    None,
    EngineSwitch,
    Splitter,
    ChannelA,
    ChannelB,
    // Both channels' on switches, from one selector position.
    ChannelSelect,
    Mixer,
    Chorus,
    Reverb,
    ReverbDecay,
    ReverbDamping,
    Eq,
    BrightFilter1,
    // Both Bright filters, the same value to each.
    BrightFilters,
    DeepFilter,
    Cabinet
};

// How a normalised value becomes the target's unit.
enum class Mapping : unsigned char {
    Raw,            // x
    OneMinus,       // 1 - x
    Linear,         // mapLinear(x, low, high)
    Log,            // mapLog(x, low, high)
    LogOfOneMinus,  // mapLog(1 - x, low, high)
    LinearOfRoot5,  // mapLinear(x^0.2, low, high)
};

struct IndexRow {
    Rule rule;
    Check check;
    int positions;  // selectors only
    Target target;
    int parameter;  // the target module's parameter
    Mapping mapping;
    double low;
    double high;
};

constexpr IndexRow ignored() {
    return {Rule::Ignored, Check::None, 0, Target::None, 0, Mapping::Raw, 0.0, 0.0};
}
// Sends exactly 0.0 or 1.0.
constexpr IndexRow onOff(Target target, int parameter = 0) {
    return {Rule::Switch, Check::None, 0, target, parameter, Mapping::Raw, 0.0, 0.0};
}
// Sends position - 1.
constexpr IndexRow selector(int positions, Target target, int parameter = 0) {
    return {Rule::Selector, Check::None, positions, target, parameter, Mapping::Raw, 0.0, 0.0};
}
constexpr IndexRow value(Check check, Target target, int parameter, Mapping mapping = Mapping::Raw,
                         double low = 0.0, double high = 0.0) {
    return {Rule::Value, check, 0, target, parameter, mapping, low, high};
}

using Ch = AmpChannel;
using E = AmpEngine;
constexpr Check kNone = Check::None;
constexpr Check kUnit = Check::Unit;
constexpr Check kPositive = Check::Positive;

// One row per index 0..54. The channels map the raw value themselves.
constexpr IndexRow kIndexRows[E::kEngineSwitchIndex + 1] = {
    selector(2, Target::Splitter, BandSplitter::kMode),  // Mode: 1 Normal, 2 Biamp
    value(kNone, Target::Splitter, BandSplitter::kCrossover, Mapping::Log, 80.0, 5000.0),
    onOff(Target::ChannelB, Ch::kInvert),  // InvertB
    selector(3, Target::ChannelSelect),    // Channel: B only, both, A only
    onOff(Target::ChannelA, Ch::kCompressorOn),
    value(kUnit, Target::ChannelA, Ch::kAmount),
    value(kUnit, Target::ChannelA, Ch::kAttack),
    value(kUnit, Target::ChannelA, Ch::kGain),
    onOff(Target::ChannelA, Ch::kBoost),
    value(kNone, Target::ChannelA, Ch::kBass),
    value(kNone, Target::ChannelA, Ch::kMids),
    value(kPositive, Target::ChannelA, Ch::kMidsFrequency),
    value(kNone, Target::ChannelA, Ch::kTreble),
    value(kNone, Target::ChannelA, Ch::kDrive),
    value(kUnit, Target::ChannelA, Ch::kClip),
    onOff(Target::ChannelB, Ch::kCompressorOn),
    value(kUnit, Target::ChannelB, Ch::kAmount),
    value(kUnit, Target::ChannelB, Ch::kAttack),
    value(kUnit, Target::ChannelB, Ch::kGain),
    onOff(Target::ChannelB, Ch::kBoost),
    value(kNone, Target::ChannelB, Ch::kBass),
    value(kNone, Target::ChannelB, Ch::kMids),
    value(kPositive, Target::ChannelB, Ch::kMidsFrequency),
    value(kNone, Target::ChannelB, Ch::kTreble),
    value(kNone, Target::ChannelB, Ch::kDrive),
    value(kUnit, Target::ChannelB, Ch::kClip),
    value(kUnit, Target::Mixer, ChannelMixer::kPosition, Mapping::OneMinus),  // MixAB
    onOff(Target::Chorus, StereoChorus::kOn),
    value(kUnit, Target::Chorus, StereoChorus::kLevel),
    value(kUnit, Target::Chorus, StereoChorus::kSpeed, Mapping::Log, 0.1, 20.0),
    value(kUnit, Target::Chorus, StereoChorus::kCutoff, Mapping::Log, 100.0, 2000.0),
    onOff(Target::Reverb, ReverbUnit::kOn),
    value(kUnit, Target::Reverb, ReverbUnit::kLevelDb, Mapping::Linear, -65.0, -40.0),
    value(kUnit, Target::ReverbDecay, 0, Mapping::LinearOfRoot5, 0.4, 0.9),
    value(kUnit, Target::ReverbDamping, 0, Mapping::Linear, 0.0, 1.0),
    value(kNone, Target::Eq, GraphicEq::kBand1, Mapping::Linear, -15.0, 15.0),
    value(kNone, Target::Eq, GraphicEq::kBand2, Mapping::Linear, -15.0, 15.0),
    value(kNone, Target::Eq, GraphicEq::kBand3, Mapping::Linear, -15.0, 15.0),
    value(kNone, Target::Eq, GraphicEq::kBand4, Mapping::Linear, -15.0, 15.0),
    value(kNone, Target::Eq, GraphicEq::kBand5, Mapping::Linear, -15.0, 15.0),
    value(kNone, Target::Eq, GraphicEq::kBand6, Mapping::Linear, -15.0, 15.0),
    value(kNone, Target::Eq, GraphicEq::kBand7, Mapping::Linear, -15.0, 15.0),
    value(kNone, Target::Eq, GraphicEq::kBand8, Mapping::Linear, -15.0, 15.0),
    value(kNone, Target::Eq, GraphicEq::kBand9, Mapping::Linear, -15.0, 15.0),
    value(kNone, Target::Eq, GraphicEq::kBand10, Mapping::Linear, -15.0, 15.0),
    value(kNone, Target::Eq, GraphicEq::kBand11, Mapping::Linear, -15.0, 15.0),
    value(kNone, Target::Eq, GraphicEq::kBand12, Mapping::Linear, -15.0, 15.0),
    value(kNone, Target::Eq, GraphicEq::kLevel, Mapping::Linear, -15.0, 15.0),
    onOff(Target::Eq, GraphicEq::kOn),
    value(kUnit, Target::BrightFilters, Biquad::kFrequency, Mapping::Log, 2500.0, 6000.0),
    value(kUnit, Target::DeepFilter, Biquad::kFrequency, Mapping::LogOfOneMinus, 15.0, 150.0),
    selector(5, Target::Cabinet),  // Off, D.I., 1x15, 4x10, 8x10
    value(kNone, Target::BrightFilter1, Biquad::kGainDb, Mapping::Linear, -12.0, 6.0),  // Volume
    ignored(),
    onOff(Target::EngineSwitch),
};

// The rows follow the index names.
static_assert(kIndexRows[E::kChannel].target == Target::ChannelSelect, "index order");
static_assert(kIndexRows[E::kClipB].parameter == Ch::kClip, "index order");
static_assert(kIndexRows[E::kEqLevel].parameter == GraphicEq::kLevel, "index order");
static_assert(kIndexRows[E::kVolume].target == Target::BrightFilter1, "index order");

const IndexRow& rowOf(int index) {
    static constexpr IndexRow kIgnored = ignored();
    if (index < 0 || index > E::kEngineSwitchIndex) {
        return kIgnored;
    }
    return kIndexRows[index];
}

double mapped(const IndexRow& row, double x) {
    switch (row.mapping) {
        case Mapping::Raw:
            break;
        case Mapping::OneMinus:
            return 1.0 - x;
        case Mapping::Linear:
            return mapLinear(x, row.low, row.high);
        case Mapping::Log:
            return mapLog(x, row.low, row.high);
        case Mapping::LogOfOneMinus:
            return mapLog(1.0 - x, row.low, row.high);
        case Mapping::LinearOfRoot5:
            return mapLinear(std::pow(x, 0.2), row.low, row.high);
    }
    return x;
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

// setAllParameters' order of indices after the engine switch: the EQ switch
// ahead of the bands.
constexpr int kSetAllOrder[AmpEngine::kParameterCount] = {
    1,  0,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
    18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 48,
    35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 49, 50, 51, 52};

constexpr double kEngineMeterT1 = 0.0;
constexpr double kEngineMeterT2 = -9.0;

double boolValue(bool b) {
    return b ? 1.0 : 0.0;
}

}  // namespace

AmpEngine::AmpEngine() {
    engineSwitch_.setEnabled(1.0);

    noiseSource_.setParameter(NoiseSource::kOn, 1.0);
    noiseSource_.setParameter(NoiseSource::kLevelDb, -150.0);

    channelMixer_.setParameter(ChannelMixer::kLaw, ChannelMixer::kEqualSum);

    for (Biquad* bright : {&brightFilter1_, &brightFilter2_}) {
        bright->setAllParameters(true, kBiquadLowPass2, 1000.0, 0.7071, 0.0);
    }
    deepFilter_.setAllParameters(true, kBiquadHighPass1, 100.0, 1.0, 0.0);

    cabinet_.selectCabinet(0);

    setSampleRate(44100.0);

    for (int slot = 0; slot < kCacheSlots; ++slot) {
        const int index = slot == 53 ? kEngineSwitchIndex : slot;
        switch (rowOf(index).rule) {
            case Rule::Switch:
                parameterCache_[slot] = 0.0;
                break;
            case Rule::Selector:
                parameterCache_[slot] = -1.0;
                break;
            default:
                parameterCache_[slot] = index == kBright ? 1.0 : -1.0;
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
    const IndexRow& row = rowOf(index);
    if (row.rule == Rule::Ignored) {
        return;
    }
    double& cached = parameterCache_[cacheSlot(index)];
    switch (row.rule) {
        case Rule::Switch: {
            if (!std::isfinite(x)) {
                return;
            }
            const double on = boolValue(x >= 0.5);
            if (on == cached) {
                return;
            }
            cached = on;
            send(static_cast<int>(row.target), row.parameter, on);
            return;
        }
        case Rule::Selector: {
            const int position = selectorIndex(x, row.positions);
            if (position < 1 || position > row.positions || position - 1 == cached) {
                return;
            }
            cached = position - 1;
            send(static_cast<int>(row.target), row.parameter, position - 1);
            return;
        }
        case Rule::Value:
            if (!passes(row.check, x) || x == cached) {
                return;
            }
            cached = x;
            send(static_cast<int>(row.target), row.parameter, mapped(row, x));
            return;
        case Rule::Ignored:
            return;
    }
}

double AmpEngine::parameterCacheEntry(int index) const {
    if (rowOf(index).rule == Rule::Ignored) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return parameterCache_[cacheSlot(index)];
}

void AmpEngine::send(int target, int parameter, double v) {
    const auto p = static_cast<unsigned>(parameter);
    switch (static_cast<Target>(target)) {
        case Target::None:
            break;
        case Target::EngineSwitch:
            engineSwitch_.setEnabled(v);
            break;
        case Target::Splitter:
            bandSplitter_.setParameter(parameter, v);
            break;
        case Target::ChannelA:
            channelA_.setParameter(p, v);
            break;
        case Target::ChannelB:
            channelB_.setParameter(p, v);
            break;
        case Target::ChannelSelect:
            // Positions 1, 2, 3 (v = 0, 1, 2): channel B only, both, channel A only.
            channelA_.setParameter(AmpChannel::kOn, v == 0.0 ? 0.0 : 1.0);
            channelB_.setParameter(AmpChannel::kOn, v == 2.0 ? 0.0 : 1.0);
            break;
        case Target::Mixer:
            channelMixer_.setParameter(parameter, v);
            break;
        case Target::Chorus:
            chorus_.setParameter(parameter, v);
            break;
        case Target::Reverb:
            reverb_.setParameter(parameter, v);
            break;
        case Target::ReverbDecay:
            reverb_.setDecay(v);
            break;
        case Target::ReverbDamping:
            reverb_.setDamping(v);
            break;
        case Target::Eq:
            graphicEq_.setParameter(p, v);
            break;
        case Target::BrightFilter1:
            brightFilter1_.setParameter(p, v);
            break;
        case Target::BrightFilters:
            brightFilter1_.setParameter(p, v);
            brightFilter2_.setParameter(p, v);
            break;
        case Target::DeepFilter:
            deepFilter_.setParameter(p, v);
            break;
        case Target::Cabinet:
            cabinet_.selectCabinet(static_cast<int>(v));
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
    const bool work = monoWork_.reserve(n);
    if (withModules([n](auto&... m) { return reserveAll(n, m...); }) && work) {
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

    engineSwitch_.saveDryForFade(mono, mono, count);
    // The noise goes into channel A's buffer and the splitter copies it for
    // channel B, so mono keeps the input: the input meter is measured before
    // the noise is added. A channel B that is off fills its buffer with
    // silence itself.
    noiseSource_.process(mono, left, count);
    bandSplitter_.processInPlace(left, right, count, channelB_.base().active());
    AmpChannel::processPair(channelA_, left, channelB_, right, count);
    double* work = monoWork_.data();
    channelMixer_.process(left, right, work, count);
    graphicEq_.process(work, count);
    // Bright, Deep and the cabinet's low-passes form one chain.
    const BiquadLane tone[] = {
        {&brightFilter1_, work, 0}, {&brightFilter2_, work, 1}, {&deepFilter_, work, 2}};
    cabinet_.process(work, left, right, count, tone, 3);
    chorus_.process(left, right, count);
    reverb_.process(left, right, count);

    // The output meter's one hold is shared by both channels.
    double inputLevel = inputMeterLevel_;
    double outputLevel = outputMeterLevel_;
    meterMonoAndStereo(inputLevel, mono, outputLevel, left, right, meterDecay_, count);
    inputMeterLevel_ = inputLevel;
    outputMeterLevel_ = outputLevel;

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
