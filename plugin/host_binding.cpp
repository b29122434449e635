#include "plugin/host_binding.h"

#include <cstring>
#include <new>

#include "platform/pluginlib/module_entry.h"
#include "plugin/page_table.h"

namespace {

constexpr std::int32_t kGroupOption = 14;
constexpr std::int32_t kCategory = 64;
constexpr std::int32_t kCapability = 6;
constexpr std::int32_t kTypeOptions[] = {8, 48};
constexpr double kControlStep = 0.001;
constexpr int kControlDisplayDigits = 1;

}  // namespace

CTemplateNoUIGroup::CTemplateNoUIGroup() {
    defineMakerNames("Korvane\nKvrn\n", flm::kMakerId);
    definePlugInNames("Korvane FLM Pro\nKV FLM Pro\nKV2", 1);
    addGroupOptions(kGroupOption);
}

void CTemplateNoUIGroup::DefineEffectTypes() {
    auto* mono = new CEffectTypeRTAS(flm::kMonoTypeId, flm::kProductId, kCategory);
    auto* stereo = new CEffectTypeRTAS(flm::kStereoTypeId, flm::kProductId, kCategory);
    mono->defineTypeNames("Korvane FLM Pro\nKorvaneFLMP\nKvrnlFLMP\nKvrn");
    mono->defineCapability(kCapability);
    for (std::int32_t option : kTypeOptions) {
        mono->addTypeOption(option);
    }
    mono->defineCreator(CTemplateNoUIProcessRTAS::create);
    mono->defineSecondProductId(flm::kProductId);
    stereo->copySettingsFrom(*mono);
    mono->defineStemFormats(kStemFormatMono, kStemFormatMono, 0);
    stereo->defineStemFormats(kStemFormatStereo, kStemFormatStereo, 0);
    addEffectType(mono);
    addEffectType(stereo);
}

CTemplateNoUIProcess::CTemplateNoUIProcess() {
    effect_ = createEffectInstance(AdapterHostCallback);
    if (effect_ != nullptr) {
        // The host callback finds its process here.
        effect_->getAeffect()->user = this;
    }
}

CTemplateNoUIProcess::~CTemplateNoUIProcess() {
    closeView();
    delete effect_;
}

void CTemplateNoUIProcess::CreateParameterControls() {
    if (effect_ == nullptr) {
        return;
    }
    AEffect* record = effect_->getAeffect();
    for (VstInt32 i = 0; i < record->numParams; ++i) {
        // Wider than any name the interface hands back.
        char name[64] = {};
        record->dispatcher(record, effGetParamName, i, 0, name, 0.0f);
        name[sizeof name - 1] = '\0';
        const double value = static_cast<double>(record->getParameter(record, i));
        addControl(new CPluginControl_Linear(
            flm::kParameterControlBase + static_cast<OSType>(i), name, 0.0, 1.0, kControlStep,
            value, kControlDisplayDigits, kStandardUnitPrefixes, kStandardUnitPrefixCount));
    }
    addControl(new CPluginControl_OnOff(flm::kMasterBypassId, flm::kMasterBypassName, false));
    declareMasterBypassControl(record->numParams + 1);
}

void CTemplateNoUIProcess::ForwardControlToParameter(std::int32_t control) {
    const CPluginControl* c = getControl(control);
    if (c == nullptr || control == getMasterBypassControl() || effect_ == nullptr) {
        return;
    }
    const double value = c->isContinuous() ? c->getContinuous() : 0.0;
    effect_->setParameter(control - 1, static_cast<float>(value));
}

void CTemplateNoUIProcess::RenderAudio(float** inputs, float** outputs, std::int32_t sampleFrames) {
    const int channels = getChannelCount();
    float* in[2] = {inputs[0], nullptr};
    float* out[2] = {outputs[0], nullptr};
    if (channels == 2) {
        in[1] = inputs[1];
        out[1] = outputs[1];
    }
    if (!isMasterBypassed() && effect_ != nullptr) {
        effect_->processReplacing(in, out, sampleFrames);
        return;
    }
    for (int c = 0; c < channels; ++c) {
        if (in[c] != nullptr && out[c] != nullptr && in[c] != out[c]) {
            std::memmove(out[c], in[c], static_cast<std::size_t>(sampleFrames) * sizeof(float));
        }
    }
}

void CTemplateNoUIProcess::getViewRect(std::int16_t* left, std::int16_t* top, std::int16_t* right,
                                       std::int16_t* bottom) {
    *left = 0;
    *top = 0;
    *right = flm::kViewWidth;
    *bottom = flm::kViewHeight;
}

AEffEditor* CTemplateNoUIProcess::getViewEditor() {
    return effect_ != nullptr ? effect_->getEditor() : nullptr;
}

void CTemplateNoUIProcess::sampleRateChanged(double sampleRate) {
    // The Effect would otherwise keep the 44100 Hz it starts with.
    if (effect_ != nullptr) {
        AEffect* record = effect_->getAeffect();
        record->dispatcher(record, effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    }
}

CEffectProcessRTAS* CTemplateNoUIProcessRTAS::create() {
    return new (std::nothrow) CTemplateNoUIProcessRTAS();
}

VstIntPtr AdapterHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                              float opt) {
    if (effect == nullptr || effect->user == nullptr) {
        return 0;
    }
    auto* process = static_cast<CTemplateNoUIProcess*>(effect->user);
    const std::int32_t control = index + 1;
    CPluginControl* c = process->getControl(control);
    if (c == nullptr) {
        return 0;
    }
    switch (opcode) {
        case hostBeginEdit:
            process->touchControl(control);
            break;
        case hostEndEdit:
            process->releaseControl(control);
            break;
        case hostAutomate:
            process->requestControlValue(
                control, c->isContinuous() ? c->continuousToValue(static_cast<double>(opt)) : 0);
            break;
        default:
            break;
    }
    return 0;
}

CEffectGroup* createPlugInGroup() {
    return new (std::nothrow) CTemplateNoUIGroup();
}

extern "C" std::int32_t NewPlugIn(CEffectGroup** group) {
    if (group == nullptr) {
        return kPIBadArgument;
    }
    *group = createPlugInGroup();
    return *group != nullptr ? kPINoError : kPIOutOfMemory;
}

extern "C" std::int32_t PI_FindResource(const char* type, const char* name, std::int32_t language,
                                        const void** data, std::size_t* size) {
    if (type == nullptr || name == nullptr || data == nullptr || size == nullptr) {
        return kPIBadArgument;
    }
    if (std::strcmp(type, flm::kPageTableResourceType) != 0 ||
        std::strcmp(name, flm::kPageTableResourceName) != 0 ||
        (language != 0 && language != flm::kPageTableResourceLanguage)) {
        return kPINotFound;
    }
    *data = flm::kPageTableText;
    *size = flm::kPageTableSize;
    return kPINoError;
}
