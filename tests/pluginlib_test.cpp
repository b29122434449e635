// The host library layer on its own, with a small stand-in plug-in: control
// representations, the saved-state reader and writer, the control paths
// between host and plug-in, the group's making of instances, and the render
// call's guard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pluginlib/control_state.h"
#include "platform/pluginlib/effect_group.h"
#include "platform/pluginlib/effect_process.h"
#include "platform/pluginlib/plugin_control.h"

namespace {

// A plug-in with one linear control, one on/off control and master bypass;
// it records what reaches it.
class StandInProcess : public CEffectProcessRTAS {
  public:
    std::vector<std::int32_t> forwarded;
    std::vector<double> rates;
    bool throwOnRender = false;
    bool usable = true;
    int renders = 0;

    bool isUsable() const override { return usable; }

  protected:
    void CreateParameterControls() override {
        addControl(new CPluginControl_Linear(fourCharCode("gain"), "Gain", -12.0, 6.0, 0.5, 0.0, 2,
                                             kStandardUnitPrefixes, kStandardUnitPrefixCount));
        addControl(new CPluginControl_OnOff(fourCharCode("boos"), "Boost", true));
        declareMasterBypassControl(
            addControl(new CPluginControl_OnOff(fourCharCode("bypa"), "Master Bypass", false)));
    }
    void ForwardControlToParameter(std::int32_t control) override { forwarded.push_back(control); }
    void RenderAudio(float**, float** outputs, std::int32_t n) override {
        ++renders;
        if (throwOnRender) {
            throw std::runtime_error("render failed");
        }
        outputs[0][0] = static_cast<float>(n);
    }
    void getViewRect(std::int16_t* l, std::int16_t* t, std::int16_t* r, std::int16_t* b) override {
        *l = 1;
        *t = 2;
        *r = 30;
        *b = 40;
    }
    void sampleRateChanged(double rate) override { rates.push_back(rate); }
};

StandInProcess* gLastMade = nullptr;
bool gMakeUnusable = false;

CEffectProcessRTAS* makeStandIn() {
    auto* p = new StandInProcess;
    p->usable = !gMakeUnusable;
    gLastMade = p;
    return p;
}

class StandInGroup : public CEffectGroup {
  public:
    int definitions = 0;

