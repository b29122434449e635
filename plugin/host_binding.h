// The plug-in as the host library presents it: its identity, the mono and
// stereo effect types, and the per-instance process that owns an Effect, makes
// one host control per parameter plus Master Bypass, forwards control changes
// to the Effect, turns the Effect's automation into control changes, and hands
// the audio over.
#pragma once

#include <cstdint>

#include "platform/pluginlib/effect_group.h"
#include "platform/pluginlib/effect_process.h"
#include "platform/vst/audio_effect.h"

namespace flm {

constexpr OSType kMakerId = fourCharCode("Kvrn");
constexpr OSType kProductId = fourCharCode("flmp");
constexpr OSType kMonoTypeId = fourCharCode("uiRT");
constexpr OSType kStereoTypeId = fourCharCode("rtst");
constexpr OSType kMasterBypassId = fourCharCode("bypa");
// Parameter i's control identifier is this plus i: ' ld ' for parameter 0.
constexpr OSType kParameterControlBase = fourCharCode(" ld ");
constexpr char kMasterBypassName[] = "Master Bypass";

constexpr std::int16_t kViewWidth = 701;
constexpr std::int16_t kViewHeight = 336;

}  // namespace flm

class CTemplateNoUIGroup : public CEffectGroup {
  public:
    CTemplateNoUIGroup();

  protected:
    void DefineEffectTypes() override;
};

class CTemplateNoUIProcess : public CEffectProcessRTAS {
  public:
    CTemplateNoUIProcess();
    ~CTemplateNoUIProcess() override;

    bool isUsable() const override { return effect_ != nullptr; }
    AudioEffect* getEffect() const { return effect_; }

  protected:
    void CreateParameterControls() override;
    void ForwardControlToParameter(std::int32_t control) override;
    void RenderAudio(float** inputs, float** outputs, std::int32_t sampleFrames) override;
    void getViewRect(std::int16_t* left, std::int16_t* top, std::int16_t* right,
                     std::int16_t* bottom) override;
    AEffEditor* getViewEditor() override;
    void sampleRateChanged(double sampleRate) override;

  private:
    AudioEffect* effect_ = nullptr;
};

// The instance made for either effect type.
class CTemplateNoUIProcessRTAS : public CTemplateNoUIProcess {
  public:
    // The types' creation callback; null when storage cannot be had.
    static CEffectProcessRTAS* create();
};

// The Effect's host callback: begin and end of a gesture touch and release
// the parameter's control, an automation sets it; every answer is 0.
VstIntPtr AdapterHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                              void* ptr, float opt);

// A new group, or null when it cannot be allocated.
CEffectGroup* createPlugInGroup();
