#include "host/plugin_host.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace flmhost {

namespace {

// Counts beyond these are not a plug-in's real interface but a broken record;
// the host would otherwise size its buffers by them.
constexpr int kMaxChannels = 256;
constexpr int kMaxParameters = 1 << 16;
constexpr int kMaxPrograms = 1 << 16;

constexpr const char* kHostVendor = "Bexworth";
constexpr const char* kHostProduct = "flmhost";
// Texts of the plug-in's hostCanDo queries the host answers yes to.
constexpr const char* kHostCanDo[] = {"sizeWindow"};

// The instance being created: the entry may call back before the host has the
// record in hand to find itself by. One per thread, since several threads may
// load instances at once.
thread_local PluginHost* gLoading = nullptr;

VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt) {
    PluginHost* host = gLoading;
    if (effect != nullptr && effect->user != nullptr) {
        host = static_cast<PluginHost*>(effect->user);
    }
    if (host == nullptr) {
        return opcode == hostVersion ? kVstVersion : 0;
    }
    return host->answer(opcode, index, value, ptr, opt);
}

// Whether symbol lies in the module behind handle and not in one it pulled in
// or in the host program itself.
bool definedIn(void* handle, void* symbol) {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr(symbol, &info) == 0 || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 ||
        map == nullptr) {
        return false;
    }
    return info.dli_fbase != nullptr &&
           reinterpret_cast<std::uintptr_t>(info.dli_fbase) == map->l_addr;
}

std::string fileName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string PluginHost::defaultModulePath() {
    if (const char* env = std::getenv("FLM_PLUGIN_MODULE")) {
        if (*env != '\0') {
            return env;
        }
    }
    return FLM_PLUGIN_MODULE;
}

PluginHost::PluginHost(const std::string& modulePath)
    : path_(modulePath.empty() ? defaultModulePath() : modulePath) {
    // dlopen searches the library path for a bare name; a file given by the
    // user is meant as a file.
    const std::string openPath = path_.find('/') == std::string::npos ? "./" + path_ : path_;
    module_ = dlopen(openPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) {
        const char* why = dlerror();
        throw HostError("cannot load the plug-in module: " + std::string(why ? why : path_));
    }
    PluginEntryProc entry = nullptr;
    for (const char* name : {"VSTPluginMain", "main"}) {
        void* symbol = dlsym(module_, name);
        if (symbol != nullptr && definedIn(module_, symbol)) {
            entry = reinterpret_cast<PluginEntryProc>(symbol);
            break;
        }
    }
    if (entry == nullptr) {
        unload();
        throw HostError("'" + path_ + "' is not a plug-in module: it has no VSTPluginMain entry");
    }
    gLoading = this;
    try {
        effect_ = entry(hostCallback);
    } catch (...) {
        effect_ = nullptr;
    }
    gLoading = nullptr;
    if (effect_ == nullptr) {
        unload();
        throw HostError("the plug-in in '" + path_ + "' could not be created");
    }
    if (effect_->magic != kEffectMagic) {
        // Not a record we know how to close; leave it to the module.
        effect_ = nullptr;
        unload();
        throw HostError("the plug-in in '" + path_ +
                        "' returned a record without the magic number");
    }
    const AEffect& e = *effect_;
    if (e.numParams < 0 || e.numParams > kMaxParameters || e.numPrograms < 0 ||
        e.numPrograms > kMaxPrograms || e.numInputs < 0 || e.numInputs > kMaxChannels ||
        e.numOutputs < 0 || e.numOutputs > kMaxChannels || e.dispatcher == nullptr ||
        e.processReplacing == nullptr || e.setParameter == nullptr || e.getParameter == nullptr) {
        if (e.dispatcher == nullptr) {
            effect_ = nullptr;
        }
        dispatchClose();
        unload();
        throw HostError("the plug-in in '" + path_ + "' reports an unusable interface record");
    }
    effect_->user = this;
    parameterCount_ = e.numParams;
    programCount_ = e.numPrograms;
    inputCount_ = e.numInputs;
    outputCount_ = e.numOutputs;
    dispatch(effOpen);
}

