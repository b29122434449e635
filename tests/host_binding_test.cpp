// The plug-in as the host library presents it: the loaded module's identity
// and types, the instance's controls, control changes in both directions,
// rendering with and without Master Bypass, the saved control state, the
// page table resource and the host's sample rate.
#include "plugin/host_binding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/biquad.h"
#include "platform/pluginlib/control_state.h"
#include "platform/pluginlib/module_entry.h"
#include "plugin/effect.h"
#include "plugin/page_table.h"
#include "tests/allocation_hook.h"
#include "tests/parameter_spy.h"
#include "tests/test_support.h"

namespace {

using flm::Effect;
using flm::kParameterCount;

constexpr int kBypassControl = kParameterCount + 1;
const std::string kModule = std::string(FLM_BINARY_DIR) + "/plugin/libfulminor.so";

using flmtest::ParameterSpy;
const auto attachSpy = flmtest::replaceEditorWithSpy;

// A host that applies every control change the plug-in asks for at once, and
// keeps the order of what it was told.
class RecordingHost : public CPluginHostConnection {
  public:
    explicit RecordingHost(CEffectProcessRTAS* process) : process_(process) {}
    void controlTouched(std::int32_t control) override {
        events.push_back("touch " + std::to_string(control));
    }
    void controlReleased(std::int32_t control) override {
        events.push_back("release " + std::to_string(control));
    }
    void controlChangeRequested(std::int32_t control, std::int32_t value) override {
        events.push_back("set " + std::to_string(control));
        values.push_back(value);
        process_->setControlValue(control, value);
    }
    std::vector<std::string> events;
    std::vector<std::int32_t> values;

  private:
    CEffectProcessRTAS* process_;
};

std::vector<float> sine(int n, double f, double fs, double amplitude) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        v[static_cast<std::size_t>(k)] =
            static_cast<float>(amplitude * std::sin(2.0 * flm::test::kPi * f * k / fs));
    }
    return v;
}

// One instance of the statically linked binding.
struct Instance {
    std::unique_ptr<CEffectGroup> group;
    std::unique_ptr<CEffectProcessRTAS> process;

    explicit Instance(OSType type, double rate = 44100.0) : group(createPlugInGroup()) {
        group->initialize();
        process.reset(group->createProcess(group->findType(type), rate));
    }
    CTemplateNoUIProcess& binding() { return static_cast<CTemplateNoUIProcess&>(*process); }
    Effect& effect() { return *dynamic_cast<Effect*>(binding().getEffect()); }

    // Renders n samples per channel from in into out (second entries as given).
    void render(float* in0, float* in1, float* out0, float* out1, int n) {
        float* ins[2] = {in0, in1};
        float* outs[2] = {out0, out1};
        process->render(ins, outs, n);
    }
};

std::vector<float> parameters(Effect& e) {
    std::vector<float> v;
    for (int i = 0; i < kParameterCount; ++i) {
        v.push_back(e.getParameter(i));
    }
    return v;
}

std::vector<std::int32_t> controlValues(CEffectProcessRTAS& p) {
    std::vector<std::int32_t> v;
    for (int c = 1; c <= p.getNumControls(); ++c) {
        v.push_back(p.getControl(c)->getValue());
    }
    return v;
}

// --- The loaded module ---

class LoadedModule : public ::testing::Test {
  protected:
    void SetUp() override {
        handle = dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        auto get = reinterpret_cast<PIGetRoutineDescriptorEntry>(
            dlsym(handle, "_PI_GetRoutineDescriptor"));
        ASSERT_NE(get, nullptr);
        const PIRoutineDescriptor* open = get(kPIRoutineOpen);
        close = get(kPIRoutineClose);
        ASSERT_NE(open, nullptr);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(get(0), nullptr);
        ASSERT_EQ(open->open(&group), kPINoError);
        ASSERT_NE(group, nullptr);
    }
    void TearDown() override {
        if (group != nullptr) {
            close->close(group);
        }
        if (handle != nullptr) {
            dlclose(handle);
        }
    }

    void* handle = nullptr;
    const PIRoutineDescriptor* close = nullptr;
    CEffectGroup* group = nullptr;
};

TEST_F(LoadedModule, ExportsTheEntryPointsByName) {
    for (const char* name : {"NewPlugIn", "_PI_GetRoutineDescriptor", "WinPlugInOpen",
                             "WinPlugInClose", "PI_FindResource", "createEffectInstance"}) {
        EXPECT_NE(dlsym(handle, name), nullptr) << name;
    }
}

TEST_F(LoadedModule, GroupCarriesTheIdentity) {
    EXPECT_EQ(group->getMakerNames(), "Korvane\nKvrn\n");
    EXPECT_EQ(nameVariants(group->getMakerNames()), (std::vector<std::string>{"Korvane", "Kvrn"}));
    EXPECT_EQ(group->getMakerId(), 0x4B76726Eu);  // 'Kvrn'
    EXPECT_EQ(group->getPlugInNames(), "Korvane FLM Pro\nKV FLM Pro\nKV2");
    EXPECT_EQ(nameVariants(group->getPlugInNames()),
              (std::vector<std::string>{"Korvane FLM Pro", "KV FLM Pro", "KV2"}));
    EXPECT_EQ(group->getVersion(), 1);
    EXPECT_EQ(group->getGroupOptions(), 14);
}

