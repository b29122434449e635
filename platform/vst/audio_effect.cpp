#include "platform/vst/audio_effect.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

AudioEffect* objectOf(AEffect* e) {
    return static_cast<AudioEffect*>(e->object);
}

VstIntPtr dispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                        float opt) {
    return objectOf(e)->dispatcher(opcode, index, value, ptr, opt);
}

// Old hosts' accumulating entry: adding nothing to the outputs keeps them as
// the host left them, which is all a plug-in without it may do.
void processAccumulatingEntry(AEffect*, float**, float**, VstInt32) {}

void processReplacingEntry(AEffect* e, float** inputs, float** outputs, VstInt32 sampleFrames) {
    objectOf(e)->processReplacing(inputs, outputs, sampleFrames);
}

void setParameterEntry(AEffect* e, VstInt32 index, float value) {
    objectOf(e)->setParameter(index, value);
}

float getParameterEntry(AEffect* e, VstInt32 index) {
    return objectOf(e)->getParameter(index);
}

}  // namespace

AEffEditor::AEffEditor(AudioEffect* effect) : effect_(effect) {
    if (effect_ != nullptr) {
        effect_->setEditor(this);
    }
}

bool AEffEditor::open(void* window) {
    systemWindow_ = window;
    return true;
}

void AEffEditor::close() {
    systemWindow_ = nullptr;
}

void AEffEditor::setParameter(VstInt32, float) {}

AudioEffect::AudioEffect(HostCallback hostCallback, VstInt32 numPrograms, VstInt32 numParams)
    : hostCallback_(hostCallback), numPrograms_(numPrograms), numParams_(numParams), record_() {
    // record_() zeroed everything else: reserved words, qualities, delay, tail.
    record_.magic = kEffectMagic;
    record_.dispatcher = dispatchEntry;
    record_.process = processAccumulatingEntry;
    record_.setParameter = setParameterEntry;
    record_.getParameter = getParameterEntry;
    record_.numPrograms = numPrograms;
    record_.numParams = numParams;
    record_.numInputs = 1;
    record_.numOutputs = 1;
    record_.flags = 0;
    record_.ioRatio = 1.0f;
    record_.object = this;
    record_.user = nullptr;
    record_.uniqueID = 0;
    record_.version = 1;
    record_.processReplacing = processReplacingEntry;
    record_.processDoubleReplacing = nullptr;
}

AudioEffect::~AudioEffect() {
    delete editor_;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
        case effOpen:
            open();
            return 0;
        case effClose:
            close();
            delete this;
            return 0;
        case effSetProgram:
            if (value >= 0 && value < numPrograms_) {
                setProgram(static_cast<VstInt32>(value));
            }
            return 0;
        case effGetProgram:
            return getProgram();
        case effSetProgramName:
            if (text != nullptr) {
                setProgramName(text);
            }
            return 0;
        case effGetProgramName:
            if (text != nullptr) {
                getProgramName(text);
            }
            return 0;
        case effGetParamLabel:
            if (text != nullptr) {
                getParameterLabel(index, text);
            }
            return 0;
        case effGetParamDisplay:
            if (text != nullptr) {
                getParameterDisplay(index, text);
            }
            return 0;
        case effGetParamName:
            if (text != nullptr) {
                getParameterName(index, text);
            }
            return 0;
        case effSetSampleRate:
            setSampleRate(opt);
            return 0;
        case effSetBlockSize:
            if (value > 0 && value <= INT32_MAX) {
                setBlockSize(static_cast<VstInt32>(value));
            }
            return 0;
        case effMainsChanged:
            if (value != 0) {
                resume();
            } else {
                suspend();
            }
            return 0;
        case effEditGetRect: {
            auto** rect = static_cast<ERect**>(ptr);
            if (rect == nullptr) {
                return 0;
            }
            *rect = nullptr;
            return editor_ != nullptr && editor_->getRect(rect) && *rect != nullptr ? 1 : 0;
        }
        case effEditOpen:
            return editor_ != nullptr && editor_->open(ptr) ? 1 : 0;
        case effEditClose:
            if (editor_ == nullptr) {
                return 0;
            }
            editor_->close();
            return 1;
        case effEditIdle:
            if (editor_ == nullptr) {
                return 0;
            }
            editor_->idle();
            return 1;
        default:
            return 0;
    }
}

void AudioEffect::setParameter(VstInt32, float) {}

