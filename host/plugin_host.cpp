#include "host/plugin_host.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/vst/audio_effect.h"

namespace flmhost {

namespace {

// The host side of the callback: the plug-in's automation and gesture calls
// have nothing to move here.
VstIntPtr hostCallback(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) {
    return 0;
}

using CreateEntry = AudioEffect* (*)(HostCallback);

}  // namespace

std::string PluginHost::defaultModulePath() {
    if (const char* env = std::getenv("FLM_PLUGIN_MODULE")) {
        if (*env != '\0') {
            return env;
        }
    }
    return FLM_PLUGIN_MODULE;
}

PluginHost::PluginHost(const std::string& modulePath) {
    const std::string path = modulePath.empty() ? defaultModulePath() : modulePath;
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) {
        const char* why = dlerror();
        throw HostError("cannot load the plug-in module: " + std::string(why ? why : path));
    }
    auto create = reinterpret_cast<CreateEntry>(dlsym(module_, "createEffectInstance"));
    if (create == nullptr) {
        dlclose(module_);
        throw HostError("the plug-in module '" + path + "' has no createEffectInstance entry");
    }
    try {
        instance_ = create(hostCallback);
    } catch (...) {
        instance_ = nullptr;
    }
    if (instance_ == nullptr) {
        dlclose(module_);
        throw HostError("the plug-in could not be created");
    }
    effect_ = instance_->getAeffect();
}

PluginHost::~PluginHost() {
    delete instance_;
    dlclose(module_);
}

VstIntPtr PluginHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string PluginHost::text(VstInt32 opcode, VstInt32 index, VstIntPtr value) {
    // Larger than any field the plug-in fills, plus its terminator.
    char buffer[256] = {};
    dispatch(opcode, index, value, buffer);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

std::string PluginHost::parameterName(int index) {
    return text(effGetParamName, index);
}

std::string PluginHost::parameterLabel(int index) {
    return text(effGetParamLabel, index);
}

std::string PluginHost::parameterDisplay(int index) {
    return text(effGetParamDisplay, index);
}

float PluginHost::parameter(int index) {
    return effect_->getParameter(effect_, index);
}

void PluginHost::setParameter(int index, float value) {
    effect_->setParameter(effect_, index, value);
}

std::string PluginHost::programName(int program) {
    return text(effGetProgramNameIndexed, program);
}

int PluginHost::program() {
    return static_cast<int>(dispatch(effGetProgram));
}

void PluginHost::setProgram(int program) {
    dispatch(effSetProgram, 0, program);
}

void PluginHost::setSampleRate(float rate) {
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void PluginHost::resume() {
    dispatch(effMainsChanged, 0, 1);
}

void PluginHost::process(float** inputs, float** outputs, int frames) {
    effect_->processReplacing(effect_, inputs, outputs, frames);
}

}  // namespace flmhost