TEST_F(LoadedModule, PresentsMonoThenStereoType) {
    ASSERT_EQ(group->getNumTypes(), 2);
    const CEffectTypeRTAS* mono = group->getType(0);
    const CEffectTypeRTAS* stereo = group->getType(1);
    EXPECT_EQ(group->getType(2), nullptr);
    EXPECT_EQ(mono->getTypeId(), 0x75695254u);    // 'uiRT'
    EXPECT_EQ(stereo->getTypeId(), 0x72747374u);  // 'rtst'
    EXPECT_EQ(group->findType(0x72747374u), stereo);
    struct Stems {
        const CEffectTypeRTAS* type;
        int in, out, third, channels;
    };
    for (const Stems& s : {Stems{mono, 0, 0, 0, 1}, Stems{stereo, 1, 1, 0, 2}}) {
        EXPECT_EQ(s.type->getProductId(), 0x666C6D70u);  // 'flmp'
        EXPECT_EQ(s.type->getCategory(), 64);
        EXPECT_EQ(s.type->getTypeNames(), "Korvane FLM Pro\nKorvaneFLMP\nKvrnlFLMP\nKvrn");
        EXPECT_EQ(s.type->getCapability(), 6);
        EXPECT_EQ(s.type->getTypeOptions(), (std::vector<std::int32_t>{8, 48}));
        EXPECT_NE(s.type->getCreator(), nullptr);
        EXPECT_EQ(s.type->getCreator(), mono->getCreator());
        EXPECT_EQ(s.type->getSecondProductId(), 0x666C6D70u);
        EXPECT_EQ(s.type->getInputStemFormat(), s.in);
        EXPECT_EQ(s.type->getOutputStemFormat(), s.out);
        EXPECT_EQ(s.type->getThirdStemValue(), s.third);
        EXPECT_EQ(s.type->getInputChannels(), s.channels);
        EXPECT_EQ(s.type->getOutputChannels(), s.channels);
    }
    const std::vector<std::string> variants = nameVariants(mono->getTypeNames());
    ASSERT_EQ(variants.size(), 4u);
    EXPECT_EQ(variants[0].size(), 15u);
    EXPECT_EQ(variants[1].size(), 11u);
    EXPECT_EQ(variants[2].size(), 9u);
    EXPECT_EQ(variants[3].size(), 4u);
}

TEST_F(LoadedModule, InstanceHasOneControlPerParameterAndMasterBypass) {
    std::unique_ptr<CEffectProcessRTAS> process(
        group->createProcess(group->findType(0x75695254u), 44100.0));
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->getChannelCount(), 1);
    ASSERT_EQ(process->getNumControls(), 54);
    EXPECT_EQ(process->getControl(0), nullptr);
    EXPECT_EQ(process->getControl(55), nullptr);

    // Names and defaults as a fresh Effect answers them.
    std::unique_ptr<AudioEffect> reference(createEffectInstance(nullptr));
    auto& effect = dynamic_cast<Effect&>(*reference);
    ASSERT_EQ(effect.getProgram(), 2);
    char programName[32] = {};
    effect.getProgramName(programName);
    ASSERT_STREQ(programName, "Big Classic Rig");
    for (int i = 0; i < kParameterCount; ++i) {
        SCOPED_TRACE(i);
        const auto* c = dynamic_cast<const CPluginControl_Linear*>(process->getControl(i + 1));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getID(), 0x206C6420u + static_cast<OSType>(i));
        char name[16] = {};
        effect.getParameterName(i, name);
        EXPECT_EQ(c->getName(), name);
        EXPECT_DOUBLE_EQ(c->getMin(), 0.0);
        EXPECT_DOUBLE_EQ(c->getMax(), 1.0);
        EXPECT_DOUBLE_EQ(c->getStep(), 0.001);
        EXPECT_EQ(c->getDisplayDigits(), 1);
        const float expected = effect.programRecord(2).values[i];
        EXPECT_EQ(c->getDefaultValue(), c->continuousToValue(expected));
        EXPECT_EQ(c->getValue(), c->getDefaultValue());
        EXPECT_NEAR(c->getContinuous(), expected, 1e-9);
    }
    EXPECT_EQ(process->getControl(1)->getIDText(), " ld ");
    EXPECT_EQ(process->getControl(2)->getIDText(), " ld!");
    EXPECT_EQ(process->getControl(6)->getIDText(), " ld%");
    EXPECT_EQ(process->getControl(53)->getIDText(), " ldT");
    EXPECT_EQ(process->getControl(2)->getName(), "Crossove");

    const CPluginControl* bypass = process->getControl(kBypassControl);
    ASSERT_NE(dynamic_cast<const CPluginControl_OnOff*>(bypass), nullptr);
    EXPECT_EQ(bypass->getIDText(), "bypa");
    EXPECT_EQ(bypass->getName(), "Master Bypass");
    EXPECT_FALSE(bypass->isContinuous());
    EXPECT_EQ(bypass->getValue(), 0);
    EXPECT_EQ(process->getMasterBypassControl(), kBypassControl);
    EXPECT_FALSE(process->isMasterBypassed());
}

