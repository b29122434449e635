// Loads a plug-in module of the VST 2.4 interface for Linux (ours by default),
// creates one instance with our host callback through the module's entry, and
// reaches it only through its interface record, as a plug-in host does.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/vst/aeffect.h"

namespace flmhost {

// A failure with one line of text for the user.
class HostError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PluginHost {
  public:
    // Loads the module at path (or the built one when path is empty), creates
    // an instance and opens it (effOpen); throws HostError when any step fails.
    explicit PluginHost(const std::string& modulePath = std::string());
    // Closes the window if open, suspends if resumed, then closes the
    // instance (effClose, after which the plug-in is gone) and the module.
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    int parameterCount() const { return parameterCount_; }
    int programCount() const { return programCount_; }
    int inputCount() const { return inputCount_; }
    int outputCount() const { return outputCount_; }
    // True for the plug-in this project builds (its unique id), whatever
    // module it came from.
    bool isOurs() const;
    const std::string& modulePath() const { return path_; }

    std::string parameterName(int index);
    std::string parameterLabel(int index);
    std::string parameterDisplay(int index);
    float parameter(int index);
    void setParameter(int index, float value);

    std::string programName(int program);
    int program();
    void setProgram(int program);
    // The plug-in's effect name, or the module's file name when it gives none.
    std::string effectName();

    // Rate and block size are kept for the plug-in's queries and told to it.
    void setSampleRate(float rate);
    void setBlockSize(int frames);
    float sampleRate() const { return sampleRate_; }
    int blockSize() const { return blockSize_; }
    void resume();
    void suspend();
    // inputs and outputs hold inputCount() and outputCount() buffers of at
    // least frames samples; frames is at most the block size.
    void process(float** inputs, float** outputs, int frames);

    // The window: false when the plug-in has none.
    bool hasEditor() const;
    // The window's size from effEditGetRect; false when it reports none.
    bool editorSize(int& width, int& height);
    // Opens the window inside parent (an X11 Window id), or offscreen for a
    // null parent where the plug-in offers that.
    bool openEditor(void* parent);
    void idleEditor();
    void closeEditor();
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr);

    // Called when the plug-in asks for another window size; true if done.
    void setResizeHandler(std::function<bool(int, int)> handler) {
        resizeHandler_ = std::move(handler);
    }

    // The instance's interface record, for callers that drive it directly.
    AEffect* record() { return effect_; }

    // The module the host loads when given no path.
    static std::string defaultModulePath();

    // The host side of the interface: what the plug-in asks of us.
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

  private:
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f);
    std::string text(VstInt32 opcode, VstInt32 index, VstIntPtr value = 0);
    void dispatchClose();
    void unload();

    std::string path_;
    void* module_ = nullptr;
    AEffect* effect_ = nullptr;
    int parameterCount_ = 0;
    int programCount_ = 0;
    int inputCount_ = 0;
    int outputCount_ = 0;
    float sampleRate_ = 44100.0f;
    int blockSize_ = 512;
    bool resumed_ = false;
    bool editorOpen_ = false;
    std::function<bool(int, int)> resizeHandler_;
};

}  // namespace flmhost