float AudioEffect::getParameter(VstInt32) {
    return 0.0f;
}

void AudioEffect::setProgramName(char*) {}

void AudioEffect::getProgramName(char* name) {
    name[0] = '\0';
}

void AudioEffect::getParameterLabel(VstInt32, char*) {}

void AudioEffect::getParameterDisplay(VstInt32, char*) {}

void AudioEffect::getParameterName(VstInt32, char*) {}

void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
    setParameter(index, value);
    callHost(hostAutomate, index, 0, nullptr, value);
}

void AudioEffect::setEditor(AEffEditor* editor) {
    editor_ = editor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::setFlag(VstInt32 bit, bool state) {
    if (state) {
        record_.flags |= bit;
    } else {
        record_.flags &= ~bit;
    }
}

void AudioEffect::float2string(float value, char* text, VstInt32 maxLength) {
    if (maxLength <= 0) {
        text[0] = '\0';
        return;
    }
    // Fixed-point text with more fraction digits than fit, then cut to length.
    char full[64];
    std::snprintf(full, sizeof full, "%f", static_cast<double>(value));
    const char* point = std::strchr(full, '.');
    const auto whole = point != nullptr ? point - full : static_cast<long>(std::strlen(full));
    if (whole > maxLength && std::isfinite(value)) {
        // The whole part alone does not fit: cutting would misstate the value by
        // powers of ten, so give it in exponent form instead.
        // Room left beside "d.", "e+NN" and the sign.
        int digits = maxLength - 6 - (value < 0.0f ? 1 : 0);
        std::snprintf(full, sizeof full, "%.*e", digits > 0 ? digits : 0,
                      static_cast<double>(value));
    }
    std::size_t n = std::strlen(full);
    if (n > static_cast<std::size_t>(maxLength)) {
        n = static_cast<std::size_t>(maxLength);
    }
    std::memcpy(text, full, n);
    text[n] = '\0';
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt) {
    if (hostCallback_ == nullptr) {
        return 0;
    }
    return hostCallback_(&record_, opcode, index, value, ptr, opt);
}

AudioEffectX::AudioEffectX(HostCallback hostCallback, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(hostCallback, numPrograms, numParams) {}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
        case effString2Parameter:
            return text != nullptr && string2parameter(index, text) ? 1 : 0;
        case effGetProgramNameIndexed:
            return text != nullptr &&
                           getProgramNameIndexed(static_cast<VstInt32>(value), index, text)
                       ? 1
                       : 0;
        case effGetPlugCategory:
            return getPlugCategory();
        case effSetBypass:
            return setBypass(value != 0) ? 1 : 0;
        case effGetEffectName:
            return text != nullptr && getEffectName(text) ? 1 : 0;
        case effGetVendorString:
            return text != nullptr && getVendorString(text) ? 1 : 0;
        case effGetProductString:
            return text != nullptr && getProductString(text) ? 1 : 0;
        case effGetVendorVersion:
            return getVendorVersion();
        case effCanDo:
            return text != nullptr ? canDo(text) : 0;
        case effCanBeAutomated:
            return canParameterBeAutomated(index) ? 1 : 0;
        case effVendorSpecific:
            return vendorSpecific(index, value, ptr, opt);
        case effGetVstVersion:
            return kVstVersion;
        default:
            return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

void AudioEffectX::resume() {
    char what[] = "receiveVstMidiEvent";
    if (canDo(what) == 1) {
        callHost(hostWantEvents, 0, 1);
    }
}

bool AudioEffectX::string2parameter(VstInt32, char*) {
    return false;
}

bool AudioEffectX::getProgramNameIndexed(VstInt32, VstInt32, char*) {
    return false;
}

bool AudioEffectX::setBypass(bool) {
    return false;
}

bool AudioEffectX::getEffectName(char*) {
    return false;
}

bool AudioEffectX::getVendorString(char*) {
    return false;
}

bool AudioEffectX::getProductString(char*) {
    return false;
}

VstInt32 AudioEffectX::canDo(char*) {
    return 0;
}

bool AudioEffectX::canParameterBeAutomated(VstInt32 index) {
    return index >= 0 && index < numParams_;
}

VstIntPtr AudioEffectX::vendorSpecific(VstInt32, VstIntPtr, void*, float) {
    return 0;
}

bool AudioEffectX::beginEdit(VstInt32 index) {
    return callHost(hostBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(VstInt32 index) {
    return callHost(hostEndEdit, index) != 0;
}
