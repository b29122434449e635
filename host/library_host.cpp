#include "host/library_host.h"

#include <dlfcn.h>

#include "host/plugin_host.h"

namespace flmhost {

namespace {

template <typename Entry>
Entry entryOf(void* module, const char* name) {
    return reinterpret_cast<Entry>(dlsym(module, name));
}

}  // namespace

LibraryHost::LibraryHost(const std::string& modulePath) {
    const std::string path = modulePath.empty() ? PluginHost::defaultModulePath() : modulePath;
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) {
        const char* why = dlerror();
        throw HostError("cannot load the plug-in module: " + std::string(why ? why : path));
    }
    const auto describe = entryOf<PIGetRoutineDescriptorEntry>(module_, "_PI_GetRoutineDescriptor");
    const PIRoutineDescriptor* open = describe ? describe(kPIRoutineOpen) : nullptr;
    const PIRoutineDescriptor* close = describe ? describe(kPIRoutineClose) : nullptr;
    if (open == nullptr || open->open == nullptr || close == nullptr || close->close == nullptr) {
        dlclose(module_);
        throw HostError("the plug-in module '" + path + "' has no host library entry points");
    }
    close_ = close->close;
    findResource_ = entryOf<PIFindResourceEntry>(module_, "PI_FindResource");
    const std::int32_t result = open->open(&group_);
    if (result != kPINoError || group_ == nullptr) {
        dlclose(module_);
        throw HostError("the plug-in module could not be opened (error " + std::to_string(result) +
                        ")");
    }
}

LibraryHost::~LibraryHost() {
    process_.reset();
    close_(group_);
    dlclose(module_);
}

const CEffectTypeRTAS& LibraryHost::type(OSType typeId) const {
    const CEffectTypeRTAS* t = group_->findType(typeId);
    if (t == nullptr) {
        throw HostError("the plug-in has no effect type '" + fourCharText(typeId) + "'");
    }
    return *t;
}

CEffectProcessRTAS& LibraryHost::instantiate(const CEffectTypeRTAS& type, double sampleRate) {
    process_.reset();
    process_.reset(group_->createProcess(&type, sampleRate));
    if (process_ == nullptr) {
        throw HostError("the plug-in could not be created");
    }
    return *process_;
}

std::string LibraryHost::resource(const char* type, const char* name) const {
    const void* data = nullptr;
    std::size_t size = 0;
    if (findResource_ == nullptr || findResource_(type, name, 0, &data, &size) != kPINoError ||
        data == nullptr) {
        throw HostError(std::string("the plug-in module has no ") + type + " resource " + name);
    }
    return std::string(static_cast<const char*>(data), size);
}

}  // namespace flmhost