TEST_F(LoadedModule, HostShowsTheLibrarysValueTextNotTheEffects) {
    std::unique_ptr<CEffectProcessRTAS> process(
        group->createProcess(group->findType(0x72747374u), 44100.0));
    ASSERT_NE(process, nullptr);
    // Cabinet at 0.5 reads "1x15" through the plug-in interface.
    CPluginControl* cabinet = process->getControl(52);
    process->setControlValue(52, cabinet->continuousToValue(0.5));
    char text[32];
    cabinet->valueText(cabinet->getValue(), text, sizeof text);
    EXPECT_STREQ(text, "500.0 m");
    AEffect* record = static_cast<CTemplateNoUIProcess&>(*process).getEffect()->getAeffect();
    char display[32] = {};
    record->dispatcher(record, effGetParamDisplay, 51, 0, display, 0.0f);
    EXPECT_STREQ(display, "1x15");
    process->getControl(kBypassControl)->valueText(1, text, sizeof text);
    EXPECT_STREQ(text, "on");
}

TEST_F(LoadedModule, ServesThePageTableResource) {
    auto find = reinterpret_cast<PIFindResourceEntry>(dlsym(handle, "PI_FindResource"));
    ASSERT_NE(find, nullptr);
    const void* data = nullptr;
    std::size_t size = 0;
    ASSERT_EQ(find("DXMLPAGETABLE", "IDR_DXMLPAGETABLE", 1033, &data, &size), kPINoError);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size),
              std::string(flm::kPageTableText, flm::kPageTableSize));
    EXPECT_EQ(find("DXMLPAGETABLE", "IDR_DXMLPAGETABLE", 1031, &data, &size), kPINotFound);
    EXPECT_EQ(find("PNG", "IDR_DXMLPAGETABLE", 0, &data, &size), kPINotFound);
    EXPECT_EQ(find(nullptr, "IDR_DXMLPAGETABLE", 0, &data, &size), kPIBadArgument);
}

// --- Rendering ---

TEST(HostBindingRender, MonoTypeHandsNullSecondPointersAndWritesOneChannel) {
    Instance mono(flm::kMonoTypeId);
    std::unique_ptr<AudioEffect> direct(createEffectInstance(nullptr));
    const int n = 2048;
    std::vector<float> in = sine(n, 220.0, 44100.0, 0.3);
    // A second channel the mono type must not read, and one it must not write.
    std::vector<float> stray = sine(n, 1000.0, 44100.0, 0.5);
    std::vector<float> out(n), untouched(n, 7.0f), expected(n), expectedRight(n, 7.0f);
    mono.render(in.data(), stray.data(), out.data(), untouched.data(), n);

    float* ins[2] = {in.data(), nullptr};
    float* outs[2] = {expected.data(), nullptr};
    direct->processReplacing(ins, outs, n);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(untouched, expectedRight);
}

TEST(HostBindingRender, StereoTypeHandsBothChannels) {
    Instance stereo(flm::kStereoTypeId);
    std::unique_ptr<AudioEffect> direct(createEffectInstance(nullptr));
    const int n = 1024;
    std::vector<float> l = sine(n, 110.0, 44100.0, 0.3), r = sine(n, 330.0, 44100.0, 0.2);
    std::vector<float> outL(n), outR(n), expL(n), expR(n);
    stereo.render(l.data(), r.data(), outL.data(), outR.data(), n);
    float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {expL.data(), expR.data()};
    direct->processReplacing(ins, outs, n);
    EXPECT_EQ(outL, expL);
    EXPECT_EQ(outR, expR);
    // The second input counted: without it the Effect hears another signal.
    std::unique_ptr<AudioEffect> leftOnly(createEffectInstance(nullptr));
    std::vector<float> soloL(n), soloR(n);
    float* solo[2] = {l.data(), nullptr};
    float* soloOuts[2] = {soloL.data(), soloR.data()};
    leftOnly->processReplacing(solo, soloOuts, n);
    EXPECT_NE(outL, soloL);
}

