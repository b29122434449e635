#include "plugin/preset_document.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace flm {
namespace {

// Stands in for the plug-in: records every setParameter call.
struct FakePlugin {
    float values[kParameterCount] = {};
    std::vector<int> order;

    float getParameter(int index) { return values[index]; }
    void setParameter(int index, float value) {
        values[index] = value;
        order.push_back(index);
    }
};

// Document order of the keys, written out independently of the table.
const char* const kKeysInOrder[kParameterCount] = {"mode",
                                                   "invertB_enable",
                                                   "crossover_frequency",
                                                   "channel_select",
                                                   "compressorA_enable",
                                                   "compressorA_amount",
                                                   "compressorA_attack",
                                                   "gainA",
                                                   "boostA_enable",
                                                   "bassA",
                                                   "midsA",
                                                   "midsA_frequency",
                                                   "trebleA",
                                                   "driveA",
                                                   "clippingA",
                                                   "compressorB_enable",
                                                   "compressorB_amount",
                                                   "compressorB_attack",
                                                   "gainB",
                                                   "boostB_enable",
                                                   "bassB",
                                                   "midsB",
                                                   "midsB_frequency",
                                                   "trebleB",
                                                   "driveB",
                                                   "clippingB",
                                                   "mixAB",
                                                   "chorus_enable",
                                                   "chorus_level",
                                                   "chorus_speed",
                                                   "chorus_cutoff",
                                                   "reverb_enable",
                                                   "reverb_level",
                                                   "reverb_decay",
                                                   "reverb_damping",
                                                   "eq_enable",
                                                   "eq_band1",
                                                   "eq_band2",
                                                   "eq_band3",
                                                   "eq_band4",
                                                   "eq_band5",
                                                   "eq_band6",
                                                   "eq_band7",
                                                   "eq_band8",
                                                   "eq_band9",
                                                   "eq_band10",
                                                   "eq_band11",
                                                   "eq_band12",
                                                   "eq_level",
                                                   "bright",
                                                   "deep",
                                                   "cabinet",
                                                   "master_volume"};

class PresetFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/flm_presetXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        for (const auto& f : files_) {
            std::remove(f.c_str());
        }
        rmdir(dir_.c_str());
    }
    std::string path(const std::string& name) {
        files_.push_back(dir_ + "/" + name);
        return files_.back();
    }
    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    static std::string readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir_;
    std::vector<std::string> files_;
};

void fill(FakePlugin& plugin, float value) {
    for (float& v : plugin.values) {
        v = value;
    }
}

std::string applyString(const std::string& text, FakePlugin& plugin) {
    ::testing::internal::CaptureStderr();
    loadPresetFromString(text.c_str(), &plugin);
    return ::testing::internal::GetCapturedStderr();
}

TEST_F(PresetFiles, SavedFileHasExactBytes) {
    FakePlugin plugin;
    for (int i = 0; i < kParameterCount; ++i) {
        plugin.values[i] = static_cast<float>(i) / 52.0f;
    }
    plugin.values[0] = 0.0f;
    plugin.values[2] = 0.0f;
    plugin.values[1] = 0.5f;
    plugin.values[3] = 1.0f;
    plugin.values[5] = 1.0f / 3.0f;
    plugin.values[16] = 1.11759e-08f;
    const std::string file = path("saved.xml");
    savePresetToFile(file.c_str(), &plugin);
    const std::string bytes = readFile(file);

    std::string expected = "<?xml version=\"1.0\" ?>\n<FLMProPreset";
    for (const char* key : kKeysInOrder) {
        const int index = parameterIndexOfKey(key);
        ASSERT_GE(index, 0) << key;
        char value[64];
        std::snprintf(value, sizeof value, "%g", static_cast<double>(plugin.values[index]));
        expected += std::string(" ") + key + "=\"" + value + "\"";
    }
    expected += "></FLMProPreset>\n";
    EXPECT_EQ(bytes, expected);
    const std::string start =
        "<?xml version=\"1.0\" ?>\n<FLMProPreset mode=\"0\" invertB_enable=\"0\" "
        "crossover_frequency=\"0.5\" channel_select=\"1\" ";
    EXPECT_EQ(bytes.substr(0, start.size()), start);
    EXPECT_NE(bytes.find(" compressorA_amount=\"0.333333\""), std::string::npos);
    EXPECT_NE(bytes.find(" compressorB_amount=\"1.11759e-08\""), std::string::npos);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2);
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_LT(bytes.find("reverb_damping="), bytes.find("eq_enable="));
    EXPECT_LT(bytes.find("eq_enable="), bytes.find("eq_band1="));
}

