#include "plugin/factory_programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugin/effect.h"
#include "plugin/parameter_table.h"
#include "plugin/preset_document.h"
#include "tests/test_support.h"

namespace flm {
namespace {

struct FakePlugin {
    float values[kParameterCount] = {};
    float getParameter(int index) { return values[index]; }
    void setParameter(int index, float value) { values[index] = value; }
};

// Three columns of the factory table, in document key order.
const float kStartHere[kParameterCount] = {
    0.0f, 0.0f, 0.5f,   0.5f,   0.0f,      0.0f,         0.00500002f,  0.71f, 0.0f,     0.5f, 0.5f,
    0.5f, 0.5f, 0.71f,  0.725f, 0.0f,      1.11759e-08f, 2.23517e-08f, 0.71f, 0.0f,     0.5f, 0.5f,
    0.5f, 0.5f, 0.705f, 0.72f,  0.506173f, 0.0f,         0.0f,         0.5f,  0.5f,     0.0f, 0.0f,
    0.5f, 0.5f, 1.0f,   0.5f,   0.5f,      0.5f,         0.5f,         0.5f,  0.5f,     0.5f, 0.5f,
    0.5f, 0.5f, 0.5f,   0.5f,   0.5f,      1.0f,         1.0f,         0.25f, 0.661017f};
const float kBigClassicRig[kParameterCount] = {
    0.0f,    0.0f,    0.5f,    1.0f,    0.0f,    0.0f,    0.0f,    0.35f,    0.0f,
    0.845f,  0.645f,  0.36f,   0.87f,   1.0f,    0.3f,    0.0f,    0.0f,     0.0f,
    0.35f,   0.0f,    0.845f,  0.645f,  0.36f,   0.87f,   1.0f,    0.3f,     0.5f,
    0.0f,    0.0f,    0.0f,    0.0f,    0.0f,    0.0f,    0.0f,    0.0f,     0.0f,
    0.5f,    0.5375f, 0.5375f, 0.5139f, 0.4583f, 0.4167f, 0.4167f, 0.4306f,  0.5139f,
    0.5375f, 0.5125f, 0.4875f, 0.6944f, 1.0f,    1.0f,    1.0f,    0.661017f};
const float kAnesthesia[kParameterCount] = {
    0.0f,    0.0f,    0.5f, 1.0f,    0.0f,    0.0f,    0.0f,    1.0f,   1.0f,     0.515f,  0.285f,
    0.33f,   0.805f,  1.0f, 1.0f,    0.0f,    0.0f,    0.0f,    1.0f,   1.0f,     0.515f,  0.285f,
    0.33f,   0.805f,  1.0f, 1.0f,    0.5f,    0.0f,    0.0f,    0.0f,   0.0f,     0.0f,    0.0f,
    0.0f,    0.0f,    1.0f, 0.4f,    0.5875f, 0.5625f, 0.4583f, 0.375f, 0.0556f,  0.3611f, 0.5972f,
    0.6667f, 0.6875f, 0.7f, 0.6375f, 0.2639f, 1.0f,    1.0f,    0.5f,   0.661017f};

const char* const kNames[kFactoryProgramCount] = {
    "Start Here",     "Rich Tone",       "Big Classic Rig",
    "Warm Limiter",   "Deep Tube DI",    "Bass Korvane",
    "Pillow Soft",    "Deep Classical",  "Slap It",
    "Practice Amp",   "Old Geezer",      "Honky 4x10",
    "Bass Cavern",    "Harmonic Heaven", "Harmonic Hell",
    "Growl n'Snarl",  "Crunchy Bass",    "XYZ",
    "Bass Of Spades", "Anesthesia"};

// The column a program's document holds, in key order.
std::vector<float> loadedColumn(int program) {
    FakePlugin plugin;
    loadPresetFromString(factoryProgramText(program), &plugin);
    std::vector<float> column;
    for (int position = 0; position < kParameterCount; ++position) {
        column.push_back(plugin.values[kPresetKeyOrder[position]]);
    }
    return column;
}

TEST(FactoryPrograms, TextsAreWholeDocumentsInKeyOrder) {
    const std::string prolog = "<?xml version=\"1.0\" ?>";
    for (int p = 0; p < kFactoryProgramCount; ++p) {
        const std::string text = factoryProgramText(p);
        EXPECT_GE(text.size(), 958u) << p;
        EXPECT_LE(text.size(), 1033u) << p;
        EXPECT_LE(text.size(), static_cast<std::size_t>(kPresetStringLimit)) << p;
        // Only program 0 has a line feed after the prolog.
        EXPECT_EQ(text.rfind(prolog + (p == 0 ? "\n" : "") + "<FLMProPreset ", 0), 0u) << p;
        EXPECT_EQ(text.substr(text.size() - 16), "></FLMProPreset>") << p;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), p == 0 ? 1 : 0) << p;

        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(text.c_str())) << p;
        int position = 0;
        for (const pugi::xml_attribute& a : document.document_element().attributes()) {
            ASSERT_LT(position, kParameterCount) << p;
            EXPECT_STREQ(a.name(), kParameterTable[kPresetKeyOrder[position]].presetKey) << p;
            ++position;
        }
        EXPECT_EQ(position, kParameterCount) << p;
    }
    EXPECT_EQ(std::string(factoryProgramText(0)).size(), 978u);
    EXPECT_EQ(std::string(factoryProgramText(19)).size(), 958u);
    EXPECT_EQ(std::string(factoryProgramText(11)).size(), 1033u);
}