TEST(HostBindingRender, MasterBypassCopiesInputAndLeavesTheEffectAlone) {
    Instance stereo(flm::kStereoTypeId);
    Effect& effect = stereo.effect();
    ParameterSpy* spy = attachSpy(&effect);
    effect.tunerOn = true;
    const int n = 44100;
    std::vector<float> a = sine(n, 110.0, 44100.0, 0.8), silence(n, 0.0f);
    std::vector<float> outL(n), outR(n);
    stereo.render(a.data(), a.data(), outL.data(), outR.data(), n);

    const auto meters = [&effect] {
        std::vector<double> m;
        for (int type = 1; type <= 6; ++type) {
            m.push_back(effect.getMeterValue(type));
        }
        return m;
    };
    const auto tuner = [&effect] {
        std::int32_t note = -1;
        double deviation = -1.0;
        char name[16] = {};
        effect.tuner.getDisplay(&note, &deviation, name);
        return std::to_string(note) + " " + std::to_string(deviation) + " " + name;
    };
    const std::vector<double> metersBefore = meters();
    const std::string tunerBefore = tuner();
    const std::vector<float> valuesBefore = parameters(effect);
    ASSERT_NE(metersBefore, std::vector<double>(6, 0.0));

    stereo.process->setControlValue(kBypassControl, 1);
    EXPECT_TRUE(stereo.process->isMasterBypassed());
    EXPECT_TRUE(spy->calls.empty());
    std::vector<float> b = sine(n, 82.41, 44100.0, 0.5), c = sine(n, 61.7, 44100.0, 0.25);
    stereo.render(b.data(), c.data(), outL.data(), outR.data(), n);
    EXPECT_EQ(outL, b);
    EXPECT_EQ(outR, c);
    // In place, too.
    std::vector<float> inPlace = c;
    stereo.render(inPlace.data(), inPlace.data(), inPlace.data(), inPlace.data(), n);
    EXPECT_EQ(inPlace, c);
    EXPECT_EQ(meters(), metersBefore);
    EXPECT_EQ(tuner(), tunerBefore);
    EXPECT_EQ(parameters(effect), valuesBefore);
    EXPECT_TRUE(spy->calls.empty());

    // Off again: the engine runs on, its meters fall in the silence.
    stereo.process->setControlValue(kBypassControl, 0);
    EXPECT_FALSE(stereo.process->isMasterBypassed());
    stereo.render(silence.data(), silence.data(), outL.data(), outR.data(), n);
    EXPECT_NE(meters(), metersBefore);
    EXPECT_TRUE(spy->calls.empty());
}

TEST(HostBindingRender, MonoBypassCopiesTheOneChannelOnly) {
    Instance mono(flm::kMonoTypeId);
    mono.process->setControlValue(kBypassControl, 1);
    const int n = 300;
    std::vector<float> in = sine(n, 500.0, 44100.0, 0.5), stray = sine(n, 50.0, 44100.0, 0.5);
    std::vector<float> out(n), right(n, 3.0f);
    mono.render(in.data(), stray.data(), out.data(), right.data(), n);
    EXPECT_EQ(out, in);
    EXPECT_EQ(right, std::vector<float>(n, 3.0f));
}

// --- Control changes ---

TEST(HostBindingControls, HostControlChangesReachSetParameter) {
    Instance stereo(flm::kStereoTypeId);
    ParameterSpy* spy = attachSpy(&stereo.effect());
    CPluginControl* volume = stereo.process->getControl(53);
    const std::int32_t raw = volume->continuousToValue(0.25);
    stereo.process->setControlValue(53, raw);
    ASSERT_EQ(spy->calls.size(), 1u);
    EXPECT_EQ(spy->calls[0].index, 52);
    EXPECT_EQ(spy->calls[0].value, static_cast<float>(volume->valueToContinuous(raw)));
    EXPECT_EQ(stereo.effect().getParameter(52), spy->calls[0].value);

    // Master Bypass and numbers outside the controls never reach the Effect.
    stereo.process->setControlValue(kBypassControl, 1);
    stereo.process->setControlValue(0, 5);
    stereo.process->setControlValue(55, 5);
    stereo.process->setControlValue(-3, 5);
    EXPECT_EQ(spy->calls.size(), 1u);
}

TEST(HostBindingControls, EditorGestureTouchesSetsAndReleasesTheControl) {
    for (bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "host connected" : "no host connection");
        Instance stereo(flm::kStereoTypeId);
        Effect& effect = stereo.effect();
        ParameterSpy* spy = attachSpy(&effect);
        RecordingHost host(stereo.process.get());
        if (connected) {
            stereo.process->setHostConnection(&host);
        }
        const CPluginControl* amount = stereo.process->getControl(6);
        ASSERT_EQ(amount->getIDText(), " ld%");

        const float value = 0.3f;
        effect.beginEdit(5);
        EXPECT_TRUE(stereo.process->isControlTouched(6));
        effect.setParameterAutomated(5, value);
        effect.endEdit(5);
        EXPECT_FALSE(stereo.process->isControlTouched(6));

        const std::int32_t raw = amount->continuousToValue(value);
        EXPECT_EQ(amount->getValue(), raw);
        ASSERT_EQ(spy->calls.size(), 2u);
        EXPECT_EQ(spy->calls[0].index, 5);
        EXPECT_EQ(spy->calls[0].value, value);
        EXPECT_EQ(spy->calls[1].index, 5);
        EXPECT_EQ(spy->calls[1].value, static_cast<float>(amount->valueToContinuous(raw)));
        if (connected) {
            EXPECT_EQ(host.events, (std::vector<std::string>{"touch 6", "set 6", "release 6"}));
            EXPECT_EQ(host.values, std::vector<std::int32_t>{raw});
        }
    }
}