  protected:
    void DefineEffectTypes() override {
        ++definitions;
        auto* mono = new CEffectTypeRTAS(fourCharCode("mono"), fourCharCode("prod"), 1);
        mono->defineCreator(makeStandIn);
        mono->defineStemFormats(kStemFormatMono, kStemFormatMono, 0);
        auto* odd = new CEffectTypeRTAS(fourCharCode("odd "), fourCharCode("prod"), 1);
        odd->defineCreator(makeStandIn);
        odd->defineStemFormats(kStemFormatMono, kStemFormatStereo, 0);
        auto* none = new CEffectTypeRTAS(fourCharCode("none"), fourCharCode("prod"), 1);
        none->defineStemFormats(kStemFormatStereo, kStemFormatStereo, 0);
        addEffectType(mono);
        addEffectType(odd);
        addEffectType(none);
    }
};

std::unique_ptr<StandInProcess> makeInstance(double rate = 44100.0) {
    StandInGroup group;
    group.initialize();
    return std::unique_ptr<StandInProcess>(
        static_cast<StandInProcess*>(group.createProcess(group.getType(0), rate)));
}

TEST(PluginControls, LinearControlMapsItsRangeOntoItsRepresentation) {
    CPluginControl_Linear c(fourCharCode("gain"), "Gain", -12.0, 6.0, 0.5, 0.0, 1, nullptr, 0);
    EXPECT_EQ(c.getIDText(), "gain");
    EXPECT_EQ(c.continuousToValue(-12.0), 0);
    EXPECT_EQ(c.continuousToValue(6.0), CPluginControl_Linear::kResolution);
    EXPECT_EQ(c.continuousToValue(-3.0), CPluginControl_Linear::kResolution / 2 + 1);
    // Outside the range and NaN land on an end.
    EXPECT_EQ(c.continuousToValue(100.0), CPluginControl_Linear::kResolution);
    EXPECT_EQ(c.continuousToValue(-100.0), 0);
    EXPECT_EQ(c.continuousToValue(std::nan("")), 0);
    EXPECT_DOUBLE_EQ(c.valueToContinuous(0), -12.0);
    EXPECT_DOUBLE_EQ(c.valueToContinuous(CPluginControl_Linear::kResolution), 6.0);
    // The default is held in the representation.
    EXPECT_EQ(c.getDefaultValue(), c.continuousToValue(0.0));
    EXPECT_NEAR(c.getContinuous(), 0.0, 1e-8);
    c.setValue(-5);
    EXPECT_EQ(c.getValue(), 0);
    // In a 0..1 control a value comes back within half a step of the
    // representation, far finer than the 0.001 a host steps by.
    CPluginControl_Linear unit(fourCharCode("unit"), "Unit", 0.0, 1.0, 0.001, 0.5, 1, nullptr, 0);
    for (float x : {0.0f, 1e-6f, 0.001f, 0.3f, 0.5f, 0.7071f, 0.999f, 1.0f}) {
        const double back = unit.valueToContinuous(unit.continuousToValue(x));
        EXPECT_LE(std::fabs(back - x), 0.5 / CPluginControl_Linear::kResolution) << x;
    }
    EXPECT_EQ(unit.valueToContinuous(unit.continuousToValue(1.0)), 1.0);
    EXPECT_EQ(unit.valueToContinuous(unit.continuousToValue(0.0)), 0.0);
}

TEST(PluginControls, ValueTextsUseTheDigitsAndThePrefixTable) {
    CPluginControl_Linear c(fourCharCode("freq"), "Freq", 0.0, 20000.0, 1.0, 0.0, 2,
                            kStandardUnitPrefixes, kStandardUnitPrefixCount);
    struct Case {
        double value;
        const char* text;
    };
    for (const Case& k :
         {Case{0.0, "0.00"}, Case{2500.0, "2.50 k"}, Case{12.5, "12.50"}, Case{0.25, "250.00 m"}}) {
        char text[32];
        c.valueText(c.continuousToValue(k.value), text, sizeof text);
        EXPECT_STREQ(text, k.text) << k.value;
    }
    char small[4];
    c.valueText(c.continuousToValue(2500.0), small, sizeof small);
    EXPECT_STREQ(small, "2.5");
    CPluginControl_OnOff onOff(fourCharCode("onof"), "OnOff", false);
    EXPECT_FALSE(onOff.isContinuous());
    EXPECT_EQ(onOff.getValue(), 0);
    onOff.setValue(7);
    EXPECT_EQ(onOff.getValue(), 1);
    EXPECT_EQ(onOff.continuousToValue(0.9), 0);
    EXPECT_EQ(onOff.getContinuous(), 0.0);
}

TEST(ControlState, WritesEveryEntryTypeAlignedFromTheMarker) {
    std::vector<ControlStateEntry> in(4);
    in[0] = {'d', "abcd", 0.375, 0};
    in[1] = {'l', "xy", 0.0, -7};
    in[2] = {'f', "float", 1.5, 0};
    in[3] = {'s', "", 0.0, 513};
    const std::vector<std::uint8_t> chunk = writeControlState(in);
    // marker, then "d_abcd\0" + 1 pad + 8, "l_xy\0" + 3 pad + 4,
    // "f_float\0" + 4, "s_\0" + 1 pad + 2 + 2.
    ASSERT_EQ(chunk.size(), 56u + 4 + 16 + 12 + 12 + 8);
    const std::uint8_t lValue[4] = {0xFF, 0xFF, 0xFF, 0xF9};
    EXPECT_EQ(std::memcmp(&chunk[56 + 20 + 8], lValue, 4), 0);
    EXPECT_EQ(chunk[56 + 44 + 4], 0x02);
    EXPECT_EQ(chunk[56 + 44 + 5], 0x01);

    std::vector<ControlStateEntry> out;
    ASSERT_TRUE(readControlState(chunk.data(), chunk.size(), out));
    ASSERT_EQ(out.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(out[k].type, in[k].type);
        EXPECT_EQ(out[k].name, in[k].name);
        EXPECT_EQ(out[k].continuous, in[k].continuous);
        EXPECT_EQ(out[k].discrete, in[k].discrete);
    }
}

TEST(ControlState, TrailingBytesBeyondTheDeclaredSizeAreNotRead) {
    std::vector<ControlStateEntry> in(1);
    in[0] = {'d', "abcd", 0.25, 0};
    std::vector<std::uint8_t> chunk = writeControlState(in);
    chunk.push_back('d');
    chunk.push_back('_');
    std::vector<ControlStateEntry> out;
    ASSERT_TRUE(readControlState(chunk.data(), chunk.size(), out));
    EXPECT_EQ(out.size(), 1u);
    // Declared with the stray bytes, the chunk is unsound.
    const auto size = static_cast<std::uint32_t>(chunk.size());
    std::memcpy(chunk.data(), &size, 4);
    EXPECT_FALSE(readControlState(chunk.data(), chunk.size(), out));
    EXPECT_TRUE(out.empty());
}

TEST(ControlState, NameOfExactly255CharactersIsRead) {
    std::vector<ControlStateEntry> in(1);
    in[0] = {'l', std::string(255, 'n'), 0.0, 3};
    const auto chunk = writeControlState(in);
    std::vector<ControlStateEntry> out;
    ASSERT_TRUE(readControlState(chunk.data(), chunk.size(), out));
    EXPECT_EQ(out[0].name.size(), 255u);
    in[0].name += 'n';
    const auto longer = writeControlState(in);
    EXPECT_FALSE(readControlState(longer.data(), longer.size(), out));
}

TEST(PluginProcess, InitialisesOnceAtTheHostsRate) {
    auto p = makeInstance(48000.0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getNumControls(), 3);
    EXPECT_EQ(p->getChannelCount(), 1);
    EXPECT_EQ(p->getTypeId(), fourCharCode("mono"));
    EXPECT_EQ(p->rates, std::vector<double>{48000.0});
    EXPECT_EQ(p->getMasterBypassControl(), 3);
    p->setSampleRate(48000.0);
    p->setSampleRate(-1.0);
    p->setSampleRate(0.0);
    EXPECT_EQ(p->rates, std::vector<double>{48000.0});
    p->setSampleRate(96000.0);
    EXPECT_EQ(p->rates, (std::vector<double>{48000.0, 96000.0}));
}

TEST(PluginProcess, GroupMakesOnlySoundInstancesOfItsOwnTypes) {
    StandInGroup group;
    group.initialize();
    group.initialize();
    EXPECT_EQ(group.definitions, 1);
    EXPECT_EQ(group.getNumTypes(), 3);
    // Unequal or missing stems, no creator, a foreign type: nothing is made.
    EXPECT_EQ(group.createProcess(group.getType(1), 44100.0), nullptr);
    EXPECT_EQ(group.createProcess(group.getType(2), 44100.0), nullptr);
    EXPECT_EQ(group.createProcess(nullptr, 44100.0), nullptr);
    CEffectTypeRTAS foreign(fourCharCode("mono"), fourCharCode("prod"), 1);
    foreign.defineCreator(makeStandIn);
    foreign.defineStemFormats(kStemFormatMono, kStemFormatMono, 0);
    EXPECT_EQ(group.createProcess(&foreign, 44100.0), nullptr);
    // An instance that cannot run is dropped.
    gMakeUnusable = true;
    EXPECT_EQ(group.createProcess(group.getType(0), 44100.0), nullptr);
    gMakeUnusable = false;
}

TEST(PluginProcess, BypassFlagFollowsTheBypassControlOnly) {
    auto p = makeInstance();
    EXPECT_FALSE(p->isMasterBypassed());
    p->setControlValue(2, 0);
    EXPECT_FALSE(p->isMasterBypassed());
    p->setControlValue(3, 1);
    EXPECT_TRUE(p->isMasterBypassed());
    p->setControlValue(3, 0);
    EXPECT_FALSE(p->isMasterBypassed());
    EXPECT_EQ(p->forwarded, (std::vector<std::int32_t>{2, 3, 3}));
}

TEST(PluginProcess, PluginMovesGoThroughTheHostWhenConnected) {
    struct Host : CPluginHostConnection {
        std::vector<std::string> told;
        void controlTouched(std::int32_t c) override { told.push_back("t" + std::to_string(c)); }
        void controlReleased(std::int32_t c) override { told.push_back("r" + std::to_string(c)); }
        void controlChangeRequested(std::int32_t c, std::int32_t v) override {
            told.push_back("s" + std::to_string(c) + "=" + std::to_string(v));
        }
    } host;
    auto p = makeInstance();
    p->setHostConnection(&host);
    p->touchControl(1);
    p->requestControlValue(1, 1000);
    p->releaseControl(1);
    p->touchControl(9);
    p->requestControlValue(0, 5);
    // The host has not set the control yet: nothing moved.
    EXPECT_EQ(host.told, (std::vector<std::string>{"t1", "s1=1000", "r1"}));
    EXPECT_TRUE(p->forwarded.empty());
    EXPECT_NE(p->getControl(1)->getValue(), 1000);

    p->setHostConnection(nullptr);
    p->requestControlValue(1, 1000);
    EXPECT_EQ(p->getControl(1)->getValue(), 1000);
    EXPECT_EQ(p->forwarded, std::vector<std::int32_t>{1});
}

TEST(PluginProcess, SavedStateSkipsMasterBypassAndMatchesByName) {
    auto p = makeInstance();
    p->setControlValue(3, 1);
    const auto chunk = p->saveControlState();
    std::vector<ControlStateEntry> entries;
    ASSERT_TRUE(readControlState(chunk.data(), chunk.size(), entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].type, 'd');
    EXPECT_EQ(entries[0].name, "gain");
    EXPECT_EQ(entries[1].type, 'l');
    EXPECT_EQ(entries[1].name, "boos");
    EXPECT_EQ(entries[1].discrete, 1);

    // Reversed order, a type that does not fit its control, and a bypass
    // entry: matched by name, the misfit and bypass left alone.
    std::vector<ControlStateEntry> foreign(4);
    foreign[0] = {'l', "boos", 0.0, 0};
    foreign[1] = {'f', "gain", 3.0, 0};
    foreign[2] = {'l', "bypa", 0.0, 0};
    foreign[3] = {'l', "gain", 0.0, 5};
    const auto other = writeControlState(foreign);
    p->forwarded.clear();
    ASSERT_TRUE(p->loadControlState(other.data(), other.size()));
    EXPECT_EQ(p->forwarded, (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(p->getControl(2)->getValue(), 0);
    EXPECT_NEAR(p->getControl(1)->getContinuous(), 3.0, 1e-6);
    EXPECT_TRUE(p->isMasterBypassed());
}

TEST(PluginProcess, RenderNeverLetsAnExceptionOut) {
    auto p = makeInstance();
    float in[4] = {}, out[4] = {};
    float* ins[2] = {in, nullptr};
    float* outs[2] = {out, nullptr};
    p->render(ins, outs, 4);
    EXPECT_EQ(out[0], 4.0f);
    p->throwOnRender = true;
    EXPECT_NO_THROW(p->render(ins, outs, 4));
    // Nothing to render: the plug-in is not called.
    p->render(ins, outs, 0);
    p->render(nullptr, outs, 4);
    EXPECT_EQ(p->renders, 2);
}

TEST(PluginProcess, ViewAnswersThePluginsRectangleAndNeedsAnEditor) {
    auto p = makeInstance();
    const PlugInViewRect r = p->getViewSize();
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 40);
    EXPECT_FALSE(p->openView(nullptr));
    EXPECT_FALSE(p->isViewOpen());
}

}  // namespace
