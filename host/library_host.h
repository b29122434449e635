// The host library's way into the plug-in module: loads the module, opens it
// through its routine descriptors to get the plug-in group, makes one
// instance of a type, and reads the module's resources. Rendering and the
// host controls go through the instance's process.
#pragma once

#include <memory>
#include <string>

#include "platform/pluginlib/effect_group.h"
#include "platform/pluginlib/effect_process.h"
#include "platform/pluginlib/module_entry.h"

namespace flmhost {

class LibraryHost {
  public:
    // Loads the module at path (the built one when empty) and opens it;
    // throws HostError when either fails.
    explicit LibraryHost(const std::string& modulePath = std::string());
    ~LibraryHost();
    LibraryHost(const LibraryHost&) = delete;
    LibraryHost& operator=(const LibraryHost&) = delete;

    const CEffectGroup& group() const { return *group_; }
    // The group's type with this identifier; throws HostError when it has none.
    const CEffectTypeRTAS& type(OSType typeId) const;
    // Makes the one instance of a type at the host's rate; throws HostError
    // when the module cannot make it.
    CEffectProcessRTAS& instantiate(const CEffectTypeRTAS& type, double sampleRate);

    // A resource of the module by type and name; throws HostError when it has
    // none.
    std::string resource(const char* type, const char* name) const;

  private:
    void* module_ = nullptr;
    PICloseRoutine close_ = nullptr;
    PIFindResourceEntry findResource_ = nullptr;
    CEffectGroup* group_ = nullptr;
    std::unique_ptr<CEffectProcessRTAS> process_;
};

}  // namespace flmhost
