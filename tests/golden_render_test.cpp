// Golden renders: fixed programs and parameter changes rendered through the
// plug-in at several block sizes, rates and channel layouts, each output
// fingerprinted by SHA-256 against tests/data/golden_renders.txt. Any changed
// bit fails. When the sound changes on purpose, print the table again with
//   FLM_PRINT_GOLDEN=1 build/tests/golden_render_test
// and commit the lines of the cases that were meant to change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/effect.h"
#include "plugin/factory_programs.h"
#include "tests/sha256.h"

namespace {

using flm::Effect;

VstIntPtr silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) {
    return 0;
}

// Parameter indices the scenarios move.
enum Param : int {
    kMode = 0,
    kChannel = 3,
    kCompA = 4,
    kGainA = 7,
    kBoostB = 19,
    kChorus = 27,
    kCSpeed = 29,
    kReverb = 31,
    kRLevel = 32,
    kRDecay = 33,
    kEq1 = 35,
    kEq7 = 41,
    kEq = 48,
    kBright = 49,
    kCabinet = 51,
    kVolume = 52,
};

struct Change {
    int atSample;
    int index;  // parameter index, or -1 for a program change
    float value;
};

struct Case {
    const char* program;  // factory program selected before the render
    double sampleRate;
    int blockSize;  // 0: a size that changes every block
    bool stereo;
    std::vector<Change> changes;
    std::string suffix;  // tells cases with the same program, rate and block apart
};

// A bass line: plucked notes with a few harmonics, a different second channel.
std::vector<float> bassLine(int n, double rate, int channel) {
    static const double kNotes[] = {41.2, 55.0, 61.74, 73.42, 82.41, 49.0, 36.71, 110.0};
    std::vector<float> out(static_cast<std::size_t>(n));
    const int noteLength = static_cast<int>(rate * 0.125);
    for (int k = 0; k < n; ++k) {
        const int note = (k / noteLength) % 8;
        const double t = static_cast<double>(k % noteLength) / rate;
        const double f = kNotes[note] * (channel == 0 ? 1.0 : 1.003);
        const double env = std::exp(-6.0 * t) * (1.0 - std::exp(-400.0 * t));
        double s = 0.0;
        for (int h = 1; h <= 5; ++h) {
            s += std::sin(2.0 * M_PI * f * h * t) / (h * h);
        }
        out[static_cast<std::size_t>(k)] = static_cast<float>(0.45 * env * s);
    }
    return out;
}

int programNumber(const char* name) {
    for (int p = 0; p < flm::kFactoryProgramCount; ++p) {
        if (std::string(flm::factoryProgramName(p)) == name) {
            return p;
        }
    }
    return -1;
}

std::string render(const Case& c) {
    auto effect = std::make_unique<Effect>(&silentHost);
    effect->setSampleRate(static_cast<float>(c.sampleRate));
    effect->resume();
    effect->setProgram(programNumber(c.program));

    const int total = static_cast<int>(c.sampleRate * 0.5);
    std::vector<float> in0 = bassLine(total, c.sampleRate, 0);
    std::vector<float> in1 = bassLine(total, c.sampleRate, 1);
    std::vector<float> out0(static_cast<std::size_t>(total));
    std::vector<float> out1(static_cast<std::size_t>(total));

    static const int kVarying[] = {1, 7, 64, 511, 512, 300, 2048, 13, 1024, 2};
    std::size_t nextChange = 0;
    int varying = 0;
    for (int pos = 0; pos < total;) {
        while (nextChange < c.changes.size() && c.changes[nextChange].atSample <= pos) {
            const Change& ch = c.changes[nextChange++];
            if (ch.index < 0) {
                effect->setProgram(static_cast<VstInt32>(ch.value));
            } else {
                effect->setParameter(ch.index, ch.value);
            }
        }
        int n = c.blockSize > 0 ? c.blockSize : kVarying[varying++ % 10];
        if (nextChange < c.changes.size()) {
            n = std::min(n, c.changes[nextChange].atSample - pos);
        }
        n = std::min(n, total - pos);
        float* ins[2] = {in0.data() + pos, c.stereo ? in1.data() + pos : nullptr};
        float* outs[2] = {out0.data() + pos, c.stereo ? out1.data() + pos : nullptr};
        effect->processReplacing(ins, outs, n);
        pos += n;
    }

    flm::test::Sha256 sha;
    sha.update(out0.data(), out0.size() * sizeof(float));
    if (c.stereo) {
        sha.update(out1.data(), out1.size() * sizeof(float));
    }
    return sha.hexDigest();
}