TEST_F(PresetFiles, SavedFileIsWellFormedXml) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xmllint not installed";
    }
    FakePlugin plugin;
    fill(plugin, 0.25f);
    const std::string file = path("lint.xml");
    savePresetToFile(file.c_str(), &plugin);
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);
}

TEST_F(PresetFiles, SaveThenLoadRestoresEveryValue) {
    FakePlugin saved;
    unsigned state = 12345;
    for (float& v : saved.values) {
        state = state * 1103515245u + 12345u;
        v = static_cast<float>((state >> 8) & 0xFFFF) / 65535.0f;
    }
    saved.values[7] = 1.7f;  // out of range passes unchanged
    saved.values[9] = -0.25f;
    saved.values[11] = 3.0e-9f;
    const std::string file = path("roundtrip.xml");
    savePresetToFile(file.c_str(), &saved);

    FakePlugin loaded;
    ::testing::internal::CaptureStderr();
    loadPresetFromFile(file.c_str(), &loaded);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    for (int i = 0; i < kParameterCount; ++i) {
        EXPECT_NEAR(loaded.values[i], saved.values[i], 5e-6 * std::fabs(saved.values[i])) << i;
    }
    // Set once each, in document order.
    ASSERT_EQ(loaded.order.size(), static_cast<std::size_t>(kParameterCount));
    for (int position = 0; position < kParameterCount; ++position) {
        EXPECT_EQ(loaded.order[static_cast<std::size_t>(position)],
                  parameterIndexOfKey(kKeysInOrder[position]));
    }
}

TEST(PresetReader, RootWithoutAttributesSetsEverythingToHalf) {
    for (const char* text : {"<FLMProPreset></FLMProPreset>", "<FLMProPreset/>",
                             "<?xml version=\"1.0\" ?>\n<FLMProPreset />"}) {
        FakePlugin plugin;
        fill(plugin, 0.9f);
        EXPECT_EQ(applyString(text, plugin), "") << text;
        EXPECT_EQ(plugin.order.size(), static_cast<std::size_t>(kParameterCount));
        for (float v : plugin.values) {
            EXPECT_EQ(v, 0.5f) << text;
        }
    }
}

TEST(PresetReader, WrongOrMissingRootPrintsOneLineAndChangesNothing) {
    const std::string binary("\x00\x01\xff\xfe\x89PNG\r\n\x1a\n\x00\x00", 14);
    const std::string texts[] = {"<flmpropreset mode=\"1\"/>",
                                 "<Preset mode=\"1\"></Preset>",
                                 "<?xml version=\"1.0\" ?>\n<FLMProPresetX mode=\"1\"/>",
                                 "",
                                 "mode=1 cabinet=0.5",
                                 "<!-- just a comment -->",
                                 "<",
                                 binary};
    for (const std::string& text : texts) {
        FakePlugin plugin;
        fill(plugin, 0.9f);
        ::testing::internal::CaptureStderr();
        loadPresetFromString(text.c_str(), &plugin);
        const bool embeddedNul = text.size() != std::strlen(text.c_str());
        if (embeddedNul) {
            // The string loader stops at the NUL; the file loader must not.
            pugi::xml_document document;
            applyPresetXml(parsePresetText(document, text.data(), text.size()), &plugin);
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string once = kInvalidPresetMessage;
        EXPECT_EQ(once, "Korvane FLM Pro:: Invalid XML. Should be a <FLMProPreset> object.\n");
        EXPECT_EQ(err, embeddedNul ? once + once : once) << text;
        EXPECT_TRUE(plugin.order.empty()) << text;
        for (float v : plugin.values) {
            EXPECT_EQ(v, 0.9f);
        }
    }
}

TEST_F(PresetFiles, EmptyAndBinaryFilesPrintTheLineOnce) {
    std::string binary;
    for (int i = 0; i < 3000; ++i) {
        binary += static_cast<char>((i * 131 + 7) & 0xFF);
    }
    for (const std::string& bytes : {std::string(), binary, std::string("\xef\xbb\xbf", 3)}) {
        const std::string file = writeFile("bad.xml", bytes);
        FakePlugin plugin;
        fill(plugin, 0.9f);
        ::testing::internal::CaptureStderr();
        loadPresetFromFile(file.c_str(), &plugin);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), kInvalidPresetMessage);
        EXPECT_TRUE(plugin.order.empty());
    }
}

