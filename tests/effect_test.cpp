// The plug-in core as a host and the window reach it: identity, records with
// fixed-width texts, programs, display texts, and the audio entry.
#include "plugin/effect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "engine/amp_engine.h"
#include "tests/allocation_hook.h"
#include "tests/parameter_spy.h"

namespace {

using flm::Effect;
using flm::kParameterCount;

std::vector<VstInt32> gHostOpcodes;

VstIntPtr testHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    gHostOpcodes.push_back(opcode);
    return 0;
}

using flmtest::ParameterSpy;

// A deterministic test signal.
std::vector<float> tone(int n, float scale) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        v[static_cast<std::size_t>(k)] = scale * static_cast<float>(std::sin(0.05 * k));
    }
    return v;
}

class EffectTest : public ::testing::Test {
  protected:
    void SetUp() override { gHostOpcodes.clear(); }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) {
        return record->dispatcher(record, opcode, index, value, ptr, opt);
    }

    // Puts a spy in the place of the effect's own editor.
    ParameterSpy* attachSpy() {
        delete effect->getEditor();
        return new ParameterSpy(effect.get());
    }

    // Runs one block; second input and output may be left out.
    void process(Effect& e, std::vector<float>& in0, std::vector<float>* in1,
                 std::vector<float>& out0, std::vector<float>* out1) {
        float* ins[2] = {in0.data(), in1 != nullptr ? in1->data() : nullptr};
        float* outs[2] = {out0.data(), out1 != nullptr ? out1->data() : nullptr};
        e.processReplacing(ins, outs, static_cast<VstInt32>(in0.size()));
    }

    std::unique_ptr<Effect> effect{new Effect(testHost)};
    AEffect* record = effect->getAeffect();
    char text[128];
};

TEST_F(EffectTest, IdentityThroughTheRecord) {
    EXPECT_EQ(record->numInputs, 2);
    EXPECT_EQ(record->numOutputs, 2);
    EXPECT_EQ(record->numParams, 53);
    EXPECT_EQ(record->numPrograms, 20);
    EXPECT_EQ(record->uniqueID, ('F' << 24) | ('L' << 16) | ('M' << 8) | 'P');
    EXPECT_EQ(record->flags, effFlagsCanReplacing | effFlagsCanMono | effFlagsHasEditor);
    EXPECT_NE(effect->getEditor(), nullptr);
    EXPECT_EQ(dispatch(effGetVendorVersion), 1000);
    EXPECT_EQ(dispatch(effGetPlugCategory), 1);

    struct Case {
        VstInt32 opcode;
        const char* expected;
    };
    for (const Case& c : {Case{effGetEffectName, "Fulminor"}, Case{effGetVendorString, "Bexworth"},
                          Case{effGetProductString, "Korvane FLM Pro"}}) {
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(dispatch(c.opcode, 0, 0, text), 1);
        EXPECT_STREQ(text, c.expected);
    }
}

TEST_F(EffectTest, AfterConstructionProgramTwoIsCurrentAndApplied) {
    EXPECT_EQ(dispatch(effGetProgram), 2);
    EXPECT_EQ(effect->getSampleRate(), 44100.0f);
    EXPECT_TRUE(effect->isProcessingEnabled());
    EXPECT_FALSE(effect->tunerOn);
    EXPECT_EQ(effect->workBufferCapacity(), 1024);
    for (int i = 0; i < kParameterCount; ++i) {
        EXPECT_EQ(effect->getParameter(i), effect->programRecord(2).values[i]) << i;
    }
}

TEST_F(EffectTest, RecordConstructorsFillPlaceholders) {
    flm::ParameterRecord p;
    EXPECT_EQ(p.value, 0.0f);
    EXPECT_EQ(std::memcmp(p.name, "Default ", 8), 0);
    EXPECT_EQ(std::memcmp(p.label, "Default ", 8), 0);
    flm::ProgramRecord r;
    EXPECT_EQ(std::memcmp(r.name, "Default Program\0\0\0\0\0\0\0\0\0", 24), 0);
    for (float v : r.values) {
        EXPECT_EQ(v, 0.5f);
    }
}