TEST(FactoryPrograms, NamesInTableOrder) {
    for (int p = 0; p < kFactoryProgramCount; ++p) {
        EXPECT_STREQ(factoryProgramName(p), kNames[p]);
    }
    EXPECT_STREQ(factoryProgramName(5), "Bass Korvane");
    for (int p : {-1, 20, 1000}) {
        EXPECT_EQ(factoryProgramName(p), nullptr);
        EXPECT_EQ(factoryProgramText(p), nullptr);
    }
}

TEST(FactoryPrograms, DocumentsReadTheirColumns) {
    const struct {
        int program;
        const float* column;
    } cases[] = {{0, kStartHere}, {2, kBigClassicRig}, {19, kAnesthesia}};
    for (const auto& c : cases) {
        const std::vector<float> column = loadedColumn(c.program);
        for (int position = 0; position < kParameterCount; ++position) {
            EXPECT_EQ(column[static_cast<std::size_t>(position)], c.column[position])
                << "program " << c.program << " key "
                << kParameterTable[kPresetKeyOrder[position]].presetKey;
        }
    }
    // Texts such as 1.11759e-08 read as the nearest float, not 0.
    const std::vector<float> start = loadedColumn(0);
    EXPECT_NEAR(start[16], 1.1e-8f, 0.02e-8f);
    EXPECT_GT(start[16], 0.0f);
}

VstIntPtr quietHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) {
    return 0;
}

class ConstructedEffect : public ::testing::Test {
  protected:
    std::string display(int index) {
        char text[64];
        effect->getParameterDisplay(index, text);
        return text;
    }
    std::unique_ptr<Effect> effect{new Effect(quietHost)};
};

TEST_F(ConstructedEffect, ProgramTwoIsCurrentWithItsColumn) {
    EXPECT_EQ(effect->getProgram(), 2);
    char name[64];
    effect->getProgramName(name);
    EXPECT_STREQ(name, "Big Classic Rig");
    for (int position = 0; position < kParameterCount; ++position) {
        const int index = kPresetKeyOrder[position];
        EXPECT_EQ(effect->getParameter(index), kBigClassicRig[position]) << index;
    }
    EXPECT_EQ(effect->getParameter(52), 0.661017f);
    EXPECT_EQ(effect->getParameter(3), 1.0f);
    EXPECT_EQ(display(3), "A");
    EXPECT_EQ(effect->getParameter(51), 1.0f);
    EXPECT_EQ(display(51), "8x10");
    EXPECT_EQ(effect->getParameter(48), 0.0f);
    EXPECT_EQ(display(48), "Off");
}

TEST_F(ConstructedEffect, EveryProgramHoldsItsOwnDocument) {
    for (int p = 0; p < kFactoryProgramCount; ++p) {
        const std::vector<float> column = loadedColumn(p);
        for (int position = 0; position < kParameterCount; ++position) {
            const int index = kPresetKeyOrder[position];
            EXPECT_EQ(effect->programRecord(p).values[index],
                      column[static_cast<std::size_t>(position)])
                << "program " << p << " index " << index;
        }
    }
    // Program 0 was the landing slot of every load and keeps its own values.
    for (int position = 0; position < kParameterCount; ++position) {
        const int index = kPresetKeyOrder[position];
        EXPECT_EQ(effect->programRecord(0).values[index], kStartHere[position]) << index;
        EXPECT_EQ(effect->programRecord(19).values[index], kAnesthesia[position]) << index;
    }
    EXPECT_NEAR(effect->programRecord(0).values[16], 1.1e-8f, 0.02e-8f);
}

TEST_F(ConstructedEffect, ProgramNamesAndSwitching) {
    char name[64];
    for (int p = 0; p < kFactoryProgramCount; ++p) {
        ASSERT_TRUE(effect->getProgramNameIndexed(0, p, name));
        EXPECT_STREQ(name, kNames[p]);
    }
    effect->getProgramNameIndexed(0, 5, name);
    EXPECT_STREQ(name, "Bass Korvane");
    effect->setProgram(7);
    EXPECT_EQ(effect->getParameter(0), 0.5f);
    EXPECT_EQ(display(0), "Biamp");
    effect->setProgram(0);
    EXPECT_GT(effect->getParameter(16), 0.0f);
    EXPECT_NEAR(effect->getParameter(16), 1.1e-8f, 0.02e-8f);
}

TEST_F(ConstructedEffect, TunerListensOnlyWhileOn) {
    const int n = 512;
    std::vector<float> in(n), out0(n), out1(n);
    float* ins[2] = {in.data(), nullptr};
    float* outs[2] = {out0.data(), out1.data()};
    double phase = 0.0;
    auto run = [&](double seconds) {
        for (int done = 0; done < seconds * 44100; done += n) {
            for (float& x : in) {
                x = static_cast<float>(0.5 * std::sin(phase));
                phase += 2.0 * test::kPi * 440.0 / 44100.0;
            }
            effect->processReplacing(ins, outs, n);
        }
    };
    run(0.5);
    EXPECT_EQ(effect->tuner.queuedPeriods(), 0u);
    effect->tunerOn = true;
    run(1.0);
    int32_t note = -1;
    double deviation = -1.0;
    char text[8];
    effect->tuner.getDisplay(&note, &deviation, text);
    EXPECT_EQ(note, 46);
    EXPECT_STREQ(text, "A");
    EXPECT_NEAR(deviation, 0.5, 0.01);
    effect->setSampleRate(48000.0f);
    EXPECT_EQ(effect->tuner.getSampleRate(), 48000.0);
}

}  // namespace
}  // namespace flm