std::vector<Case> makeCases() {
    std::vector<Case> cases;
    // Every factory program, steady.
    for (int p = 0; p < flm::kFactoryProgramCount; ++p) {
        cases.push_back({flm::factoryProgramName(p), 44100.0, 512, true, {}, ""});
    }
    // The heaviest and the default program at every block size.
    for (const char* program : {"XYZ", "Big Classic Rig"}) {
        for (int block : {1, 64, 0}) {
            cases.push_back({program, 44100.0, block, true, {}, ""});
        }
    }
    // Mono in, mono out.
    cases.push_back({"Big Classic Rig", 44100.0, 512, false, {}, ""});
    // Changes while playing: switches, glides, coefficient changes, cabinet and
    // program changes, on and off block boundaries.
    const std::vector<Change> moves = {
        {2000, kChorus, 1.0f},   {3000, kReverb, 1.0f},  {4100, kRLevel, 0.9f},
        {5000, kRDecay, 0.2f},   {6000, kEq1, 0.9f},     {6001, kEq7, 0.1f},
        {7000, kCompA, 0.0f},    {8000, kGainA, 0.8f},   {9000, kMode, 1.0f},
        {10000, kChannel, 0.5f}, {11000, kBright, 0.9f}, {12000, kCabinet, 0.75f},
        {13000, kCSpeed, 0.9f},  {14000, kBoostB, 1.0f}, {15000, kEq, 0.0f},
        {16000, kCompA, 1.0f},   {17000, kVolume, 0.3f}, {18000, -1, 15.0f},
        {19500, kReverb, 0.0f},  {20000, kChorus, 0.0f}, {20500, kCabinet, 1.0f},
    };
    for (int block : {1, 64, 512, 0}) {
        cases.push_back({"Start Here", 44100.0, block, true, moves, "_changes"});
    }
    // Other rates, with each speaker cabinet.
    for (double rate : {22050.0, 48000.0, 88200.0, 96000.0, 192000.0}) {
        for (float cabinet : {0.5f, 0.75f, 1.0f}) {
            const char* names[] = {"_1x15", "_4x10", "_8x10"};
            const int which = cabinet < 0.6f ? 0 : cabinet < 0.9f ? 1 : 2;
            cases.push_back(
                {"Big Classic Rig", rate, 512, true, {{0, kCabinet, cabinet}}, names[which]});
        }
    }
    return cases;
}

std::string caseName(const Case& c, std::size_t index) {
    std::string program;
    for (const char* ch = c.program; *ch != '\0'; ++ch) {
        if (std::isalnum(static_cast<unsigned char>(*ch))) {
            program += *ch;
        }
    }
    const std::string block = c.blockSize > 0 ? "block" + std::to_string(c.blockSize) : "varying";
    char name[160];
    std::snprintf(name, sizeof name, "c%02zu_%s_%dHz_%s_%s%s", index, program.c_str(),
                  static_cast<int>(c.sampleRate), block.c_str(), c.stereo ? "stereo" : "mono",
                  c.suffix.c_str());
    return name;
}

std::map<std::string, std::string> expectedHashes() {
    std::map<std::string, std::string> table;
    std::ifstream file(std::string(FLM_SOURCE_DIR) + "/tests/data/golden_renders.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string name, hash;
        if (fields >> name >> hash) {
            table[name] = hash;
        }
    }
    return table;
}

TEST(GoldenRenderHash, Sha256MatchesKnownAnswers) {
    const struct {
        std::string message;
        const char* digest;
    } known[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& k : known) {
        flm::test::Sha256 sha;
        sha.update(k.message.data(), k.message.size());
        EXPECT_EQ(sha.hexDigest(), k.digest) << k.message;
    }
}

class GoldenRender : public ::testing::TestWithParam<std::size_t> {};

TEST_P(GoldenRender, OutputHashIsUnchanged) {
    static const std::vector<Case> cases = makeCases();
    static const std::map<std::string, std::string> expected = expectedHashes();
    const Case& c = cases[GetParam()];
    const std::string name = caseName(c, GetParam());
    const std::string hash = render(c);
    if (std::getenv("FLM_PRINT_GOLDEN") != nullptr) {
        std::printf("%s %s\n", name.c_str(), hash.c_str());
    }
    const auto found = expected.find(name);
    ASSERT_NE(found, expected.end()) << "no golden hash for " << name << " (got " << hash << ")";
    EXPECT_EQ(found->second, hash) << name;
}

INSTANTIATE_TEST_SUITE_P(AllCases, GoldenRender,
                         ::testing::Range<std::size_t>(0, makeCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& caseInfo) {
                             return caseName(makeCases()[caseInfo.param], caseInfo.param);
                         });

}  // namespace