TEST_F(PresetFiles, UnopenablePathsChangeNothingAndSayNothing) {
    FakePlugin plugin;
    fill(plugin, 0.9f);
    ::testing::internal::CaptureStderr();
    loadPresetFromFile((dir_ + "/missing.xml").c_str(), &plugin);
    const std::string unwritable = dir_ + "/no/such/folder/out.xml";
    savePresetToFile(unwritable.c_str(), &plugin);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(plugin.order.empty());
    EXPECT_FALSE(std::ifstream(unwritable).good());
}

TEST_F(PresetFiles, SaveReplacesAnExistingFile) {
    const std::string file = writeFile("old.xml", std::string(5000, 'x'));
    FakePlugin plugin;
    fill(plugin, 0.0f);
    savePresetToFile(file.c_str(), &plugin);
    const std::string bytes = readFile(file);
    EXPECT_EQ(bytes.find("xx"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 17), "></FLMProPreset>\n");
}

struct ValueCase {
    const char* text;
    float expected;
};

TEST(PresetReader, AttributeTextReadsLeadingNumberOrCountsAsMissing) {
    const ValueCase cases[] = {
        {"0.25", 0.25f},
        {"  0.25", 0.25f},
        {"0.75xyz", 0.75f},
        {"2.5e-1", 0.25f},
        {"1.7", 1.7f},
        {"-3", -3.0f},
        {"1.11759e-08", 1.11759e-08f},
        {"\t0.125 ", 0.125f},
        // Not a number, or not a finite float: read as if missing.
        {"", 0.5f},
        {"abc", 0.5f},
        {"nan", 0.5f},
        {"NaN", 0.5f},
        {"-nan", 0.5f},
        {"inf", 0.5f},
        {"-inf", 0.5f},
        {"infinity", 0.5f},
        {"1e999", 0.5f},
        {"-1e999", 0.5f},
        {"1e300", 0.5f},
        {"   ", 0.5f},
    };
    for (const auto& c : cases) {
        FakePlugin plugin;
        const std::string text = std::string("<FLMProPreset cabinet=\"") + c.text + "\"/>";
        applyString(text, plugin);
        EXPECT_EQ(plugin.values[51], c.expected) << "\"" << c.text << "\"";
        EXPECT_TRUE(std::isfinite(plugin.values[51]));
        EXPECT_EQ(plugin.values[0], 0.5f);
    }
}

TEST(PresetReader, OrderIsFreeAndFirstDuplicateCounts) {
    FakePlugin plugin;
    applyString(
        "<FLMProPreset master_volume=\"0.1\" mode=\"1\" other=\"7\" mode=\"0\" "
        "master_volume=\"0.9\"><child cabinet=\"1\"/>text</FLMProPreset>",
        plugin);
    EXPECT_EQ(plugin.values[52], 0.1f);
    EXPECT_EQ(plugin.values[0], 1.0f);
    EXPECT_EQ(plugin.values[51], 0.5f);  // a child's attribute is not the root's
}

TEST(PresetReader, MalformedAfterRootStartTagStillApplies) {
    const char* texts[] = {
        "<FLMProPreset mode=\"0.25\" cabinet=\"0.75\">",
        "<FLMProPreset mode=\"0.25\" cabinet=\"0.75\"></FLMProPreset><junk",
        "<FLMProPreset mode=\"0.25\" cabinet=\"0.75\"><a><b></a>",
        "<?xml version=\"1.0\" ?><FLMProPreset mode=\"0.25\" cabinet=\"0.75\"></Other>",
        "<FLMProPreset mode=\"0.25\" cabinet=\"0.75\"></FLMProPreset>&amp;<<<",
    };
    for (const char* text : texts) {
        FakePlugin plugin;
        EXPECT_EQ(applyString(text, plugin), "") << text;
        EXPECT_EQ(plugin.values[0], 0.25f) << text;
        EXPECT_EQ(plugin.values[51], 0.75f) << text;
        EXPECT_EQ(plugin.values[52], 0.5f) << text;
    }
}