TEST_F(EffectTest, FullWidthNamesCarryNoTerminatorInTheField) {
    EXPECT_EQ(std::memcmp(effect->parameterRecord(1).name, "Crossove", 8), 0);
    EXPECT_EQ(std::memcmp(effect->parameterRecord(34).name, "RDamping", 8), 0);
    // A short name is padded with NUL to the width.
    EXPECT_EQ(std::memcmp(effect->parameterRecord(48).name, "EQ\0\0\0\0\0\0", 8), 0);

    for (int index : {1, 34}) {
        std::memset(text, 'x', sizeof text);
        dispatch(effGetParamName, index, 0, text);
        EXPECT_EQ(std::strlen(text), 8u) << index;
        EXPECT_EQ(text[9], 'x') << "reader writes past width plus one";
    }
    dispatch(effGetParamName, 1, 0, text);
    EXPECT_STREQ(text, "Crossove");
}

TEST_F(EffectTest, WritingAFieldNeverTouchesItsNeighbour) {
    char fields[3][4];
    std::memset(fields, '#', sizeof fields);
    flm::writeField(fields[1], 4, "toolong");
    EXPECT_EQ(std::memcmp(fields[1], "tool", 4), 0);
    EXPECT_EQ(fields[0][3], '#');
    EXPECT_EQ(fields[2][0], '#');
    flm::writeField(fields[1], 4, "a");
    EXPECT_EQ(std::memcmp(fields[1], "a\0\0\0", 4), 0);
    EXPECT_EQ(fields[2][0], '#');
}

TEST_F(EffectTest, LabelsAndOutOfRangeTextsLeftUntouched) {
    struct Case {
        int index;
        const char* label;
    };
    for (const Case& c : {Case{0, "mode"}, Case{1, "%"}, Case{2, "state"}, Case{3, "select"},
                          Case{48, "state"}, Case{51, "select"}, Case{52, "%"}}) {
        dispatch(effGetParamLabel, c.index, 0, text);
        EXPECT_STREQ(text, c.label) << c.index;
    }
    for (int bad : {53, 55, -1}) {
        for (VstInt32 opcode : {effGetParamLabel, effGetParamName}) {
            std::strcpy(text, "keep");
            dispatch(opcode, bad, 0, text);
            EXPECT_STREQ(text, "keep") << bad;
        }
        std::memset(text, 'x', sizeof text);
        dispatch(effGetParamDisplay, bad, 0, text);
        EXPECT_EQ(std::memcmp(text, "\0\0\0\0\0\0\0\0", 8), 0) << bad;
        EXPECT_EQ(effect->getParameter(bad), 0.0f);
    }
}

TEST_F(EffectTest, DisplayTexts) {
    struct Case {
        int index;
        float value;
        const char* expected;
    };
    const Case cases[] = {
        {52, 0.5f, "50.00000"}, {52, 1.0f, "100.0000"}, {1, 0.0f, "0.000000"}, {51, 0.5f, "1x15"},
        {51, 1.0f, "8x10"},     {51, 0.125f, "D.I."},   {3, 0.24f, "B"},       {3, 0.25f, "A+B"},
        {0, 0.5f, "Biamp"},     {4, 0.49f, "Off"},      {4, 0.5f, "Enabled"},  {4, 1.5f, ""},
        {51, 2.0f, ""},         {3, -1.0f, ""},
    };
    for (const Case& c : cases) {
        effect->setParameter(c.index, c.value);
        std::memset(text, 'x', sizeof text);
        dispatch(effGetParamDisplay, c.index, 0, text);
        EXPECT_STREQ(text, c.expected) << c.index << " at " << c.value;
        EXPECT_EQ(text[9], 'x') << c.index;
    }
}

TEST_F(EffectTest, SetParameterStoresInRecordAndCurrentProgram) {
    effect->setParameter(flm::AmpEngine::kGainA, 0.3f);
    EXPECT_EQ(effect->getParameter(7), 0.3f);
    EXPECT_EQ(effect->programRecord(2).values[7], 0.3f);
    // No clamping on the way in.
    effect->setParameter(flm::AmpEngine::kGainA, 1.7f);
    EXPECT_EQ(effect->getParameter(7), 1.7f);

    dispatch(effSetProgram, 0, 5);
    EXPECT_EQ(dispatch(effGetProgram), 5);
    effect->setParameter(flm::AmpEngine::kGainA, 0.9f);
    dispatch(effSetProgram, 0, 2);
    EXPECT_EQ(effect->getParameter(7), 1.7f);  // program 2 keeps what was stored
    EXPECT_EQ(effect->programRecord(5).values[7], 0.9f);
}

