// The interface layer: the record, the dispatcher's routing, the call-through
// entries, the flags and the host callback traffic.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst/audio_effect.h"
#include "platform/vst/vendor_extensions.h"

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

// An editor that reports a rectangle and counts what the host asked of it.
class RectEditor : public AEffEditor {
  public:
    explicit RectEditor(AudioEffect* effect) : AEffEditor(effect) {}

    bool getRect(ERect** rect) override {
        *rect = &rect_;
        return true;
    }
    bool open(void* window) override {
        ++opened;
        return AEffEditor::open(window);
    }
    void close() override {
        ++closed;
        AEffEditor::close();
    }
    void idle() override { ++idled; }

    int opened = 0;
    int closed = 0;
    int idled = 0;

  private:
    ERect rect_{0, 0, 336, 701};
};

// Counts its open and close calls and its destruction into the caller's
// counters, which outlive it.
class LifetimeEffect : public ProbeEffect {
  public:
    LifetimeEffect(int* opened, int* closed, int* destroyed)
        : ProbeEffect(nullptr), opened_(opened), closed_(closed), destroyed_(destroyed) {}
    ~LifetimeEffect() override { ++*destroyed_; }
    void open() override { ++*opened_; }
    void close() override { ++*closed_; }

  private:
    int* opened_;
    int* closed_;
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
    for (VstInt32 opcode : {9, 16, 20, 22, 23, 24, 25, 50, 53, 59, 70, 100, -1}) {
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

TEST(AEffectRecord, HasTheInterfacesBinaryLayout) {
    struct Field {
        const char* name;
        std::size_t offset;
        std::size_t expected;
    };
    const Field fields[] = {
        {"magic", offsetof(AEffect, magic), 0},
        {"dispatcher", offsetof(AEffect, dispatcher), 8},
        {"process", offsetof(AEffect, process), 16},
        {"setParameter", offsetof(AEffect, setParameter), 24},
        {"getParameter", offsetof(AEffect, getParameter), 32},
        {"numPrograms", offsetof(AEffect, numPrograms), 40},
        {"numParams", offsetof(AEffect, numParams), 44},
        {"numInputs", offsetof(AEffect, numInputs), 48},
        {"numOutputs", offsetof(AEffect, numOutputs), 52},
        {"flags", offsetof(AEffect, flags), 56},
        {"reserved1", offsetof(AEffect, reserved1), 64},
        {"reserved2", offsetof(AEffect, reserved2), 72},
        {"initialDelay", offsetof(AEffect, initialDelay), 80},
        {"realQualities", offsetof(AEffect, realQualities), 84},
        {"offQualities", offsetof(AEffect, offQualities), 88},
        {"ioRatio", offsetof(AEffect, ioRatio), 92},
        {"object", offsetof(AEffect, object), 96},
        {"user", offsetof(AEffect, user), 104},
        {"uniqueID", offsetof(AEffect, uniqueID), 112},
        {"version", offsetof(AEffect, version), 116},
        {"processReplacing", offsetof(AEffect, processReplacing), 120},
        {"processDoubleReplacing", offsetof(AEffect, processDoubleReplacing), 128},
        {"future", offsetof(AEffect, future), 136},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(f.offset, f.expected) << f.name;
    }
    EXPECT_EQ(sizeof(AEffect().future), 56u);
    EXPECT_EQ(sizeof(AEffect), 192u);
    EXPECT_EQ(sizeof(ERect), 8u);
    EXPECT_EQ(offsetof(ERect, top), 0u);
    EXPECT_EQ(offsetof(ERect, left), 2u);
    EXPECT_EQ(offsetof(ERect, bottom), 4u);
    EXPECT_EQ(offsetof(ERect, right), 6u);
}

TEST_F(VstInterfaceTest, RecordStartsWithTheMagicAndHasNoDoubleEntry) {
    EXPECT_EQ(record->magic, 0x56737450);
    EXPECT_EQ(std::memcmp("PtsV", &record->magic, 4), 0) << "'VstP' as a little-endian word";
    EXPECT_EQ(record->processDoubleReplacing, nullptr);
    EXPECT_EQ(record->reserved1, 0);
    EXPECT_EQ(record->reserved2, 0);
    EXPECT_EQ(record->initialDelay, 0);
    EXPECT_EQ(record->ioRatio, 1.0f);
    for (char c : record->future) {
        EXPECT_EQ(c, 0);
    }
}

TEST_F(VstInterfaceTest, OldAccumulatingEntryLeavesTheOutputsAlone) {
    ASSERT_NE(record->process, nullptr);
    float in[2] = {1.0f, 2.0f};
    float out[2] = {5.0f, 6.0f};
    float* ins[2] = {in, in};
    float* outs[2] = {out, out};
    record->process(record, ins, outs, 2);
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], 6.0f);
    EXPECT_EQ(effect.processedFrames, -1);
}

