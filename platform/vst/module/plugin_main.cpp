// The loadable module's entry: what a Linux host of the plug-in interface
// looks up after loading the module. Built into the module only, so that no
// program linking the static libraries gets a second "main".
#include "platform/vst/audio_effect.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(
    HostCallback hostCallback) {
    // Nothing may throw into the host: a failed construction is a null record.
    try {
        AudioEffect* effect = createEffectInstance(hostCallback);
        return effect != nullptr ? effect->getAeffect() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// Older hosts look the same entry up under the name "main"; the assembler name
// gives the module that symbol without declaring a C++ main function.
extern "C" __attribute__((visibility("default"))) AEffect* legacyPluginMain(
    HostCallback hostCallback) __asm__("main");

AEffect* legacyPluginMain(HostCallback hostCallback) {
    return VSTPluginMain(hostCallback);
}
