// Loads the plug-in module, creates one instance with our host callback, and
// reaches it only through its interface record, as a plug-in host does.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/vst/aeffect.h"

class AudioEffect;

namespace flmhost {

// A failure with one line of text for the user.
class HostError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PluginHost {
  public:
    // Loads the module at path (or the built one when path is empty) and
    // creates an instance; throws HostError when either fails.
    explicit PluginHost(const std::string& modulePath = std::string());
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    int parameterCount() const { return effect_->numParams; }
    int programCount() const { return effect_->numPrograms; }

    std::string parameterName(int index);
    std::string parameterLabel(int index);
    std::string parameterDisplay(int index);
    float parameter(int index);
    void setParameter(int index, float value);

    std::string programName(int program);
    int program();
    void setProgram(int program);

    void setSampleRate(float rate);
    void resume();
    void process(float** inputs, float** outputs, int frames);

    // The instance's interface record, for callers that drive it directly.
    AEffect* record() { return effect_; }

    // The module the host loads when given no path.
    static std::string defaultModulePath();

  private:
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    std::string text(VstInt32 opcode, VstInt32 index, VstIntPtr value = 0);

    void* module_ = nullptr;
    AudioEffect* instance_ = nullptr;
    AEffect* effect_ = nullptr;
};

}  // namespace flmhost
