// The parameter table: names, labels, kinds, position texts and preset keys.
#include "plugin/parameter_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using flm::kParameterCount;
using flm::kParameterTable;
using flm::kPresetKeyOrder;
using flm::ParameterKind;

TEST(ParameterTable, NamesFitEightCharactersExceptTheCrossover) {
    std::set<std::string> stored;
    for (int i = 0; i < kParameterCount; ++i) {
        const std::size_t length = std::strlen(kParameterTable[i].name);
        if (i == 1) {
            EXPECT_STREQ(kParameterTable[i].name, "Crossover");
        } else {
            EXPECT_LE(length, 8u) << i;
        }
        stored.insert(std::string(kParameterTable[i].name).substr(0, 8));
    }
    EXPECT_EQ(stored.size(), static_cast<std::size_t>(kParameterCount));
    EXPECT_STREQ(kParameterTable[34].name, "RDamping");
    EXPECT_STREQ(kParameterTable[52].name, "Volume");
}

TEST(ParameterTable, LabelsFollowTheKind) {
    int switches = 0;
    int selectors = 0;
    for (int i = 0; i < kParameterCount; ++i) {
        const flm::ParameterInfo& p = kParameterTable[i];
        switch (p.kind) {
            case ParameterKind::Continuous:
                EXPECT_STREQ(p.label, "%") << i;
                EXPECT_EQ(p.positions, 0) << i;
                break;
            case ParameterKind::Switch:
                EXPECT_STREQ(p.label, i == 0 ? "mode" : "state") << i;
                EXPECT_EQ(p.positions, 2) << i;
                ++switches;
                break;
            case ParameterKind::Selector:
                EXPECT_STREQ(p.label, "select") << i;
                ++selectors;
                break;
        }
        for (int k = 0; k < p.positions; ++k) {
            ASSERT_NE(p.texts[k], nullptr) << i;
            EXPECT_LE(std::strlen(p.texts[k]), 8u) << i;
        }
    }
    EXPECT_EQ(switches, 9);  // Mode and the eight on/off states
    EXPECT_EQ(selectors, 2);
    EXPECT_EQ(kParameterTable[3].positions, 3);
    EXPECT_EQ(kParameterTable[51].positions, 5);
}

TEST(ParameterTable, PositionTexts) {
    struct Case {
        int index;
        double value;
        const char* expected;  // null: no text
    };
    const Case cases[] = {
        {3, 0.24, "B"},       {3, 0.25, "A+B"},     {3, 0.75, "A"},     {3, 1.0, "A"},
        {3, -0.25, "B"},      {3, -0.26, nullptr},  {3, 1.25, nullptr}, {51, 0.0, "Off"},
        {51, 0.125, "D.I."},  {51, 0.25, "D.I."},   {51, 0.5, "1x15"},  {51, 0.75, "4x10"},
        {51, 1.0, "8x10"},    {51, 1.125, nullptr}, {4, 0.49, "Off"},   {4, 0.5, "Enabled"},
        {4, 1.49, "Enabled"}, {4, 1.5, nullptr},    {4, -0.5, "Off"},   {4, -0.51, nullptr},
        {0, 0.0, "Normal"},   {0, 0.5, "Biamp"},    {2, 1.0, "Invert"}, {48, 0.0, "Off"},
        {1, 0.5, nullptr},    {52, 1.0, nullptr},   {53, 0.5, nullptr}, {-1, 0.5, nullptr},
    };
    for (const Case& c : cases) {
        const char* text = flm::parameterPositionText(c.index, c.value);
        if (c.expected == nullptr) {
            EXPECT_EQ(text, nullptr) << c.index << " at " << c.value;
        } else {
            ASSERT_NE(text, nullptr) << c.index << " at " << c.value;
            EXPECT_STREQ(text, c.expected) << c.index << " at " << c.value;
        }
    }
}

TEST(ParameterTable, PresetPositionsAreAPermutationMatchingTheKeyOrder) {
    std::set<int> positions;
    for (int i = 0; i < kParameterCount; ++i) {
        positions.insert(kParameterTable[i].presetPosition);
    }
    ASSERT_EQ(positions.size(), static_cast<std::size_t>(kParameterCount));
    EXPECT_EQ(*positions.begin(), 1);
    EXPECT_EQ(*positions.rbegin(), kParameterCount);
    for (int p = 0; p < kParameterCount; ++p) {
        EXPECT_EQ(kParameterTable[kPresetKeyOrder[p]].presetPosition, p + 1) << p;
    }
}

TEST(ParameterTable, KeyOrderDepartsFromIndexOrderTwice) {
    EXPECT_STREQ(kParameterTable[kPresetKeyOrder[0]].presetKey, "mode");
    EXPECT_STREQ(kParameterTable[kPresetKeyOrder[1]].presetKey, "invertB_enable");
    EXPECT_STREQ(kParameterTable[kPresetKeyOrder[2]].presetKey, "crossover_frequency");
    EXPECT_STREQ(kParameterTable[kPresetKeyOrder[34]].presetKey, "reverb_damping");
    EXPECT_STREQ(kParameterTable[kPresetKeyOrder[35]].presetKey, "eq_enable");
    EXPECT_STREQ(kParameterTable[kPresetKeyOrder[36]].presetKey, "eq_band1");
    EXPECT_STREQ(kParameterTable[kPresetKeyOrder[48]].presetKey, "eq_level");
    EXPECT_STREQ(kParameterTable[kPresetKeyOrder[52]].presetKey, "master_volume");
    int departures = 0;
    for (int p = 0; p + 1 < kParameterCount; ++p) {
        departures += kPresetKeyOrder[p] > kPresetKeyOrder[p + 1] ? 1 : 0;
    }
    EXPECT_EQ(departures, 2);
}

TEST(ParameterTable, KeysAreFoundExactly) {
    for (int i = 0; i < kParameterCount; ++i) {
        EXPECT_EQ(flm::parameterIndexOfKey(kParameterTable[i].presetKey), i);
    }
    EXPECT_EQ(flm::parameterIndexOfKey("mixAB"), 26);
    EXPECT_EQ(flm::parameterIndexOfKey("mixab"), -1);
    EXPECT_EQ(flm::parameterIndexOfKey(""), -1);
    EXPECT_EQ(flm::parameterIndexOfKey("compressorA_enable"), 4);
}

}  // namespace