TEST(PresetReader, PrologIsOptional) {
    for (const char* text : {"<?xml version=\"1.0\" ?>\n<FLMProPreset mode=\"1\"/>",
                             "<?xml version=\"1.0\" ?><FLMProPreset mode=\"1\"/>",
                             "<FLMProPreset mode=\"1\"/>", "\n  <FLMProPreset mode=\"1\"/>\n"}) {
        FakePlugin plugin;
        applyString(text, plugin);
        EXPECT_EQ(plugin.values[0], 1.0f) << text;
    }
}

TEST(PresetReader, RootStartTagMustBeReadWhole) {
    const char* texts[] = {"<FLMProPreset",
                           "<FLMProPreset mode=\"0.25\"",
                           "<FLMProPreset mode=\"0.25",
                           "<FLMProPreset mode=\"0.25\" cabi",
                           "<FLMProPreset mode=0.25>",
                           "<FLMProPreset mode=\"0.25\"/"};
    for (const char* text : texts) {
        FakePlugin plugin;
        fill(plugin, 0.9f);
        EXPECT_EQ(applyString(text, plugin), kInvalidPresetMessage) << text;
        EXPECT_TRUE(plugin.order.empty()) << text;
    }
    // A broken start tag further in belongs to another element.
    FakePlugin plugin;
    EXPECT_EQ(applyString("<FLMProPreset mode=\"0.25\"><child a=", plugin), "");
    EXPECT_EQ(plugin.values[0], 0.25f);
}

TEST(PresetReader, StringLoaderParsesAtMost2047Characters) {
    // A root start tag of exactly 2047 characters is read whole; one more
    // character cuts off its closing bracket.
    for (std::size_t length : {2047u, 2048u}) {
        const std::string head = "<FLMProPreset mode=\"0.25\" pad=\"";
        const std::string tail = "\">";
        std::string text = head + std::string(length - head.size() - tail.size(), 'x') + tail;
        ASSERT_EQ(text.size(), length);
        text += "<!-- beyond the limit --></FLMProPreset>";
        FakePlugin plugin;
        fill(plugin, 0.9f);
        const std::string err = applyString(text, plugin);
        if (length == 2047) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(plugin.values[0], 0.25f);
            EXPECT_EQ(plugin.values[1], 0.5f);
        } else {
            EXPECT_EQ(err, kInvalidPresetMessage);
            EXPECT_TRUE(plugin.order.empty());
        }
    }
}

TEST(PresetWriter, AttributeFormatsByPercentG) {
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("FLMProPreset");
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.0, "0"},
                 {1.0, "1"},
                 {0.5, "0.5"},
                 {1.0 / 3.0, "0.333333"},
                 {1.1176e-8, "1.1176e-08"},
                 {0.0001, "0.0001"},
                 {0.00005, "5e-05"},
                 {123456789.0, "1.23457e+08"}};
    for (const auto& c : cases) {
        setPresetAttribute(element, c.text, c.value);
        EXPECT_STREQ(element.attribute(c.text).value(), c.text);
        EXPECT_EQ(getPresetAttribute(element, c.text), std::strtod(c.text, nullptr));
    }
    EXPECT_EQ(getPresetAttribute(element, "absent"), 0.5);
}

TEST(PresetWriter, FormatsLikePercentGOverManyValues) {
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("FLMProPreset");
    double value = 1.234567891e-12;
    for (int k = 0; k < 400; ++k, value *= -1.37) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", value);
        element.remove_attribute("v");
        setPresetAttribute(element, "v", value);
        EXPECT_STREQ(element.attribute("v").value(), expected) << value;
    }
}

// A host may run with a locale whose decimal separator is a comma; preset
// files must read and write the same either way.
TEST(PresetWriter, NumbersIgnoreTheProcessLocale) {
    const char* const commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    const char* chosen = nullptr;
    for (const char* name : commaLocales) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("FLMProPreset");
    setPresetAttribute(element, "v", 0.25);
    const std::string written = element.attribute("v").value();
    const double read = getPresetAttribute(element, "v");
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(written, "0.25") << chosen;
    EXPECT_EQ(read, 0.25) << chosen;
}

}  // namespace
}  // namespace flm
