// The plug-in interface record a host holds for each plug-in instance, with
// the opcodes and flag bits the host and the plug-in exchange through it.
// Our own layer, laid out as Linux hosts of the VST 2.4 interface expect the
// record of a 64-bit module, so that they (and our host) reach the plug-in
// through its function pointers only.
#pragma once

#include <cstddef>
#include <cstdint>

using VstInt32 = std::int32_t;
using VstIntPtr = std::intptr_t;

struct AEffect;

// Host side ("audioMaster"): the plug-in calls the host through this
// (version and rate queries, automation, gestures).
using HostCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                   VstIntPtr value, void* ptr, float opt);

using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                            VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                                    VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float value);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

// 'VstP': the first word of every record, checked by hosts before anything else.
constexpr VstInt32 kEffectMagic = 0x56737450;

struct AEffect {
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    // The accumulating process entry of old hosts; ours adds nothing.
    AEffectProcessProc process;
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    VstIntPtr reserved1;
    VstIntPtr reserved2;
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    // The plug-in object behind the record; only the plug-in side reads it.
    void* object;
    // Free for the host's own use.
    void* user;
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    // Null: the plug-in has no double-precision entry.
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// Hosts index into the record by these offsets; they must never move.
#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(void*) == 8 && sizeof(VstIntPtr) == 8, "LP64 layout");
static_assert(offsetof(AEffect, magic) == 0, "record layout");
static_assert(offsetof(AEffect, dispatcher) == 8, "record layout");
static_assert(offsetof(AEffect, process) == 16, "record layout");
static_assert(offsetof(AEffect, setParameter) == 24, "record layout");
static_assert(offsetof(AEffect, getParameter) == 32, "record layout");
static_assert(offsetof(AEffect, numPrograms) == 40, "record layout");
static_assert(offsetof(AEffect, numParams) == 44, "record layout");
static_assert(offsetof(AEffect, numInputs) == 48, "record layout");
static_assert(offsetof(AEffect, numOutputs) == 52, "record layout");
static_assert(offsetof(AEffect, flags) == 56, "record layout");
static_assert(offsetof(AEffect, reserved1) == 64, "record layout");
static_assert(offsetof(AEffect, reserved2) == 72, "record layout");
static_assert(offsetof(AEffect, initialDelay) == 80, "record layout");
static_assert(offsetof(AEffect, realQualities) == 84, "record layout");
static_assert(offsetof(AEffect, offQualities) == 88, "record layout");
static_assert(offsetof(AEffect, ioRatio) == 92, "record layout");
static_assert(offsetof(AEffect, object) == 96, "record layout");
static_assert(offsetof(AEffect, user) == 104, "record layout");
static_assert(offsetof(AEffect, uniqueID) == 112, "record layout");
static_assert(offsetof(AEffect, version) == 116, "record layout");
static_assert(offsetof(AEffect, processReplacing) == 120, "record layout");
static_assert(offsetof(AEffect, processDoubleReplacing) == 128, "record layout");
static_assert(offsetof(AEffect, future) == 136, "record layout");
static_assert(sizeof(AEffect) == 192, "record layout");
#endif

// A window rectangle in pixels, as the editor reports its size to the host.
struct ERect {
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};
static_assert(sizeof(ERect) == 8, "rectangle layout");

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
    effOpen = 0,                    // first call after the entry returned the record
    effClose = 1,                   // last call: the plug-in deletes itself
    effSetProgram = 2,              // value: program number
    effGetProgram = 3,              // result: program number
    effSetProgramName = 4,          // ptr: text
    effGetProgramName = 5,          // ptr: text of 25 characters
    effGetParamLabel = 6,           // index, ptr: text of 9 characters
    effGetParamDisplay = 7,         // index, ptr: text of 9 characters
    effGetParamName = 8,            // index, ptr: text of 9 characters
    effSetSampleRate = 10,          // opt: rate in Hz
    effSetBlockSize = 11,           // value: the longest block the host will pass
    effMainsChanged = 12,           // value: nonzero resumes, 0 suspends
    effEditGetRect = 13,            // ptr: ERect**, set to the window's rectangle
    effEditOpen = 14,               // ptr: the parent window (an X11 Window id on Linux)
    effEditClose = 15,              // the window goes away
    effEditIdle = 19,               // the host's idle time, while the window is open
    effCanBeAutomated = 26,         // index; result: 1 when the parameter can be automated
    effString2Parameter = 27,       // index, ptr: text; result: 1 when taken
    effGetProgramNameIndexed = 29,  // index: program, value: category, ptr: 25 characters
    effGetPlugCategory = 35,        // result: category
    effSetBypass = 44,              // value: nonzero for bypass on
    effGetEffectName = 45,          // ptr: text of 33 characters
    effGetVendorString = 47,        // ptr: text of 65 characters
    effGetProductString = 48,       // ptr: text of 65 characters
    effGetVendorVersion = 49,       // result: version
    effVendorSpecific = 50,         // index: vendor's id; value, ptr, opt: its arguments
    effCanDo = 51,                  // ptr: text; result: 1 yes, 0 don't know, -1 no
    effGetVstVersion = 58,          // result: interface version, 2400
};

// The interface version both sides answer.
constexpr VstInt32 kVstVersion = 2400;

// Host callback opcodes.
enum : VstInt32 {
    hostAutomate = 0,           // index, opt: parameter changed by the plug-in's own controls
    hostVersion = 1,            // result: interface version
    hostWantEvents = 6,         // the plug-in asks to receive events
    hostSizeWindow = 15,        // index: width, value: height the window asks for
    hostGetSampleRate = 16,     // result: the host's rate in Hz
    hostGetBlockSize = 17,      // result: the host's block size
    hostGetVendorString = 32,   // ptr: text of 65 characters
    hostGetProductString = 33,  // ptr: text of 65 characters
    hostCanDo = 37,             // ptr: text; result: 1 when the host supports it
    hostBeginEdit = 43,         // index: gesture on a parameter starts
    hostEndEdit = 44,           // index: gesture ends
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

static_assert(fourCharId("VstP") == kEffectMagic, "magic number");

// The module's entry: a host loads the module, looks this up (or "main" in
// older hosts) and calls it once per instance with its callback. Returns the
// new instance's record, or null when it cannot be made.
extern "C" AEffect* VSTPluginMain(HostCallback hostCallback);
using PluginEntryProc = AEffect* (*)(HostCallback hostCallback);
