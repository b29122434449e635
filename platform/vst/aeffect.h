// The plug-in interface record a host holds for each plug-in instance, with
// the opcodes and flag bits the host and the plug-in exchange through it.
// Our own small layer in the shape of the VST 2.4 interface; plain C layout so
// that a host reaches the plug-in through function pointers only.
#pragma once

#include <cstdint>

using VstInt32 = std::int32_t;
using VstIntPtr = std::intptr_t;

struct AEffect;

// Host side: the plug-in calls the host through this (automation, gestures).
using HostCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                   VstIntPtr value, void* ptr, float opt);

using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                            VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                                    VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float value);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

struct AEffect {
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc processReplacing;
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    VstInt32 uniqueID;
    // The plug-in object behind the record; only the plug-in side reads it.
    void* object;
    // Free for the host's own use.
    void* user;
};

// Bits of AEffect::flags.
enum : VstInt32 {
    effFlagsHasEditor = 1,
    effFlagsCanMono = 8,
    effFlagsCanReplacing = 16,
    effFlagsProgramChunks = 32,
};

// Dispatcher opcodes the plug-in serves. index, value, ptr and opt carry the
// arguments as noted; the dispatcher's result is the operation's result.
enum : VstInt32 {
    effSetProgram = 2,              // value: program number
    effGetProgram = 3,              // result: program number
    effSetProgramName = 4,          // ptr: text
    effGetProgramName = 5,          // ptr: text of 25 characters
    effGetParamLabel = 6,           // index, ptr: text of 9 characters
    effGetParamDisplay = 7,         // index, ptr: text of 9 characters
    effGetParamName = 8,            // index, ptr: text of 9 characters
    effSetSampleRate = 10,          // opt: rate in Hz
    effMainsChanged = 12,           // value: nonzero resumes, 0 suspends
    effString2Parameter = 27,       // index, ptr: text; result: 1 when taken
    effGetProgramNameIndexed = 29,  // index: program, value: category, ptr: 25 characters
    effGetPlugCategory = 35,        // result: category
    effSetBypass = 44,              // value: nonzero for bypass on
    effGetEffectName = 45,          // ptr: text of 33 characters
    effGetVendorString = 47,        // ptr: text of 65 characters
    effGetProductString = 48,       // ptr: text of 65 characters
    effGetVendorVersion = 49,       // result: version
    effCanDo = 51,                  // ptr: text; result: 1 yes, 0 don't know, -1 no
};

// Host callback opcodes the plug-in sends.
enum : VstInt32 {
    hostAutomate = 0,    // index, opt: parameter changed by the plug-in's own controls
    hostWantEvents = 6,  // the plug-in asks to receive events
    hostBeginEdit = 43,  // index: gesture on a parameter starts
    hostEndEdit = 44,    // index: gesture ends
};

// Plug-in categories for effGetPlugCategory.
enum : VstInt32 {
    kPlugCategEffect = 1,
};

// Packs four characters into the 32-bit identifier form, first character in the
// most significant byte.
constexpr VstInt32 fourCharId(const char (&id)[5]) {
    return static_cast<VstInt32>(
        (static_cast<std::uint32_t>(static_cast<unsigned char>(id[0])) << 24) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 16) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 8) |
        static_cast<std::uint32_t>(static_cast<unsigned char>(id[3])));
}