TEST_F(EffectTest, OutOfRangeParameterChangesNothingButReachesTheEditor) {
    auto* spy = attachSpy();
    EXPECT_EQ(record->flags & effFlagsHasEditor, effFlagsHasEditor);
    std::vector<float> before(effect->programRecord(2).values,
                              effect->programRecord(2).values + kParameterCount);
    for (int bad : {53, 54, -1}) {
        effect->setParameter(bad, 0.123f);
    }
    for (int i = 0; i < kParameterCount; ++i) {
        EXPECT_EQ(effect->programRecord(2).values[i], before[static_cast<std::size_t>(i)]);
    }
    ASSERT_EQ(spy->calls.size(), 3u);
    EXPECT_EQ(spy->calls[1].index, 54);
    EXPECT_EQ(spy->calls[1].value, 0.123f);
}

TEST_F(EffectTest, SetProgramIgnoresNumbersOutsideTheTableAndCallsEveryParameter) {
    auto* spy = attachSpy();
    effect->setProgram(20);
    effect->setProgram(-1);
    EXPECT_EQ(effect->getProgram(), 2);
    EXPECT_TRUE(spy->calls.empty());
    effect->setProgram(7);
    EXPECT_EQ(effect->getProgram(), 7);
    ASSERT_EQ(spy->calls.size(), static_cast<std::size_t>(kParameterCount));
    for (int i = 0; i < kParameterCount; ++i) {
        EXPECT_EQ(spy->calls[static_cast<std::size_t>(i)].index, i);
    }
    EXPECT_TRUE(gHostOpcodes.empty()) << "program change is no automation";
}

TEST_F(EffectTest, ProgramNamesAreBoundedTo24Characters) {
    char longName[] = "A Very Long Program Name Indeed";
    dispatch(effSetProgramName, 0, 0, longName);
    std::memset(text, 'x', sizeof text);
    dispatch(effGetProgramName, 0, 0, text);
    EXPECT_STREQ(text, "A Very Long Program Name");
    EXPECT_EQ(text[25], 'x');
    // The name's neighbour, the program's first value, is intact.
    EXPECT_EQ(effect->programRecord(2).values[0], effect->getParameter(0));

    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(dispatch(effGetProgramNameIndexed, 2, 0, text), 1);
    EXPECT_STREQ(text, "A Very Long Program Name");
    EXPECT_EQ(dispatch(effGetProgramNameIndexed, 0, 99, text), 1);  // category ignored
    for (int bad : {20, -1}) {
        std::strcpy(text, "keep");
        EXPECT_EQ(dispatch(effGetProgramNameIndexed, bad, 0, text), 0);
        EXPECT_STREQ(text, "keep");
    }
    char shortName[] = "Mine";
    dispatch(effSetProgramName, 0, 0, shortName);
    EXPECT_EQ(std::memcmp(effect->programRecord(2).name, "Mine\0\0\0\0", 8), 0);
}

TEST_F(EffectTest, String2ParameterClampsStoresAndReportsRange) {
    struct Case {
        const char* text;
        float stored;
    };
    for (const Case& c : {Case{"1.7", 1.0f}, Case{"0.25", 0.25f}, Case{"-3", 0.0f},
                          Case{"abc", 0.0f}, Case{"nan", 0.0f}, Case{"inf", 1.0f}}) {
        std::vector<char> buf(c.text, c.text + std::strlen(c.text) + 1);
        EXPECT_EQ(dispatch(effString2Parameter, 5, 0, buf.data()), 1) << c.text;
        EXPECT_EQ(effect->getParameter(5), c.stored) << c.text;
        EXPECT_EQ(effect->programRecord(2).values[5], c.stored) << c.text;
    }
    char value[] = "0.5";
    EXPECT_EQ(dispatch(effString2Parameter, 53, 0, value), 0);
    EXPECT_EQ(dispatch(effString2Parameter, -1, 0, value), 0);
}

TEST_F(EffectTest, String2ParameterDoesNotReachTheEditor) {
    auto* spy = attachSpy();
    char value[] = "0.3";
    dispatch(effString2Parameter, 5, 0, value);
    EXPECT_TRUE(spy->calls.empty());
}

