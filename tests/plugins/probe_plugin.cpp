// A plug-in module for the host's tests, written straight against the
// interface record (none of our plug-in base classes): it reports what the
// host answered to the queries plug-ins make at load, logs every dispatcher
// call to the file named by FLM_PROBE_LOG, and processes by inverting its one
// input and putting the host's current sample rate on its second output.
// With FLM_PROBE_EDITOR set it also has a window that draws nothing, 300 x 200
// pixels, whose size it tells only once open when the variable says "late".
// FLM_PROBE_BROKEN spoils the record it hands over in the way it names.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/vst/aeffect.h"

namespace {

struct Probe {
    AEffect record{};
    HostCallback host = nullptr;
    std::string loadAnswers;
    std::string names;
    VstIntPtr blockSize = 0;
    std::FILE* log = nullptr;
    bool editorSizeLate = false;
    bool editorOpen = false;
    ERect rect{0, 0, 200, 300};
};

Probe* probeOf(AEffect* e) {
    return static_cast<Probe*>(e->object);
}

void note(Probe* p, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    if (p->log != nullptr) {
        std::fprintf(p->log, "%d %d %lld %g %llu\n", opcode, index, static_cast<long long>(value),
                     static_cast<double>(opt),
                     static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(ptr)));
        std::fflush(p->log);
    }
}

void copyOut(void* ptr, const std::string& text, std::size_t room) {
    std::snprintf(static_cast<char*>(ptr), room, "%s", text.c_str());
}

VstIntPtr dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                     float opt) {
    Probe* p = probeOf(e);
    note(p, opcode, index, value, ptr, opt);
    switch (opcode) {
        case effClose:
            if (p->log != nullptr) {
                std::fclose(p->log);
            }
            delete p;
            return 1;
        case effEditGetRect:
            if (p->editorSizeLate && !p->editorOpen) {
                return 0;
            }
            *static_cast<ERect**>(ptr) = &p->rect;
            return 1;
        case effEditOpen:
            p->editorOpen = true;
            return 1;
        case effEditClose:
            p->editorOpen = false;
            return 1;
        case effSetBlockSize:
            p->blockSize = value;
            return 0;
        case effGetParamName:
            // Longer than the interface's 8 characters, as many plug-ins are.
            if (index == 0) {
                copyOut(ptr, p->loadAnswers, 200);
            } else if (index == 1) {
                copyOut(ptr, std::string(100, 'n'), 200);
            } else if (index == 2) {
                copyOut(ptr, "Gain", 200);
            }
            return 0;
        case effGetParamLabel:
            copyOut(ptr, "dB", 9);
            return 0;
        case effGetParamDisplay:
            copyOut(ptr, std::to_string(index), 9);
            return 0;
        case effGetProgramName:
            copyOut(ptr, "Only", 25);
            return 0;
        case effGetEffectName:
            copyOut(ptr, "Probe", 33);
            return 1;
        default:
            return 0;
    }
}

void processReplacing(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
    Probe* p = probeOf(e);
    const auto rate = static_cast<float>(p->host(e, hostGetSampleRate, 0, 0, nullptr, 0.0f));
    // A block longer than the host announced shows as NaN in the output.
    const bool fits = frames <= p->blockSize;
    for (VstInt32 k = 0; k < frames; ++k) {
        outputs[0][k] = fits ? -inputs[0][k] : std::nanf("");
        outputs[1][k] = rate;
    }
}

void setParameter(AEffect*, VstInt32, float) {}

float getParameter(AEffect*, VstInt32 index) {
    return 0.25f * static_cast<float>(index);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback host) {
    auto* p = new (std::nothrow) Probe;
    if (p == nullptr) {
        return nullptr;
    }
    p->host = host;
    char vendor[65] = {}, product[65] = {};
    char sizeWindow[] = "sizeWindow";
    char nonsense[] = "flyToTheMoon";
    const VstIntPtr version = host(nullptr, hostVersion, 0, 0, nullptr, 0.0f);
    const VstIntPtr rate = host(nullptr, hostGetSampleRate, 0, 0, nullptr, 0.0f);
    const VstIntPtr block = host(nullptr, hostGetBlockSize, 0, 0, nullptr, 0.0f);
    host(nullptr, hostGetVendorString, 0, 0, vendor, 0.0f);
    host(nullptr, hostGetProductString, 0, 0, product, 0.0f);
    const VstIntPtr canSize = host(nullptr, hostCanDo, 0, 0, sizeWindow, 0.0f);
    const VstIntPtr canFly = host(nullptr, hostCanDo, 0, 0, nonsense, 0.0f);
    const VstIntPtr unknown = host(nullptr, 9999, 0, 0, nullptr, 0.0f);
    char answers[200];
    std::snprintf(answers, sizeof answers, "v=%lld,r=%lld,b=%lld,%s,%s,%lld,%lld,%lld",
                  static_cast<long long>(version), static_cast<long long>(rate),
                  static_cast<long long>(block), vendor, product, static_cast<long long>(canSize),
                  static_cast<long long>(canFly), static_cast<long long>(unknown));
    p->loadAnswers = answers;
    if (const char* path = std::getenv("FLM_PROBE_LOG")) {
        p->log = std::fopen(path, "a");
    }
    AEffect& r = p->record;
    r.magic = kEffectMagic;
    r.dispatcher = dispatcher;
    r.setParameter = setParameter;
    r.getParameter = getParameter;
    r.processReplacing = processReplacing;
    r.numPrograms = 1;
    r.numParams = 3;
    r.numInputs = 1;
    r.numOutputs = 2;
    r.flags = effFlagsCanReplacing;
    // A record broken on purpose, for the host's checks.
    if (const char* broken = std::getenv("FLM_PROBE_BROKEN")) {
        if (std::strcmp(broken, "magic") == 0) {
            r.magic = 0;
        } else if (std::strcmp(broken, "channels") == 0) {
            r.numInputs = 1 << 30;
        } else if (std::strcmp(broken, "parameters") == 0) {
            r.numParams = -3;
        } else if (std::strcmp(broken, "process") == 0) {
            r.processReplacing = nullptr;
        } else if (std::strcmp(broken, "null") == 0) {
            delete p;
            return nullptr;
        }
    }
    if (const char* editor = std::getenv("FLM_PROBE_EDITOR")) {
        r.flags |= effFlagsHasEditor;
        p->editorSizeLate = std::strcmp(editor, "late") == 0;
    }
    r.object = p;
    r.uniqueID = fourCharId("Prob");
    r.version = 1;
    return &r;
}