TEST(HostBindingControls, HostCallbackAnswersZeroAndIgnoresUnknownControls) {
    Instance stereo(flm::kStereoTypeId);
    AEffect* record = stereo.effect().getAeffect();
    ParameterSpy* spy = attachSpy(&stereo.effect());
    const auto before = controlValues(*stereo.process);
    char text[64] = "untouched";
    // Version, sample rate, block size, time and can-do queries all get 0.
    for (VstInt32 opcode : {1, 6, 7, 11, 16, 17, 37}) {
        EXPECT_EQ(AdapterHostCallback(record, opcode, 0, 0, text, 0.0f), 0);
    }
    EXPECT_EQ(AdapterHostCallback(record, hostAutomate, 60, 0, nullptr, 0.5f), 0);
    EXPECT_EQ(AdapterHostCallback(record, hostAutomate, -2, 0, nullptr, 0.5f), 0);
    EXPECT_EQ(AdapterHostCallback(record, hostBeginEdit, 54, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(AdapterHostCallback(nullptr, hostAutomate, 1, 0, nullptr, 0.5f), 0);
    EXPECT_EQ(controlValues(*stereo.process), before);
    EXPECT_TRUE(spy->calls.empty());
    EXPECT_STREQ(text, "untouched");

    // Before the process is known the callback does nothing.
    AEffect orphan{};
    EXPECT_EQ(AdapterHostCallback(&orphan, hostAutomate, 1, 0, nullptr, 0.5f), 0);
}

TEST(HostBindingControls, ViewIsTheFixedEditorRectangle) {
    Instance stereo(flm::kStereoTypeId);
    const PlugInViewRect r = stereo.process->getViewSize();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 701);
    EXPECT_EQ(r.bottom, 336);
}

// --- An Effect that cannot be made ---

TEST(HostBindingFailure, InstanceWithoutAnEffectIsNeverHandedOutAndHarmless) {
    std::unique_ptr<CEffectGroup> group(createPlugInGroup());
    group->initialize();
    allocation_hook::failNothrow = true;
    CTemplateNoUIProcessRTAS process;
    allocation_hook::failNothrow = false;
    EXPECT_EQ(process.getEffect(), nullptr);
    EXPECT_FALSE(process.isUsable());

    // Whatever a host would still do with it does nothing harmful.
    process.initialize(group->findType(flm::kStereoTypeId), 48000.0);
    EXPECT_EQ(process.getNumControls(), 0);
    process.setControlValue(1, 5);
    process.setSampleRate(96000.0);
    std::vector<float> in(64, 0.5f), out(64, 0.0f);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out.data(), out.data()};
    process.render(ins, outs, 64);
    EXPECT_FALSE(process.openView(nullptr));
    EXPECT_EQ(process.saveControlState().size(), 60u);

    // The group drops it: the host is told the instance could not be made.
    allocation_hook::failNothrow = true;
    CEffectProcessRTAS* made = group->createProcess(group->findType(flm::kMonoTypeId), 44100.0);
    allocation_hook::failNothrow = false;
    EXPECT_EQ(made, nullptr);
}

TEST(HostBindingFailure, NewPlugInReportsAGroupThatCannotBeMade) {
    CEffectGroup* group = reinterpret_cast<CEffectGroup*>(&group);
    allocation_hook::failNothrow = true;
    const std::int32_t result = NewPlugIn(&group);
    allocation_hook::failNothrow = false;
    EXPECT_EQ(result, kPIOutOfMemory);
    EXPECT_EQ(group, nullptr);
    EXPECT_EQ(NewPlugIn(nullptr), kPIBadArgument);
    ASSERT_EQ(NewPlugIn(&group), kPINoError);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getNumTypes(), 0);  // the types come with initialisation
    group->initialize();
    EXPECT_EQ(group->getNumTypes(), 2);
    delete group;
}

// --- Saved control state ---

std::uint64_t bigEndian(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int k = 0; k < bytes; ++k) {
        v = (v << 8) | b[at + static_cast<std::size_t>(k)];
    }
    return v;
}

TEST(HostBindingState, StartUpStateHasTheChunkLayout) {
    Instance stereo(flm::kStereoTypeId);
    const std::vector<std::uint8_t> chunk = stereo.process->saveControlState();
    ASSERT_EQ(chunk.size(), 908u);
    std::uint32_t total = 0;
    std::memcpy(&total, chunk.data(), 4);
    EXPECT_EQ(total, 908u);
    // Our share of the header: the chunk's type and name.
    EXPECT_EQ(bigEndian(chunk, 4, 4), 0x656C636Bu);  // 'elck'
    EXPECT_EQ(chunk[8], 23);
    EXPECT_EQ(std::string(chunk.begin() + 9, chunk.begin() + 32), "Complete Controls State");
    for (std::size_t k = 32; k < 56; ++k) {
        EXPECT_EQ(chunk[k], 0) << k;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(chunk.begin() + 56, chunk.begin() + 60),
              (std::vector<std::uint8_t>{1, 1, 1, 1}));
    for (int i = 0; i < kParameterCount; ++i) {
        SCOPED_TRACE(i);
        const std::size_t at = 60 + 16 * static_cast<std::size_t>(i);
        EXPECT_EQ(chunk[at], 'd');
        EXPECT_EQ(chunk[at + 1], '_');
        EXPECT_EQ(chunk[at + 2], ' ');
        EXPECT_EQ(chunk[at + 3], 'l');
        EXPECT_EQ(chunk[at + 4], 'd');
        EXPECT_EQ(chunk[at + 5], 0x20 + i);
        EXPECT_EQ(chunk[at + 6], 0);
        const std::uint64_t bits = bigEndian(chunk, at + 8, 8);
        double value = 0.0;
        std::memcpy(&value, &bits, 8);
        EXPECT_EQ(value, stereo.process->getControl(i + 1)->getContinuous());
        EXPECT_NEAR(value, stereo.effect().getParameter(i), 1e-9);
    }
}