TEST_F(EffectTest, CanDoAnswersExactTexts) {
    for (const char* yes : {"plugAsChannelInsert", "plugAsSend", "1in1out", "1in2out", "2in1out",
                            "2in2out", "bypass"}) {
        std::vector<char> buf(yes, yes + std::strlen(yes) + 1);
        EXPECT_EQ(dispatch(effCanDo, 0, 0, buf.data()), 1) << yes;
    }
    for (const char* no : {"receiveVstMidiEvent", "Bypass", "bypass ", "", "sendVstEvents"}) {
        std::vector<char> buf(no, no + std::strlen(no) + 1);
        EXPECT_EQ(dispatch(effCanDo, 0, 0, buf.data()), 0) << no;
    }
}

TEST_F(EffectTest, ResumeAndSampleRateThroughTheDispatcher) {
    dispatch(effMainsChanged, 0, 1);
    EXPECT_TRUE(gHostOpcodes.empty()) << "no events asked for";
    dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(effect->getSampleRate(), 48000.0f);
}

TEST_F(EffectTest, AutomationFromTheWindowSetsAndTellsTheHost) {
    effect->setParameterAutomated(5, 0.3f);
    EXPECT_EQ(effect->getParameter(5), 0.3f);
    ASSERT_EQ(gHostOpcodes.size(), 1u);
    EXPECT_EQ(gHostOpcodes[0], hostAutomate);
}

TEST_F(EffectTest, MeterTypesOutsideOneToSixReadZero) {
    std::vector<float> in = tone(512, 0.9f), l(512), r(512);
    process(*effect, in, nullptr, l, &r);
    EXPECT_EQ(effect->getMeterValue(0), 0.0);
    EXPECT_EQ(effect->getMeterValue(7), 0.0);
    EXPECT_EQ(effect->getMeterValue(-1), 0.0);
    for (int type = 1; type <= 6; ++type) {
        const double v = effect->getMeterValue(type);
        const bool isStep = v == 0.0 || std::fabs(v - 1.0 / 3.0) < 1e-12 ||
                            std::fabs(v - 2.0 / 3.0) < 1e-12 || v == 1.0;
        EXPECT_TRUE(isStep) << type << ": " << v;
    }
}

TEST_F(EffectTest, BypassCarriesTheMonoSumToBothOutputs) {
    EXPECT_EQ(dispatch(effSetBypass, 0, 1), 1);
    EXPECT_FALSE(effect->isProcessingEnabled());
    std::vector<float> a(64, 1.0f), b(64, 1.0f), l(64), r(64);
    process(*effect, a, &b, l, &r);
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(l[static_cast<std::size_t>(k)], 2.0f);
        EXPECT_EQ(r[static_cast<std::size_t>(k)], 2.0f);
    }
    // Null second input: the first input alone is the mono signal.
    std::vector<float> c = tone(64, 0.5f);
    process(*effect, c, nullptr, l, &r);
    EXPECT_EQ(l, c);
    EXPECT_EQ(r, c);
    dispatch(effSetBypass, 0, 0);
    EXPECT_TRUE(effect->isProcessingEnabled());
}

// The block's conversions, seen through the bypass (mono sum to both
// outputs): every length, with and without the second input and output, and
// samples that are NaN, infinite, denormal or whose sum leaves the float range.
// Each output sample has the bits of the plain per-sample steps.
TEST_F(EffectTest, BypassConversionsKeepThePlainStepsBitForBit) {
    effect->setBypass(true);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    const float specials[] = {nan, inf, -inf, 1e-42f, -0.0f, big, -big};
    const auto sameBits = [](const std::vector<float>& a, const std::vector<float>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * 4) == 0;
    };
    for (int n : {1, 3, 4, 5, 64, 511, 512}) {
        for (int special = -1; special < 7; ++special) {
            for (int form = 0; form < 4; ++form) {
                const bool second = (form & 1) != 0;
                const bool right = (form & 2) != 0;
                std::vector<float> a = tone(n, 0.7f), b = tone(n, -0.3f);
                if (special >= 0) {
                    a[static_cast<std::size_t>(n / 2)] = specials[special];
                    b[static_cast<std::size_t>(n / 2)] = special >= 5 ? specials[special] : 0.25f;
                }
                // The plain steps: sum in double, a non-finite sum as 0, narrow;
                // a block with a sample that does not fit a float is silent.
                std::vector<float> expected(static_cast<std::size_t>(n));
                bool fits = true;
                for (std::size_t k = 0; k < expected.size(); ++k) {
                    double x = static_cast<double>(a[k]);
                    if (second)
                        x = x + static_cast<double>(b[k]);
                    x = std::isfinite(x) ? x : 0.0;
                    expected[k] = static_cast<float>(x);
                    fits = fits && std::isfinite(expected[k]);
                }
                if (!fits)
                    std::fill(expected.begin(), expected.end(), 0.0f);
                std::vector<float> l(static_cast<std::size_t>(n), 9.0f), r = l;
                process(*effect, a, second ? &b : nullptr, l, right ? &r : nullptr);
                ASSERT_TRUE(sameBits(l, expected)) << n << " " << special << " " << form;
                if (right) {
                    ASSERT_TRUE(sameBits(r, expected)) << n << " " << special << " " << form;
                }
            }
        }
    }
    // Sums past the float range silenced some blocks.
    EXPECT_GT(effect->silencedBlockCount(), 0);
}

