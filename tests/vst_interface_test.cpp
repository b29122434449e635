// The interface layer: the record, the dispatcher's routing, the call-through
// entries, the flags and the host callback traffic.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/vst/audio_effect.h"

namespace {

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    float opt;
};

std::vector<HostCall> gHostCalls;

VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*,
                        float opt) {
    gHostCalls.push_back({opcode, index, value, opt});
    return 1;
}

// A plug-in that notes which override was reached, with which arguments.
class ProbeEffect : public AudioEffectX {
  public:
    explicit ProbeEffect(HostCallback cb) : AudioEffectX(cb, 4, 3) {}

    std::string last;
    VstInt32 lastIndex = -100;
    float lastFloat = -1.0f;
    VstInt32 midiAnswer = 0;
    int processedFrames = -1;

    void processReplacing(float** in, float** out, VstInt32 n) override {
        for (int k = 0; k < n; ++k) {
            out[0][k] = 2.0f * in[0][k];
        }
        processedFrames = n;
    }
    void setParameter(VstInt32 index, float value) override {
        note("setParameter", index);
        lastFloat = value;
    }
    float getParameter(VstInt32 index) override { return 0.25f * static_cast<float>(index); }
    void setProgram(VstInt32 program) override {
        note("setProgram", program);
        AudioEffectX::setProgram(program);
    }
    void setProgramName(char* name) override { note(std::string("setProgramName:") + name, 0); }
    void getProgramName(char* name) override { fill(name, "prog"); }
    void getParameterLabel(VstInt32 index, char* text) override {
        fillIndexed(text, "label", index);
    }
    void getParameterDisplay(VstInt32 index, char* text) override {
        fillIndexed(text, "display", index);
    }
    void getParameterName(VstInt32 index, char* text) override { fillIndexed(text, "name", index); }
    void setSampleRate(float rate) override {
        note("setSampleRate", 0);
        lastFloat = rate;
        AudioEffectX::setSampleRate(rate);
    }
    void resume() override {
        note("resume", 0);
        AudioEffectX::resume();
    }
    void suspend() override { note("suspend", 0); }
    bool string2parameter(VstInt32 index, char* text) override {
        note(std::string("string2parameter:") + text, index);
        return true;
    }
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override {
        note("getProgramNameIndexed", index);
        lastFloat = static_cast<float>(category);
        fill(text, "indexed");
        return index == 1;
    }
    bool setBypass(bool onOff) override {
        note(onOff ? "setBypass:on" : "setBypass:off", 0);
        return true;
    }
    bool getEffectName(char* text) override { return fill(text, "effect"); }
    bool getVendorString(char* text) override { return fill(text, "vendor"); }
    bool getProductString(char* text) override { return fill(text, "product"); }
    VstInt32 getVendorVersion() override { return 1234; }
    VstInt32 canDo(char* text) override {
        note(std::string("canDo:") + text, 0);
        return std::strcmp(text, "receiveVstMidiEvent") == 0 ? midiAnswer : 7;
    }
    VstInt32 getPlugCategory() override { return 5; }

    using AudioEffect::canMono;
    using AudioEffect::canProcessReplacing;
    using AudioEffect::float2string;
    using AudioEffect::programsAreChunks;

  private:
    void note(const std::string& what, VstInt32 index) {
        last = what;
        lastIndex = index;
    }
    bool fill(char* text, const char* what) {
        std::strcpy(text, what);
        return true;
    }
    void fillIndexed(char* text, const char* what, VstInt32 index) {
        note(what, index);
        fill(text, what);
    }
};

class CountingEditor : public AEffEditor {
  public:
    CountingEditor(AudioEffect* effect, int* destroyed)
        : AEffEditor(effect), destroyed_(destroyed) {}
    ~CountingEditor() override { ++*destroyed_; }

  private:
    int* destroyed_;
};

class VstInterfaceTest : public ::testing::Test {
  protected:
    void SetUp() override { gHostCalls.clear(); }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) {
        return record->dispatcher(record, opcode, index, value, ptr, opt);
    }

    ProbeEffect effect{recordingHost};
    AEffect* record = effect.getAeffect();
    char text[80] = {};
};

TEST_F(VstInterfaceTest, ConstructorBuildsTheRecord) {
    EXPECT_EQ(record->numPrograms, 4);
    EXPECT_EQ(record->numParams, 3);
    EXPECT_EQ(record->flags, 0);
    EXPECT_EQ(record->object, &effect);
    EXPECT_EQ(record->user, nullptr);
    EXPECT_EQ(effect.getSampleRate(), 44100.0f);
    EXPECT_EQ(effect.getProgram(), 0);
    EXPECT_EQ(effect.getEditor(), nullptr);
    EXPECT_EQ(dispatch(effGetProgram), 0);
}