TEST(HostBindingState, SaveChangeEverythingLoadRestoresAll) {
    Instance stereo(flm::kStereoTypeId);
    CEffectProcessRTAS& p = *stereo.process;
    const std::vector<std::uint8_t> chunk = p.saveControlState();
    const auto savedControls = controlValues(p);
    const auto savedParameters = parameters(stereo.effect());
    for (int c = 1; c <= kParameterCount; ++c) {
        const CPluginControl* control = p.getControl(c);
        p.setControlValue(c, control->continuousToValue(1.0 - control->getContinuous() * 0.5));
    }
    p.setControlValue(kBypassControl, 1);
    ASSERT_NE(parameters(stereo.effect()), savedParameters);

    ParameterSpy* spy = attachSpy(&stereo.effect());
    ASSERT_TRUE(p.loadControlState(chunk.data(), chunk.size()));
    // Every parameter came back through setParameter; bypass is not saved.
    EXPECT_EQ(spy->calls.size(), static_cast<std::size_t>(kParameterCount));
    auto restored = controlValues(p);
    EXPECT_EQ(restored.back(), 1);
    restored.back() = 0;
    EXPECT_EQ(restored, savedControls);
    const auto values = parameters(stereo.effect());
    for (int i = 0; i < kParameterCount; ++i) {
        EXPECT_NEAR(values[static_cast<std::size_t>(i)],
                    savedParameters[static_cast<std::size_t>(i)], 1e-7)
            << i;
    }
}

TEST(HostBindingState, ControlsWithoutAnEntryKeepTheirValues) {
    Instance stereo(flm::kStereoTypeId);
    CEffectProcessRTAS& p = *stereo.process;
    std::vector<ControlStateEntry> entries(2);
    entries[0].name = " ld%";  // AmountA
    entries[0].continuous = 0.125;
    entries[1].name = " ldX";  // no such control
    entries[1].continuous = 0.5;
    const auto chunk = writeControlState(entries);
    auto expected = controlValues(p);
    expected[5] = p.getControl(6)->continuousToValue(0.125);
    ASSERT_TRUE(p.loadControlState(chunk.data(), chunk.size()));
    EXPECT_EQ(controlValues(p), expected);
    EXPECT_EQ(stereo.effect().getParameter(5), 0.125f);
}

