// One plug-in instance as the host library sees it: its host controls, the
// master bypass flag, the saved control state, the render call, the sample
// rate, and the view that hosts the plug-in's editor.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/pluginlib/plugin_control.h"

class AEffEditor;
class CEffectTypeRTAS;

// The host's side of a control's life: a plug-in that moves a control tells
// the host, which answers by setting the control (setControlValue).
class CPluginHostConnection {
  public:
    virtual ~CPluginHostConnection() = default;
    virtual void controlTouched(std::int32_t control) = 0;
    virtual void controlReleased(std::int32_t control) = 0;
    virtual void controlChangeRequested(std::int32_t control, std::int32_t value) = 0;
};

// The rectangle of the editor's view, in pixels.
struct PlugInViewRect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
};

class CEffectProcessRTAS {
  public:
    CEffectProcessRTAS();
    virtual ~CEffectProcessRTAS();
    CEffectProcessRTAS(const CEffectProcessRTAS&) = delete;
    CEffectProcessRTAS& operator=(const CEffectProcessRTAS&) = delete;

    // --- Host side ---

    // Whether the instance can run at all; the group drops one that cannot.
    virtual bool isUsable() const { return true; }
    // Once, after construction: the host's rate, then the controls. What the
    // instance needs of its type is kept, so it may outlive the group.
    void initialize(const CEffectTypeRTAS* type, double sampleRate);
    // The identifier of the instance's type (0 without one).
    OSType getTypeId() const { return typeId_; }
    // Channels per side, from the type's stem format (1 or 2; 0 without a type).
    int getChannelCount() const { return channels_; }

    // One audio block of the instance's channel count. Never throws.
    void render(float** inputs, float** outputs, std::int32_t sampleFrames);
    // The host's rate; the instance hears of a change. Called between blocks,
    // never while render runs.
    void setSampleRate(double sampleRate);
    double getSampleRate() const { return sampleRate_; }

    std::int32_t getNumControls() const { return static_cast<std::int32_t>(controls_.size()); }
    // Control 1..getNumControls(); null for any other number.
    CPluginControl* getControl(std::int32_t control) const;
    // The host sets a control (automation, a surface, a restored document):
    // the value is stored and the instance hears of it.
    void setControlValue(std::int32_t control, std::int32_t value);
    bool isControlTouched(std::int32_t control) const;
    std::int32_t getMasterBypassControl() const { return masterBypassControl_; }
    bool isMasterBypassed() const { return masterBypassed_.load(std::memory_order_relaxed) != 0; }

    // Null: no host connection, so the plug-in's own moves take effect at once.
    void setHostConnection(CPluginHostConnection* host) { host_ = host; }

    // Every control's value but the master bypass, as a saved-state chunk.
    std::vector<std::uint8_t> saveControlState() const;
    // Sets each control that has an entry; the others keep their values. A
    // chunk to be ignored, or an unsound one, changes nothing (false).
    bool loadControlState(const std::uint8_t* data, std::size_t size);

    // The editor's view: the rectangle, and opening, idling and closing the
    // editor in a child of the host's window. openView is false when the
    // instance has no editor or the editor cannot open.
    PlugInViewRect getViewSize();
    bool openView(void* parentWindow);
    void idleView();
    void closeView();
    bool isViewOpen() const { return viewOpen_; }

    // --- Plug-in side ---

    // Takes ownership; answers the control's 1-based number.
    std::int32_t addControl(CPluginControl* control);
    void declareMasterBypassControl(std::int32_t control);
    void touchControl(std::int32_t control);
    void releaseControl(std::int32_t control);
    // The plug-in moves a control: through the host when connected.
    void requestControlValue(std::int32_t control, std::int32_t value);

  protected:
    virtual void CreateParameterControls() = 0;
    virtual void ForwardControlToParameter(std::int32_t control) = 0;
    virtual void RenderAudio(float** inputs, float** outputs, std::int32_t sampleFrames) = 0;
    // The four coordinates of the editor's view.
    virtual void getViewRect(std::int16_t* left, std::int16_t* top, std::int16_t* right,
                             std::int16_t* bottom) = 0;
    // The editor to show in the view; null when there is none.
    virtual AEffEditor* getViewEditor() { return nullptr; }
    virtual void sampleRateChanged(double) {}

  private:
    void setTouched(std::int32_t control, bool touched);

    std::vector<std::unique_ptr<CPluginControl>> controls_;
    std::vector<std::uint8_t> touched_;
    OSType typeId_ = 0;
    int channels_ = 0;
    bool initialized_ = false;
    double sampleRate_ = 44100.0;
    std::int32_t masterBypassControl_ = 0;
    // Written by the control path, read once per block.
    std::atomic<unsigned char> masterBypassed_{0};
    CPluginHostConnection* host_ = nullptr;
    PlugInViewRect viewRect_;
    bool viewOpen_ = false;
};
