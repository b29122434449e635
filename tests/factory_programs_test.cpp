#include "plugin/factory_programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/parameter_table.h"
#include "plugin/preset_document.h"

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
            EXPECT_EQ(column[position], c.column[position])
                << "program " << c.program << " key "
                << kParameterTable[kPresetKeyOrder[position]].presetKey;
        }
    }
    // Texts such as 1.11759e-08 read as the nearest float, not 0.
    const std::vector<float> start = loadedColumn(0);
    EXPECT_NEAR(start[16], 1.1e-8f, 0.02e-8f);
    EXPECT_GT(start[16], 0.0f);
}

}  // namespace
}  // namespace flm