TEST_F(VstInterfaceTest, FlagBitsFollowTheirSetters) {
    effect.canProcessReplacing(true);
    EXPECT_EQ(record->flags, 16);
    effect.canMono(true);
    effect.programsAreChunks(true);
    EXPECT_EQ(record->flags, 16 | 8 | 32);
    effect.programsAreChunks(false);
    EXPECT_EQ(record->flags, 16 | 8);
}

TEST_F(VstInterfaceTest, EditorRegistersItselfAndIsDeletedWithTheEffect) {
    int destroyed = 0;
    {
        ProbeEffect owner(recordingHost);
        auto* editor = new CountingEditor(&owner, &destroyed);
        EXPECT_EQ(owner.getEditor(), editor);
        EXPECT_EQ(owner.getAeffect()->flags & effFlagsHasEditor, effFlagsHasEditor);
        EXPECT_EQ(editor->getEffect(), &owner);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST_F(VstInterfaceTest, CallThroughEntriesReachTheOverrides) {
    record->setParameter(record, 2, 0.75f);
    EXPECT_EQ(effect.last, "setParameter");
    EXPECT_EQ(effect.lastIndex, 2);
    EXPECT_EQ(effect.lastFloat, 0.75f);
    EXPECT_EQ(record->getParameter(record, 3), 0.75f);

    float in[3] = {1.0f, 2.0f, 3.0f};
    float out[3] = {};
    float* ins[2] = {in, nullptr};
    float* outs[2] = {out, nullptr};
    record->processReplacing(record, ins, outs, 3);
    EXPECT_EQ(effect.processedFrames, 3);
    EXPECT_EQ(out[2], 6.0f);
}

TEST_F(VstInterfaceTest, SetProgramOnlyForNumbersBelowTheCount) {
    dispatch(effSetProgram, 0, 3);
    EXPECT_EQ(effect.last, "setProgram");
    EXPECT_EQ(dispatch(effGetProgram), 3);
    for (VstIntPtr bad : {VstIntPtr{4}, VstIntPtr{-1}, VstIntPtr{1000}}) {
        effect.last.clear();
        dispatch(effSetProgram, 0, bad);
        EXPECT_EQ(effect.last, "") << bad;
        EXPECT_EQ(dispatch(effGetProgram), 3);
    }
}

TEST_F(VstInterfaceTest, TextOpcodesReachTheirOverridesWithTheIndex) {
    struct Case {
        VstInt32 opcode;
        const char* expected;
    };
    const Case cases[] = {
        {effGetParamLabel, "label"}, {effGetParamDisplay, "display"}, {effGetParamName, "name"}};
    for (const Case& c : cases) {
        std::memset(text, 0, sizeof text);
        dispatch(c.opcode, 2, 0, text);
        EXPECT_STREQ(text, c.expected) << c.opcode;
        EXPECT_EQ(effect.lastIndex, 2) << c.opcode;
    }
    dispatch(effGetProgramName, 0, 0, text);
    EXPECT_STREQ(text, "prog");

    char name[] = "renamed";
    dispatch(effSetProgramName, 0, 0, name);
    EXPECT_EQ(effect.last, "setProgramName:renamed");
}

TEST_F(VstInterfaceTest, StringAndQueryOpcodes) {
    char value[] = "0.3";
    EXPECT_EQ(dispatch(effString2Parameter, 1, 0, value), 1);
    EXPECT_EQ(effect.last, "string2parameter:0.3");
    EXPECT_EQ(effect.lastIndex, 1);

    EXPECT_EQ(dispatch(effGetProgramNameIndexed, 1, 9, text), 1);
    EXPECT_EQ(effect.lastIndex, 1);
    EXPECT_EQ(effect.lastFloat, 9.0f);  // the category travels in value
    EXPECT_STREQ(text, "indexed");
    EXPECT_EQ(dispatch(effGetProgramNameIndexed, 2, 0, text), 0);

    EXPECT_EQ(dispatch(effGetPlugCategory), 5);
    EXPECT_EQ(dispatch(effGetVendorVersion), 1234);

    EXPECT_EQ(dispatch(effGetEffectName, 0, 0, text), 1);
    EXPECT_STREQ(text, "effect");
    EXPECT_EQ(dispatch(effGetVendorString, 0, 0, text), 1);
    EXPECT_STREQ(text, "vendor");
    EXPECT_EQ(dispatch(effGetProductString, 0, 0, text), 1);
    EXPECT_STREQ(text, "product");

    char what[] = "something";
    EXPECT_EQ(dispatch(effCanDo, 0, 0, what), 7);
    EXPECT_EQ(effect.last, "canDo:something");
}

TEST_F(VstInterfaceTest, SampleRateMainsAndBypass) {
    dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(effect.last, "setSampleRate");
    EXPECT_EQ(effect.getSampleRate(), 48000.0f);

    dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(effect.last, "canDo:receiveVstMidiEvent");  // resume asked
    dispatch(effMainsChanged, 0, 0);
    EXPECT_EQ(effect.last, "suspend");

    EXPECT_EQ(dispatch(effSetBypass, 0, 1), 1);
    EXPECT_EQ(effect.last, "setBypass:on");
    dispatch(effSetBypass, 0, 0);
    EXPECT_EQ(effect.last, "setBypass:off");
}

TEST_F(VstInterfaceTest, UnservedOpcodesDoNothing) {
    for (VstInt32 opcode : {0, 1, 9, 11, 13, 14, 19, 23, 24, 25, 26, 50, 53, 58, 100}) {
        effect.last.clear();
        EXPECT_EQ(dispatch(opcode, 1, 1, text, 1.0f), 0) << opcode;
        EXPECT_EQ(effect.last, "") << opcode;
    }
}

TEST_F(VstInterfaceTest, ResumeAsksTheHostForEventsOnlyOnAnswerOne) {
    effect.midiAnswer = 0;
    effect.resume();
    EXPECT_TRUE(gHostCalls.empty());
    effect.midiAnswer = -1;
    effect.resume();
    EXPECT_TRUE(gHostCalls.empty());
    effect.midiAnswer = 1;
    effect.resume();
    ASSERT_EQ(gHostCalls.size(), 1u);
    EXPECT_EQ(gHostCalls[0].opcode, hostWantEvents);
}

TEST_F(VstInterfaceTest, AutomationSetsThenTellsTheHost) {
    effect.setParameterAutomated(1, 0.4f);
    EXPECT_EQ(effect.last, "setParameter");
    EXPECT_EQ(effect.lastFloat, 0.4f);
    ASSERT_EQ(gHostCalls.size(), 1u);
    EXPECT_EQ(gHostCalls[0].opcode, 0);
    EXPECT_EQ(gHostCalls[0].index, 1);
    EXPECT_EQ(gHostCalls[0].opt, 0.4f);

    effect.beginEdit(2);
    effect.endEdit(2);
    ASSERT_EQ(gHostCalls.size(), 3u);
    EXPECT_EQ(gHostCalls[1].opcode, 43);
    EXPECT_EQ(gHostCalls[1].index, 2);
    EXPECT_EQ(gHostCalls[2].opcode, 44);
    EXPECT_EQ(gHostCalls[2].index, 2);
}

TEST_F(VstInterfaceTest, NoHostCallbackIsTolerated) {
    ProbeEffect alone(nullptr);
    alone.setParameterAutomated(0, 0.1f);
    EXPECT_EQ(alone.lastFloat, 0.1f);
    EXPECT_FALSE(alone.beginEdit(0));
}

TEST(Float2String, DecimalTextCutToLength) {
    struct Case {
        float value;
        int maxLength;
        const char* expected;
    };
    const Case cases[] = {
        {50.0f, 8, "50.00000"},
        {100.0f, 8, "100.0000"},
        {0.0f, 8, "0.000000"},
        {12.5f, 8, "12.50000"},
        {-50.0f, 8, "-50.0000"},
        {33.333333f, 8, "33.33333"},
        {5.0f, 3, "5.0"},
        {12345678.0f, 8, "12345678"},
        // Whole parts too long to fit go to exponent form rather than being cut.
        {1.0e8f, 8, "1.00e+08"},
        {-2.5e9f, 8, "-2.5e+09"},
    };
    for (const Case& c : cases) {
        char text[32];
        std::memset(text, 'x', sizeof text);
        ProbeEffect::float2string(c.value, text, c.maxLength);
        EXPECT_STREQ(text, c.expected) << c.value;
        EXPECT_LE(std::strlen(text), static_cast<std::size_t>(c.maxLength));
    }
}

TEST(FourCharId, FirstCharacterIsMostSignificant) {
    EXPECT_EQ(fourCharId("FLMP"), 0x464C4D50);
    EXPECT_EQ(fourCharId("abcd"), ('a' << 24) | ('b' << 16) | ('c' << 8) | 'd');
}

}  // namespace
