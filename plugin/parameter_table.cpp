#include "plugin/parameter_table.h"

#include <cstring>

#include "engine/value_maps.h"

namespace flm {

namespace {

constexpr ParameterKind C = ParameterKind::Continuous;
constexpr ParameterKind S = ParameterKind::Switch;
constexpr ParameterKind N = ParameterKind::Selector;

}  // namespace

const ParameterInfo kParameterTable[kParameterCount] = {
    {"Mode", "mode", S, 2, {"Normal", "Biamp"}, "mode", 1},
    {"Crossover", "%", C, 0, {}, "crossover_frequency", 3},
    {"InvertB", "state", S, 2, {"Normal", "Invert"}, "invertB_enable", 2},
    {"Channel", "select", N, 3, {"B", "A+B", "A"}, "channel_select", 4},
    {"CompA", "state", S, 2, {"Off", "Enabled"}, "compressorA_enable", 5},
    {"AmountA", "%", C, 0, {}, "compressorA_amount", 6},
    {"AttackA", "%", C, 0, {}, "compressorA_attack", 7},
    {"GainA", "%", C, 0, {}, "gainA", 8},
    {"BoostA", "state", S, 2, {"Off", "Enabled"}, "boostA_enable", 9},
    {"BassA", "%", C, 0, {}, "bassA", 10},
    {"MidsA", "%", C, 0, {}, "midsA", 11},
    {"FreqA", "%", C, 0, {}, "midsA_frequency", 12},
    {"TrebleA", "%", C, 0, {}, "trebleA", 13},
    {"DriveA", "%", C, 0, {}, "driveA", 14},
    {"ClipA", "%", C, 0, {}, "clippingA", 15},
    {"CompB", "state", S, 2, {"Off", "Enabled"}, "compressorB_enable", 16},
    {"AmountB", "%", C, 0, {}, "compressorB_amount", 17},
    {"AttackB", "%", C, 0, {}, "compressorB_attack", 18},
    {"GainB", "%", C, 0, {}, "gainB", 19},
    {"BoostB", "state", S, 2, {"Off", "Enabled"}, "boostB_enable", 20},
    {"BassB", "%", C, 0, {}, "bassB", 21},
    {"MidsB", "%", C, 0, {}, "midsB", 22},
    {"FreqB", "%", C, 0, {}, "midsB_frequency", 23},
    {"TrebleB", "%", C, 0, {}, "trebleB", 24},
    {"DriveB", "%", C, 0, {}, "driveB", 25},
    {"ClipB", "%", C, 0, {}, "clippingB", 26},
    {"MixAB", "%", C, 0, {}, "mixAB", 27},
    {"Chorus", "state", S, 2, {"Off", "Enabled"}, "chorus_enable", 28},
    {"CLevel", "%", C, 0, {}, "chorus_level", 29},
    {"CSpeed", "%", C, 0, {}, "chorus_speed", 30},
    {"CCutoff", "%", C, 0, {}, "chorus_cutoff", 31},
    {"Reverb", "state", S, 2, {"Off", "Enabled"}, "reverb_enable", 32},
    {"RLevel", "%", C, 0, {}, "reverb_level", 33},
    {"RDecay", "%", C, 0, {}, "reverb_decay", 34},
    {"RDamping", "%", C, 0, {}, "reverb_damping", 35},
    {"EQ1", "%", C, 0, {}, "eq_band1", 37},
    {"EQ2", "%", C, 0, {}, "eq_band2", 38},
    {"EQ3", "%", C, 0, {}, "eq_band3", 39},
    {"EQ4", "%", C, 0, {}, "eq_band4", 40},
    {"EQ5", "%", C, 0, {}, "eq_band5", 41},
    {"EQ6", "%", C, 0, {}, "eq_band6", 42},
    {"EQ7", "%", C, 0, {}, "eq_band7", 43},
    {"EQ8", "%", C, 0, {}, "eq_band8", 44},
    {"EQ9", "%", C, 0, {}, "eq_band9", 45},
    {"EQ10", "%", C, 0, {}, "eq_band10", 46},
    {"EQ11", "%", C, 0, {}, "eq_band11", 47},
    {"EQ12", "%", C, 0, {}, "eq_band12", 48},
    {"EQLevel", "%", C, 0, {}, "eq_level", 49},
    {"EQ", "state", S, 2, {"Off", "Enabled"}, "eq_enable", 36},
    {"Bright", "%", C, 0, {}, "bright", 50},
    {"Deep", "%", C, 0, {}, "deep", 51},
    {"Cabinet", "select", N, 5, {"Off", "D.I.", "1x15", "4x10", "8x10"}, "cabinet", 52},
    {"Volume", "%", C, 0, {}, "master_volume", 53},
};

const int kPresetKeyOrder[kParameterCount] = {
    0,  2,  1,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
    18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 48,
    35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 49, 50, 51, 52,
};

const char* parameterPositionText(int index, double value) {
    if (index < 0 || index >= kParameterCount) {
        return nullptr;
    }
    const ParameterInfo& info = kParameterTable[index];
    if (info.kind == ParameterKind::Continuous) {
        return nullptr;
    }
    const int p = selectorIndex(value, info.positions);
    if (p < 1 || p > info.positions) {
        return nullptr;
    }
    return info.texts[p - 1];
}

int parameterIndexOfKey(const char* key) {
    for (int i = 0; i < kParameterCount; ++i) {
        if (std::strcmp(kParameterTable[i].presetKey, key) == 0) {
            return i;
        }
    }
    return -1;
}

}  // namespace flm