TEST(VstLifetime, OpenReachesTheEffectAndCloseDeletesIt) {
    int opened = 0, closed = 0, destroyed = 0;
    auto* effect = new LifetimeEffect(&opened, &closed, &destroyed);
    AEffect* record = effect->getAeffect();
    EXPECT_EQ(record->dispatcher(record, effOpen, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(destroyed, 0);
    // The record dies with the object; only the answer may be looked at.
    record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(VstInterfaceTest, BlockSizeIsStoredWhenPositive) {
    EXPECT_EQ(dispatch(effSetBlockSize, 0, 256), 0);
    EXPECT_EQ(effect.getBlockSize(), 256);
    for (VstIntPtr bad : {VstIntPtr{0}, VstIntPtr{-8}, VstIntPtr{INT64_C(1) << 40}}) {
        dispatch(effSetBlockSize, 0, bad);
        EXPECT_EQ(effect.getBlockSize(), 256) << bad;
    }
}

TEST_F(VstInterfaceTest, EditorOpcodesAnswerZeroWithoutAnEditor) {
    ERect sentinel{1, 2, 3, 4};
    ERect* rect = &sentinel;
    EXPECT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr) << "no stale rectangle handed back";
    EXPECT_EQ(dispatch(effEditGetRect, 0, 0, nullptr), 0);
    int window = 0;
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, &window), 0);
    EXPECT_EQ(dispatch(effEditIdle), 0);
    EXPECT_EQ(dispatch(effEditClose), 0);
}

TEST_F(VstInterfaceTest, EditorOpcodesReachTheEditor) {
    auto* editor = new RectEditor(&effect);
    ERect* rect = nullptr;
    EXPECT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 701);
    EXPECT_EQ(rect->bottom - rect->top, 336);

    int window = 0;
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, &window), 1);
    EXPECT_EQ(editor->opened, 1);
    EXPECT_EQ(editor->getSystemWindow(), &window);
    EXPECT_EQ(dispatch(effEditIdle), 1);
    EXPECT_EQ(dispatch(effEditIdle), 1);
    EXPECT_EQ(editor->idled, 2);
    EXPECT_EQ(dispatch(effEditClose), 1);
    EXPECT_EQ(editor->closed, 1);
    EXPECT_EQ(editor->getSystemWindow(), nullptr);
}

TEST_F(VstInterfaceTest, EveryCountedParameterCanBeAutomated) {
    for (VstInt32 index = 0; index < 3; ++index) {
        EXPECT_EQ(dispatch(effCanBeAutomated, index), 1) << index;
    }
    for (VstInt32 index : {-1, 3, 53, 1000}) {
        EXPECT_EQ(dispatch(effCanBeAutomated, index), 0) << index;
    }
}

TEST_F(VstInterfaceTest, InterfaceVersionIs2400) {
    EXPECT_EQ(dispatch(effGetVstVersion), 2400);
}

TEST(VstVendorSpecific, ReachesTheOverrideWithItsArguments) {
    struct VendorProbe : ProbeEffect {
        VendorProbe() : ProbeEffect(nullptr) {}
        VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override {
            seenIndex = index;
            seenValue = value;
            seenPtr = ptr;
            seenOpt = opt;
            return index == kFlmMorePanelId ? 1 : 0;
        }
        VstInt32 seenIndex = 0;
        VstIntPtr seenValue = 0;
        void* seenPtr = nullptr;
        float seenOpt = 0.0f;
    } effect;
    AEffect* record = effect.getAeffect();
    int argument = 0;
    EXPECT_EQ(record->dispatcher(record, effVendorSpecific, kFlmMorePanelId, 1, &argument, 0.5f),
              1);
    EXPECT_EQ(effect.seenIndex, fourCharId("FLMm"));
    EXPECT_EQ(effect.seenValue, 1);
    EXPECT_EQ(effect.seenPtr, &argument);
    EXPECT_EQ(effect.seenOpt, 0.5f);
    EXPECT_EQ(record->dispatcher(record, effVendorSpecific, fourCharId("xxxx"), 0, nullptr, 0), 0);
}