TEST(HostBindingState, DamagedChunksChangeNothing) {
    Instance stereo(flm::kStereoTypeId);
    CEffectProcessRTAS& p = *stereo.process;
    // A chunk that would change every control, damaged in each way below.
    for (int c = 1; c <= kParameterCount; ++c) {
        p.setControlValue(c, p.getControl(c)->continuousToValue(0.75));
    }
    const std::vector<std::uint8_t> good = p.saveControlState();
    Instance fresh(flm::kStereoTypeId);
    ParameterSpy* spy = attachSpy(&fresh.effect());
    const auto before = controlValues(*fresh.process);
    const auto valuesBefore = parameters(fresh.effect());

    const auto setSize = [](std::vector<std::uint8_t>& b, std::uint32_t size) {
        std::memcpy(b.data(), &size, 4);
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto marker = good;
    marker[57] = 2;
    cases.push_back({"bad marker", marker});
    auto shortSize = good;
    setSize(shortSize, 60);
    cases.push_back({"data of 4 bytes", shortSize});
    auto tiny = good;
    setSize(tiny, 12);
    cases.push_back({"size inside the header", tiny});
    auto larger = good;
    setSize(larger, 909);
    cases.push_back({"size larger than the data", larger});
    auto huge = good;
    setSize(huge, 0xFFFFFFFFu);
    cases.push_back({"size far beyond the data", huge});
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 11);
    setSize(truncated, static_cast<std::uint32_t>(truncated.size()));
    cases.push_back({"last name without its NUL", truncated});
    std::vector<std::uint8_t> cutValue(good.begin(), good.end() - 3);
    setSize(cutValue, static_cast<std::uint32_t>(cutValue.size()));
    cases.push_back({"last value cut short", cutValue});
    auto unknownType = good;
    unknownType[60 + 16 * 52] = 'x';
    cases.push_back({"unknown entry type", unknownType});
    auto longName = good;
    longName.resize(60 + 16 * 52);
    longName.push_back('d');
    longName.push_back('_');
    longName.insert(longName.end(), 300, 'n');
    longName.push_back(0);
    while ((longName.size() - 56) % 4 != 0) {
        longName.push_back(0);
    }
    longName.insert(longName.end(), 8, 0);
    setSize(longName, static_cast<std::uint32_t>(longName.size()));
    cases.push_back({"name longer than 255 characters", longName});
    auto notFinite = good;
    notFinite[60 + 16 * 52 + 8] = 0x7F;
    notFinite[60 + 16 * 52 + 9] = 0xF8;
    cases.push_back({"NaN value", notFinite});
    cases.push_back({"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 56)});
    cases.push_back({"nothing", {}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(fresh.process->loadControlState(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(controlValues(*fresh.process), before);
        EXPECT_EQ(parameters(fresh.effect()), valuesBefore);
        EXPECT_TRUE(spy->calls.empty());
    }
    EXPECT_FALSE(fresh.process->loadControlState(nullptr, 908));
    ASSERT_TRUE(fresh.process->loadControlState(good.data(), good.size()));
    EXPECT_EQ(controlValues(*fresh.process), controlValues(p));
}

// --- Page table ---

std::string expectedPageTable() {
    const char* const names[] = {
        "Mode",    "Crossover", "InvertB",  "Channel", "CompA",   "AmountA", "AttackA", "GainA",
        "BoostA",  "BassA",     "MidsA",    "FreqA",   "TrebleA", "DriveA",  "ClipA",   "CompB",
        "AmountB", "AttackB",   "GainB",    "BoostB",  "BassB",   "MidsB",   "FreqB",   "TrebleB",
        "DriveB",  "ClipB",     "MixAB",    "Chorus",  "CLevel",  "CSpeed",  "CCutoff", "Reverb",
        "RLevel",  "RDecay",    "RDamping", "EQ1",     "EQ2",     "EQ3",     "EQ4",     "EQ5",
        "EQ6",     "EQ7",       "EQ8",      "EQ9",     "EQ10",    "EQ11",    "EQ12",    "EQLevel",
        "EQ",      "Bright",    "Deep",     "Cabinet", "Volume"};
    static_assert(sizeof names / sizeof names[0] == kParameterCount, "one page per parameter");
    std::string t;
    const auto line = [&t](int depth, const std::string& text) {
        t += std::string(static_cast<std::size_t>(depth), '\t') + text + "\r\n";
    };
    const std::string plugin = "manID='Kvrn' prodID='flmp' plugID='uiRT'";
    line(0, "<?xml version='1.0' encoding='US-ASCII' standalone='yes'?>");
    line(0, "<PageTables vers='6.7.0.9'>");
    line(1, "<PageTableLayouts>");
    line(2, "<Plugin " + plugin + ">");
    line(3, "<Desc> </Desc>");
    line(3, "<Layout>PageTable 1</Layout>");
    line(2, "</Plugin><!--" + plugin + "-->");
    line(2, "<PTLayout name='PageTable 1'>");
    line(3, "<PageTable type='PgTL' pgsz='1'>");
    for (int n = 1; n <= kParameterCount; ++n) {
        const std::string num = "num='" + std::to_string(n) + "'";
        line(4, "<Page " + num + ">");
        line(5, std::string("<ID>") + names[n - 1] + "</ID>");
        line(4, "</Page><!--" + num + "-->");
    }
    line(3, "</PageTable><!--type='PgTL' pgsz='1'-->");
    line(2, "</PTLayout><!--name='PageTable 1'-->");
    line(1, "</PageTableLayouts>");
    line(1, "<ControlNamesVariations>");
    struct Variation {
        const char* id;
        const char* size;
        const char* text;
    };
    for (const Variation& v : {Variation{"AmountA", "1", "AmtA"}, Variation{"AmountB", "1", "AmtB"},
                               Variation{"Master Bypass", "6", "Mode"}}) {
        line(2, std::string("<Ctrl ID='") + v.id + "'>");
        line(3, std::string("<name typ='PgTL' sz='") + v.size + "'>" + v.text + "</name>");
        line(2, std::string("</Ctrl><!--ID='") + v.id + "'-->");
    }
    line(1, "</ControlNamesVariations>");
    line(1, "<Editor vers='1.3.7.1'>");
    line(2, "<PluginList>");
    line(3, "<TDM></TDM>");
    line(3, "<RTAS>");
    line(4, "<PluginID " + plugin + ">");
    line(5, "<MenuStr>RTAS: Korvane Fulminor</MenuStr>");
    line(4, "</PluginID><!--" + plugin + "-->");
    line(3, "</RTAS>");
    line(2, "</PluginList>");
    line(2, "<DiscCtrls>");
    line(3, "<CtrlID>Master Bypass</CtrlID>");
    line(2, "</DiscCtrls>");
    line(1, "</Editor><!--vers='1.3.7.1'-->");
    line(0, "</PageTables><!--vers='6.7.0.9'-->");
    return t;
}

TEST(PageTable, IsTheControlSurfaceTableByteForByte) {
    const std::string table(flm::kPageTableText, flm::kPageTableSize);
    EXPECT_EQ(table, expectedPageTable());
    EXPECT_EQ(std::strlen(flm::kPageTableText), flm::kPageTableSize);
    for (std::size_t k = 0; k < table.size(); ++k) {
        const auto c = static_cast<unsigned char>(table[k]);
        ASSERT_TRUE(c < 0x80 && (c >= 0x20 || c == '\t' || c == '\r' || c == '\n')) << k;
        if (c == '\n') {
            ASSERT_EQ(table[k - 1], '\r') << k;
        }
    }
    EXPECT_EQ(table.find('"'), std::string::npos);
}

TEST(PageTable, ParsesWithXmllint) {
    const std::string path = std::string(FLM_BINARY_DIR) + "/page_table_test.xml";
    {
        std::ofstream f(path, std::ios::binary);
        f.write(flm::kPageTableText, static_cast<std::streamsize>(flm::kPageTableSize));
    }
    const std::string cmd = "xmllint --noout '" + path + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::remove(path.c_str());
}

// --- The host's sample rate ---

// Amplitude of the component at f over whole cycles at the end of x.
double amplitudeAt(const std::vector<float>& x, double f, double fs, int window) {
    std::complex<double> sum = 0.0;
    const std::size_t start = x.size() - static_cast<std::size_t>(window);
    for (int k = 0; k < window; ++k) {
        const double t = static_cast<double>(start + static_cast<std::size_t>(k));
        sum += static_cast<double>(x[start + static_cast<std::size_t>(k)]) *
               std::polar(1.0, -2.0 * flm::test::kPi * f * t / fs);
    }
    return 2.0 * std::abs(sum) / window;
}

double brightGainDb(double cutoff, double f, double fs) {
    const flm::BiquadCoefficients c =
        flm::designBiquad(flm::kBiquadLowPass2, cutoff, 0.7071, 0.0, fs);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * flm::test::kPi * f / fs);
    const std::complex<double> h =
        (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 - c.na1 * z1 - c.na2 * z1 * z1);
    // Two filters in series.
    return 40.0 * std::log10(std::abs(h));
}

class HostRate : public ::testing::TestWithParam<double> {};

TEST_P(HostRate, InstanceRunsAtTheHostsRate) {
    const double fs = GetParam();
    Instance stereo(flm::kStereoTypeId, fs);
    EXPECT_EQ(stereo.effect().getSampleRate(), static_cast<float>(fs));
    std::unique_ptr<AudioEffect> atRate(createEffectInstance(nullptr));
    atRate->setSampleRate(static_cast<float>(fs));
    std::unique_ptr<AudioEffect> at44(createEffectInstance(nullptr));

    const int n = 8192;
    std::vector<float> in = sine(n, 98.0, fs, 0.4);
    std::vector<float> outL(n), outR(n), rateL(n), rateR(n), l44(n), r44(n);
    stereo.render(in.data(), in.data(), outL.data(), outR.data(), n);
    float* ins[2] = {in.data(), in.data()};
    float* outsRate[2] = {rateL.data(), rateR.data()};
    float* outs44[2] = {l44.data(), r44.data()};
    atRate->processReplacing(ins, outsRate, n);
    at44->processReplacing(ins, outs44, n);
    EXPECT_EQ(outL, rateL);
    EXPECT_EQ(outR, rateR);
    EXPECT_NE(outL, l44);
}

TEST_P(HostRate, BrightFilterFollowsTheDesignAtTheHostsRate) {
    const double fs = GetParam();
    const double f = 6000.0;
    // Everything after the Bright filters is linear (no cabinet, chorus or
    // reverb), so two instances that differ only in Bright differ at f by
    // the two designs' ratio.
    const auto render = [&](double bright) {
        Instance mono(flm::kMonoTypeId, fs);
        CEffectProcessRTAS& p = *mono.process;
        for (const auto& setting :
             {std::pair<int, double>{51, 0.0}, {27, 0.0}, {31, 0.0}, {48, 0.0}, {49, bright}}) {
            CPluginControl* c = p.getControl(setting.first + 1);
            p.setControlValue(setting.first + 1, c->continuousToValue(setting.second));
        }
        const int n = static_cast<int>(fs);
        std::vector<float> in = sine(n, f, fs, 0.5), out(static_cast<std::size_t>(n));
        mono.render(in.data(), nullptr, out.data(), nullptr, n);
        return amplitudeAt(out, f, fs, static_cast<int>(fs / 4));
    };
    const double measured = 20.0 * std::log10(render(1.0) / render(0.0));
    const double design = brightGainDb(6000.0, f, fs) - brightGainDb(2500.0, f, fs);
    const double design44 = brightGainDb(6000.0, f, 44100.0) - brightGainDb(2500.0, f, 44100.0);
    EXPECT_NEAR(measured, design, 0.005);
    EXPECT_GT(std::fabs(measured - design44), 0.2);
}

INSTANTIATE_TEST_SUITE_P(Rates, HostRate, ::testing::Values(48000.0, 96000.0));

TEST(HostRateChange, ReachesTheEffectAndIgnoresNonsense) {
    Instance stereo(flm::kStereoTypeId);
    EXPECT_EQ(stereo.effect().getSampleRate(), 44100.0f);
    stereo.process->setSampleRate(96000.0);
    EXPECT_EQ(stereo.effect().getSampleRate(), 96000.0f);
    for (double bad : {0.0, -48000.0, std::nan(""), HUGE_VAL}) {
        stereo.process->setSampleRate(bad);
        EXPECT_EQ(stereo.effect().getSampleRate(), 96000.0f);
    }
    EXPECT_EQ(stereo.process->getSampleRate(), 96000.0);
}

}  // namespace