TEST_F(EffectTest, BypassHaltsTheEngineWhichResumesWhereItStopped) {
    std::unique_ptr<Effect> twin(new Effect(testHost));
    std::vector<float> x = tone(700, 0.8f), y = tone(300, 0.3f), z = tone(900, 0.6f);
    std::vector<float> l(900), r(900), l2(900), r2(900), skipL(300), skipR(300);
    process(*effect, x, nullptr, l, &r);
    effect->setBypass(true);
    process(*effect, y, nullptr, skipL, &skipR);
    effect->setBypass(false);
    process(*effect, z, nullptr, l, &r);

    std::vector<float> lx(700), rx(700);
    process(*twin, x, nullptr, lx, &rx);
    process(*twin, z, nullptr, l2, &r2);
    EXPECT_EQ(l, l2);
    EXPECT_EQ(r, r2);
}

TEST_F(EffectTest, NullSecondOutputWritesOnlyTheFirst) {
    std::unique_ptr<Effect> twin(new Effect(testHost));
    std::vector<float> in = tone(256, 0.7f), mono(256, -7.0f), l(256), r(256);
    process(*effect, in, nullptr, mono, nullptr);
    process(*twin, in, nullptr, l, &r);
    EXPECT_EQ(mono, l) << "left channel is the same with or without a right output";
}

TEST_F(EffectTest, SecondInputIsAddedToTheFirst) {
    std::unique_ptr<Effect> twin(new Effect(testHost));
    // Equal inputs, so that the sum is exact in float too.
    std::vector<float> a = tone(256, 0.25f), b = a, sum(256), l(256), r(256), l2(256), r2(256);
    for (std::size_t k = 0; k < sum.size(); ++k) {
        sum[k] = static_cast<float>(static_cast<double>(a[k]) + static_cast<double>(b[k]));
    }
    process(*effect, a, &b, l, &r);
    process(*twin, sum, nullptr, l2, &r2);
    EXPECT_EQ(l, l2);
    EXPECT_EQ(r, r2);
}

TEST_F(EffectTest, InPlaceBuffersGiveTheSameResult) {
    std::unique_ptr<Effect> twin(new Effect(testHost));
    std::vector<float> a = tone(512, 0.4f), b = tone(512, -0.2f);
    std::vector<float> l(512), r(512);
    std::vector<float> a2 = a, b2 = b;
    process(*effect, a, &b, l, &r);
    float* io[2] = {a2.data(), b2.data()};
    twin->processReplacing(io, io, 512);
    EXPECT_EQ(a2, l);
    EXPECT_EQ(b2, r);
}

TEST_F(EffectTest, WorkBuffersGrowToTheLongestBlockAndNeverShrink) {
    std::vector<float> big = tone(1500, 0.5f), bl(1500), br(1500);
    process(*effect, big, nullptr, bl, &br);
    EXPECT_EQ(effect->workBufferCapacity(), 1500);
    std::vector<float> small = tone(256, 0.5f), sl(256), sr(256);
    process(*effect, small, nullptr, sl, &sr);
    EXPECT_EQ(effect->workBufferCapacity(), 1500);
}

TEST_F(EffectTest, NoAllocationAtASteadyBlockLength) {
    std::vector<float> in = tone(512, 0.5f), in2 = tone(512, 0.1f), l(512), r(512);
    process(*effect, in, &in2, l, &r);
    process(*effect, in, &in2, l, &r);
    const long before = allocation_hook::count;
    for (int block = 0; block < 20; ++block) {
        process(*effect, in, &in2, l, &r);
    }
    EXPECT_EQ(allocation_hook::count, before);
}