TEST(VendorExtensions, IdsAndSnapshotLayout) {
    EXPECT_EQ(kFlmSnapshotId, fourCharId("FLMs"));
    EXPECT_EQ(kFlmMorePanelId, fourCharId("FLMm"));
    EXPECT_EQ(offsetof(FlmFrameSnapshot, width), 0u);
    EXPECT_EQ(offsetof(FlmFrameSnapshot, height), 4u);
    EXPECT_EQ(offsetof(FlmFrameSnapshot, stride), 8u);
    EXPECT_EQ(offsetof(FlmFrameSnapshot, pixels), 16u);
}

// The built module as a Linux host sees it: loaded with dlopen, entered by
// name, driven through the record alone.
class VstModule : public ::testing::Test {
  protected:
    void SetUp() override {
        module = dlopen((std::string(FLM_BINARY_DIR) + "/plugin/libfulminor.so").c_str(),
                        RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
    }
    void TearDown() override {
        if (module != nullptr) {
            dlclose(module);
        }
    }

    AEffect* create(const char* entryName) {
        auto entry = reinterpret_cast<PluginEntryProc>(dlsym(module, entryName));
        if (entry == nullptr) {
            ADD_FAILURE() << entryName << " is not exported";
            return nullptr;
        }
        return entry(recordingHost);
    }

    static VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                              void* ptr = nullptr) {
        return e->dispatcher(e, opcode, index, value, ptr, 0.0f);
    }

    void* module = nullptr;
};

TEST_F(VstModule, EntriesGiveTheRecordOfANewInstance) {
    for (const char* name : {"VSTPluginMain", "main"}) {
        AEffect* e = create(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->magic, kEffectMagic) << name;
        EXPECT_EQ(e->uniqueID, fourCharId("FLMP")) << name;
        EXPECT_EQ(e->numParams, 53) << name;
        EXPECT_EQ(e->numPrograms, 20) << name;
        EXPECT_EQ(e->numInputs, 2) << name;
        EXPECT_EQ(e->numOutputs, 2) << name;
        EXPECT_NE(e->flags & effFlagsCanReplacing, 0) << name;
        EXPECT_EQ(e->processDoubleReplacing, nullptr) << name;
        dispatch(e, effOpen);
        dispatch(e, effClose);
    }
    EXPECT_NE(dlsym(module, "createEffectInstance"), nullptr);
}

TEST_F(VstModule, InstanceAnswersThroughTheRecordAndCloses) {
    AEffect* e = create("VSTPluginMain");
    ASSERT_NE(e, nullptr);
    dispatch(e, effOpen);
    EXPECT_EQ(dispatch(e, effGetVstVersion), 2400);
    EXPECT_EQ(dispatch(e, effCanBeAutomated, 0), 1);
    EXPECT_EQ(dispatch(e, effCanBeAutomated, 52), 1);
    EXPECT_EQ(dispatch(e, effCanBeAutomated, 53), 0);
    EXPECT_EQ(dispatch(e, effCanBeAutomated, -1), 0);
    char name[256] = {};
    dispatch(e, effGetEffectName, 0, 0, name);
    EXPECT_STREQ(name, "Fulminor");

    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch(e, effSetBlockSize, 0, 64);
    dispatch(e, effMainsChanged, 0, 1);
    std::vector<float> in(64, 0.25f), l(64, 9.0f), r(64, 9.0f);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {l.data(), r.data()};
    e->processReplacing(e, ins, outs, 64);
    EXPECT_NE(l[63], 9.0f);
    dispatch(e, effMainsChanged, 0, 0);
    // Deletes the instance; LeakSanitizer would report it otherwise.
    dispatch(e, effClose);
}

TEST_F(VstModule, WindowRectangleOnlyOnceThereIsAnEditor) {
    AEffect* e = create("VSTPluginMain");
    ASSERT_NE(e, nullptr);
    ERect* rect = nullptr;
    const VstIntPtr answer = dispatch(e, effEditGetRect, 0, 0, &rect);
    if ((e->flags & effFlagsHasEditor) == 0) {
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(rect, nullptr);
        EXPECT_EQ(dispatch(e, effEditOpen), 0);
        EXPECT_EQ(dispatch(e, effEditIdle), 0);
        EXPECT_EQ(dispatch(e, effEditClose), 0);
    } else {
        EXPECT_EQ(answer, 1);
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->right - rect->left, 701);
        EXPECT_EQ(rect->bottom - rect->top, 336);
    }
    dispatch(e, effClose);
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