PluginHost::~PluginHost() {
    if (editorOpen_) {
        closeEditor();
    }
    if (resumed_) {
        suspend();
    }
    dispatchClose();
    unload();
}

void PluginHost::dispatchClose() {
    if (effect_ != nullptr) {
        AEffect* effect = effect_;
        effect_ = nullptr;
        // The plug-in deletes itself and its record here.
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
}

void PluginHost::unload() {
    if (module_ != nullptr) {
        dlclose(module_);
        module_ = nullptr;
    }
}

bool PluginHost::isOurs() const {
    return effect_->uniqueID == fourCharId("FLMP");
}

VstIntPtr PluginHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string PluginHost::text(VstInt32 opcode, VstInt32 index, VstIntPtr value) {
    // Far larger than the interface's fields, which some plug-ins overrun.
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
    char buffer[256] = {};
    if (dispatch(effGetProgramNameIndexed, program, 0, buffer) == 0 && program == this->program()) {
        // Plug-ins without the indexed query still name their current program.
        std::memset(buffer, 0, sizeof buffer);
        dispatch(effGetProgramName, 0, 0, buffer);
    }
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

int PluginHost::program() {
    return static_cast<int>(dispatch(effGetProgram));
}

void PluginHost::setProgram(int program) {
    dispatch(effSetProgram, 0, program);
}

std::string PluginHost::effectName() {
    std::string name = text(effGetEffectName, 0);
    if (name.empty()) {
        name = text(effGetProductString, 0);
    }
    return name.empty() ? fileName(path_) : name;
}

void PluginHost::setSampleRate(float rate) {
    sampleRate_ = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void PluginHost::setBlockSize(int frames) {
    blockSize_ = frames;
    dispatch(effSetBlockSize, 0, frames);
}

void PluginHost::resume() {
    dispatch(effMainsChanged, 0, 1);
    resumed_ = true;
}

void PluginHost::suspend() {
    dispatch(effMainsChanged, 0, 0);
    resumed_ = false;
}

void PluginHost::process(float** inputs, float** outputs, int frames) {
    effect_->processReplacing(effect_, inputs, outputs, frames);
}

bool PluginHost::hasEditor() const {
    return (effect_->flags & effFlagsHasEditor) != 0;
}

bool PluginHost::editorSize(int& width, int& height) {
    ERect* rect = nullptr;
    if (!hasEditor() || dispatch(effEditGetRect, 0, 0, &rect) == 0 || rect == nullptr) {
        return false;
    }
    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return width > 0 && height > 0;
}

bool PluginHost::openEditor(void* parent) {
    if (!hasEditor()) {
        return false;
    }
    editorOpen_ = dispatch(effEditOpen, 0, 0, parent) != 0;
    return editorOpen_;
}

void PluginHost::idleEditor() {
    if (editorOpen_) {
        dispatch(effEditIdle);
    }
}

void PluginHost::closeEditor() {
    if (editorOpen_) {
        dispatch(effEditClose);
        editorOpen_ = false;
    }
}

VstIntPtr PluginHost::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr) {
    return dispatch(effVendorSpecific, index, value, ptr);
}

VstIntPtr PluginHost::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float) {
    switch (opcode) {
        case hostVersion:
            return kVstVersion;
        case hostGetSampleRate:
            return static_cast<VstIntPtr>(sampleRate_);
        case hostGetBlockSize:
            return blockSize_;
        case hostGetVendorString:
        case hostGetProductString:
            if (ptr == nullptr) {
                return 0;
            }
            // The plug-in's buffer holds 64 characters and the terminator.
            std::snprintf(static_cast<char*>(ptr), 65, "%s",
                          opcode == hostGetVendorString ? kHostVendor : kHostProduct);
            return 1;
        case hostCanDo:
            if (ptr != nullptr) {
                for (const char* text : kHostCanDo) {
                    if (std::strcmp(static_cast<const char*>(ptr), text) == 0) {
                        return 1;
                    }
                }
            }
            return 0;
        case hostSizeWindow:
            // index: width, value: height.
            return resizeHandler_ && value > 0 && value <= INT32_MAX && index > 0 &&
                           resizeHandler_(index, static_cast<int>(value))
                       ? 1
                       : 0;
        default:
            return 0;
    }
}

}  // namespace flmhost