TEST_F(EffectTest, FailedGrowthKeepsTheBuffersAndProcessesInPieces) {
    effect->setBypass(true);
    std::vector<float> a = tone(3000, 0.5f), b = tone(3000, 0.25f), l(3000), r(3000);
    allocation_hook::failNothrow = true;
    process(*effect, a, &b, l, &r);
    allocation_hook::failNothrow = false;
    EXPECT_EQ(effect->workBufferCapacity(), 1024);
    for (std::size_t k = 0; k < a.size(); ++k) {
        const float sum = static_cast<float>(static_cast<double>(a[k]) + static_cast<double>(b[k]));
        ASSERT_EQ(l[k], sum) << k;
        ASSERT_EQ(r[k], sum) << k;
    }
}

TEST_F(EffectTest, EmptyAndNegativeBlocksWriteNothing) {
    std::vector<float> in(4, 1.0f), out(4, -5.0f);
    float* ins[2] = {in.data(), nullptr};
    float* outs[2] = {out.data(), nullptr};
    effect->processReplacing(ins, outs, 0);
    effect->processReplacing(ins, outs, -3);
    EXPECT_EQ(out, std::vector<float>(4, -5.0f));
}

TEST(CreateEffectInstance, MakesAnEffectWithItsRecord) {
    AudioEffect* instance = createEffectInstance(testHost);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getAeffect()->object, instance);
    EXPECT_EQ(instance->getAeffect()->numParams, 53);
    delete instance;
}

TEST(CreateEffectInstance, NullWhenItsStorageCannotBeHad) {
    allocation_hook::failNothrow = true;
    AudioEffect* instance = createEffectInstance(testHost);
    allocation_hook::failNothrow = false;
    EXPECT_EQ(instance, nullptr);
}

TEST(CreateEffectInstance, AFailingConstructorReleasesTheStorageAndPassesTheFailureOn) {
    // The leak checker of the sanitizer build sees storage that is not released.
    bool threw = false;
    allocation_hook::failThrowing = true;
    try {
        delete createEffectInstance(testHost);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    allocation_hook::failThrowing = false;
    EXPECT_TRUE(threw);
}

}  // namespace

namespace {

constexpr int kReliabBlock = 512;

// Renders `blocks` blocks of a bass-like mono signal through a fresh Effect;
// `before` runs once ahead of the first block, `input` may spoil the input.
std::vector<float> renderThrough(const std::function<void(Effect&)>& before, int blocks,
                                 const std::function<void(int, std::vector<float>&)>& input,
                                 Effect** out = nullptr) {
    std::unique_ptr<Effect> e(new Effect(testHost));
    before(*e);
    std::vector<float> rendered;
    std::vector<float> in(kReliabBlock), left(kReliabBlock), right(kReliabBlock);
    for (int b = 0; b < blocks; ++b) {
        for (int k = 0; k < kReliabBlock; ++k) {
            const double t = static_cast<double>(b * kReliabBlock + k);
            in[static_cast<std::size_t>(k)] =
                static_cast<float>(0.3 * std::sin(0.0078 * t) + 0.1 * std::sin(0.031 * t));
        }
        input(b, in);
        float* ins[2] = {in.data(), nullptr};
        float* outs[2] = {left.data(), right.data()};
        e->processReplacing(ins, outs, kReliabBlock);
        rendered.insert(rendered.end(), left.begin(), left.end());
        rendered.insert(rendered.end(), right.begin(), right.end());
    }
    if (out != nullptr) {
        *out = e.release();
    }
    return rendered;
}

void clean(int, std::vector<float>&) {}
void nothing(Effect&) {}

double energy(const std::vector<float>& v, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t k = from; k < to; ++k) {
        sum += static_cast<double>(v[k]) * static_cast<double>(v[k]);
    }
    return sum;
}

}  // namespace

