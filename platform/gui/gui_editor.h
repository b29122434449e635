// The editor base of a plug-in window built on the toolkit.
#pragma once

#include "platform/gui/frame.h"
#include "platform/vst/audio_effect.h"

// Registers itself as its effect's editor. A derived editor builds the frame
// in open (after calling this base's open) and takes it down in close.
class AEffGUIEditor : public AEffEditor, public VSTGUI::VSTGUIEditorInterface {
  public:
    explicit AEffGUIEditor(AudioEffect* owner);
    ~AEffGUIEditor() override;

    // Answers the editor rectangle.
    bool getRect(ERect** rect) override;
    // Records the system window.
    bool open(void* window) override;
    void close() override;
    // Has the frame handle its window's events and redraw what is dirty;
    // does nothing while the toolkit's own idle step runs.
    void idle() override;

    // One knob mode for the whole toolkit (kLinearMode is 2); true.
    static bool setKnobMode(VSTGUI::int32 mode);
    static VSTGUI::int32 getKnobModeSetting();
    VSTGUI::int32 getKnobMode() const override { return getKnobModeSetting(); }

    // Runs the editor's idle once, with its frame redraw held back, then the
    // repaint of what was invalidated.
    void doIdleStuff() override;
    // Gesture begin and end of a control, told to the effect with the tag.
    void beginEdit(VSTGUI::int32 index) override;
    void endEdit(VSTGUI::int32 index) override;
    VSTGUI::CFrame* getFrame() const override { return frame; }

  protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
    VSTGUI::CFrame* frame = nullptr;
    ERect rect;
    bool inIdleStuff = false;
};