// NaN and infinite input samples enter as silence: the output stays finite
// and, one block after they stop, is the clean render's again but for the
// few samples they replaced.
TEST(EffectReliability, NonFiniteInputSamplesEnterAsSilence) {
    const std::vector<float> reference = renderThrough(nothing, 60, clean);
    const std::vector<float> spoiled =
        renderThrough(nothing, 60, [](int b, std::vector<float>& in) {
            if (b >= 10 && b < 14) {
                in[3] = std::numeric_limits<float>::quiet_NaN();
                in[100] = std::numeric_limits<float>::infinity();
                in[200] = -std::numeric_limits<float>::infinity();
            }
        });
    for (std::size_t k = 0; k < spoiled.size(); ++k) {
        ASSERT_TRUE(std::isfinite(spoiled[k])) << k;
    }
    // From one block after the last bad sample on, window by window.
    const std::size_t window = 2 * kReliabBlock * 4;
    for (std::size_t from = 2 * kReliabBlock * 15; from + window <= spoiled.size();
         from += window) {
        std::vector<float> diff(window);
        for (std::size_t k = 0; k < window; ++k) {
            diff[k] = spoiled[from + k] - reference[from + k];
        }
        const double clean = energy(reference, from, from + window);
        ASSERT_GT(clean, 0.0);
        EXPECT_LT(energy(diff, 0, window), 0.01 * clean) << "window at " << from;
    }
    EXPECT_EQ(std::vector<float>(reference.begin(), reference.begin() + 2 * kReliabBlock * 10),
              std::vector<float>(spoiled.begin(), spoiled.begin() + 2 * kReliabBlock * 10));
}

// Infinite values are refused like NaN wherever the map has no range of its
// own: the render stays bit for bit the clean one.
TEST(EffectReliability, InfiniteParameterValuesChangeNothing) {
    const std::vector<float> reference = renderThrough(nothing, 12, clean);
    const float inf = std::numeric_limits<float>::infinity();
    for (int index : {1, 9, 10, 11, 12, 13, 20, 21, 23, 24, 35, 40, 46, 47, 52, 2, 27, 48, 0, 51}) {
        for (float value : {inf, -inf}) {
            SCOPED_TRACE(testing::Message() << "index " << index << " value " << value);
            const std::vector<float> rendered =
                renderThrough([&](Effect& e) { e.setParameter(index, value); }, 12, clean);
            ASSERT_EQ(rendered, reference);
        }
    }
}

// Should a block's output not be finite anyway (here a finite but absurd
// band gain), the host hears silence for it, the count says so, and the
// sound comes back once the value is sane again.
TEST(EffectReliability, NonFiniteOutputIsSilencedCountedAndRecovers) {
    Effect* raw = nullptr;
    const int blocks = 16;
    const std::vector<float> broken = renderThrough(
        [](Effect& e) { e.setParameter(flm::AmpEngine::kEq1, 1e30f); }, blocks, clean, &raw);
    std::unique_ptr<Effect> e(raw);
    long silent = 0;
    for (int b = 0; b < blocks; ++b) {
        bool zero = true;
        for (int k = 0; k < 2 * kReliabBlock; ++k) {
            const float v = broken[static_cast<std::size_t>(b * 2 * kReliabBlock + k)];
            ASSERT_TRUE(std::isfinite(v));
            zero = zero && v == 0.0f;
        }
        silent += zero ? 1 : 0;
    }
    EXPECT_GE(silent, 1);
    EXPECT_EQ(e->silencedBlockCount(), silent);
    AEffect* fx = e->getAeffect();
    EXPECT_EQ(
        fx->dispatcher(fx, flm::kVendorSpecificOpcode, flm::kSilencedBlocksQuery, 0, nullptr, 0.0f),
        silent);
    EXPECT_EQ(fx->dispatcher(fx, flm::kVendorSpecificOpcode, 0, 0, nullptr, 0.0f), 0);

    e->setParameter(flm::AmpEngine::kEq1, 0.5f);
    std::vector<float> in = tone(kReliabBlock, 0.3f), left(kReliabBlock), right(kReliabBlock);
    double heard = 0.0;
    for (int b = 0; b < 40; ++b) {
        float* ins[2] = {in.data(), nullptr};
        float* outs[2] = {left.data(), right.data()};
        e->processReplacing(ins, outs, kReliabBlock);
        for (float v : left) {
            ASSERT_TRUE(std::isfinite(v));
            heard += b >= 30 ? static_cast<double>(v) * v : 0.0;
        }
    }
    EXPECT_GT(heard, 0.0);
    EXPECT_LT(e->silencedBlockCount(), silent + 10);
}

// Hosts alternate lengths (511 then 512, or a last short block): after the
// first block nothing allocates.
TEST(EffectReliability, AlternatingBlockLengthsAllocateNothingAfterTheFirstBlock) {
    std::unique_ptr<Effect> e(new Effect(testHost));
    std::vector<float> in = tone(4096, 0.3f), left(4096), right(4096);
    float* ins[2] = {in.data(), nullptr};
    float* outs[2] = {left.data(), right.data()};
    e->processReplacing(ins, outs, 511);
    const long before = allocation_hook::count.load();
    for (int b = 0; b < 40; ++b) {
        e->setParameter(flm::AmpEngine::kGainA, 0.3f + 0.01f * static_cast<float>(b));
        e->processReplacing(ins, outs, b % 2 == 0 ? 512 : 511);
    }
    EXPECT_EQ(allocation_hook::count.load(), before);
    // A longer block than any before grows the buffers once.
    e->processReplacing(ins, outs, 4096);
    const long grown = allocation_hook::count.load();
    for (int n : {4096, 17, 4095, 512}) {
        e->processReplacing(ins, outs, n);
    }
    EXPECT_EQ(allocation_hook::count.load(), grown);
}

// A switch flipped from another thread while blocks run lands at a block
// start, so it can never be lost against the end of a fade: switched on last,
// the module plays.
TEST(EffectReliability, ModuleSwitchedFromAnotherThreadEndsUpPlaying) {
    std::unique_ptr<Effect> e(new Effect(testHost));
    std::vector<float> in = tone(64, 0.3f), left(64), right(64);
    float* ins[2] = {in.data(), nullptr};
    float* outs[2] = {left.data(), right.data()};
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> done{false};
        std::thread flipper([&] {
            for (int k = 0; k < 400; ++k) {
                e->setParameter(flm::AmpEngine::kEq, k % 2 == 0 ? 0.0f : 1.0f);
                e->setParameter(flm::AmpEngine::kChannel, k % 3 == 0 ? 1.0f : 0.5f);
                std::this_thread::sleep_for(std::chrono::microseconds(k % 7 * 30));
            }
            e->setParameter(flm::AmpEngine::kEq, 1.0f);
            e->setParameter(flm::AmpEngine::kChannel, 0.5f);
            done = true;
        });
        while (!done) {
            e->processReplacing(ins, outs, 64);
        }
        flipper.join();
        for (int b = 0; b < 40; ++b) {
            e->processReplacing(ins, outs, 64);
        }
        const flm::AmpEngine& engine = e->audioEngine();
        ASSERT_TRUE(engine.graphicEq().base().active()) << round;
        ASSERT_EQ(engine.graphicEq().base().mix(), 1.0) << round;
        ASSERT_TRUE(engine.channelB().base().active()) << round;
        ASSERT_EQ(engine.channelB().base().mix(), 1.0) << round;
    }
}

// The host's block size grows the buffers off the audio path, but only when
// no block can be running: before the first one or while suspended.
TEST(EffectReliability, BlockSizeGrowsBuffersOnlyWhileNoBlockRuns) {
    std::unique_ptr<Effect> e(new Effect(testHost));
    AEffect* fx = e->getAeffect();
    fx->dispatcher(fx, flm::kSetBlockSizeOpcode, 0, 2048, nullptr, 0.0f);
    EXPECT_EQ(e->workBufferCapacity(), 2048);
    EXPECT_GE(e->audioEngine().blockCapacity(), 2048);
    std::vector<float> in = tone(2048, 0.3f), left(2048), right(2048);
    float* ins[2] = {in.data(), nullptr};
    float* outs[2] = {left.data(), right.data()};
    const long before = allocation_hook::count.load();
    e->processReplacing(ins, outs, 2048);
    EXPECT_EQ(allocation_hook::count.load(), before);
    fx->dispatcher(fx, flm::kSetBlockSizeOpcode, 0, 4096, nullptr, 0.0f);
    EXPECT_EQ(e->workBufferCapacity(), 2048);
    fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.0f);
    fx->dispatcher(fx, flm::kSetBlockSizeOpcode, 0, 4096, nullptr, 0.0f);
    EXPECT_EQ(e->workBufferCapacity(), 4096);
    fx->dispatcher(fx, flm::kSetBlockSizeOpcode, 0, -5, nullptr, 0.0f);
    fx->dispatcher(fx, flm::kSetBlockSizeOpcode, 0, VstIntPtr{1} << 40, nullptr, 0.0f);
    EXPECT_EQ(e->workBufferCapacity(), 4096);
}
