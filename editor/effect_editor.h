// The plug-in's window: a fixed bitmap panel with one control per knob,
// slider, switch, lamp, meter and button, kept in step with the parameters,
// plus the MORE panel for preset import and export.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "editor/editor_layout.h"
#include "engine/changed_indices.h"
#include "platform/gui/vstgui.h"

namespace flm {

class Effect;

class EffectEditor : public AEffGUIEditor, public VSTGUI::CControlListener {
  public:
    // Registers itself as the effect's editor; the effect deletes it.
    explicit EffectEditor(Effect* plugin);
    // Takes down a window the host left open, so that nothing of it leaks.
    ~EffectEditor() override;

    // Builds the whole window inside the host's window (offscreen for null);
    // true, also when the window is already open.
    bool open(void* window) override;
    // Takes the window down; nothing happens when it is not open.
    void close() override;
    // Refreshes meters and tuner display at most every 50 ms across all
    // editors of the process, then redraws what is dirty.
    void idle() override;
    // Moves every control of the index to the effect's value for it.
    void setParameter(VstInt32 index, float value) override;

    void valueChanged(VSTGUI::CDrawContext* context, VSTGUI::CControl* control) override;

    // The main view alone; morePanelOpen is the caller's to clear.
    void showMainView();
    // The main view with the MORE panel over it; sets morePanelOpen.
    void showMorePanel();

    // Redraws what is dirty and hands out the frame's pixels (0xAARRGGBB
    // rows). False while the window is closed.
    bool snapshot(int* width, int* height, int* stride, const std::uint32_t** pixels);

    // The control of a row of kMainLayout; null while never opened.
    VSTGUI::CControl* mainControl(int row) const { return controls[row]; }
    // The child of a row of kMorePanelLayout.
    VSTGUI::CControl* panelControl(int row) const { return panelControls[row]; }
    VSTGUI::CViewContainer* getMainView() const { return mainView; }
    VSTGUI::CViewContainer* getMorePanel() const { return morePanel; }
    bool isOpen() const { return frame != nullptr; }

    // A clock of elapsed milliseconds; the refresh schedule runs on it.
    using Clock = std::int32_t (*)();
    // Replaces the clock (tests); null restores the steady system clock.
    static void setClock(Clock clock);

    // True while the MORE panel is shown; the displays then stand still.
    bool morePanelOpen = false;

  private:
    Effect* owner;
    // Set once every control exists, cleared before any goes away: what the
    // parameter hook, which may run on another thread, looks at first.
    std::atomic<bool> controlsLive{false};
    // The thread that opened the window, the only one that touches its views.
    std::atomic<std::thread::id> windowThread{};
    // Parameters changed from other threads since the window thread last
    // looked, one bit per index; idle moves their controls.
    flm::ChangedIndices pendingParameters;
    // Sets every control of a parameter index from the effect's value.
    void showParameter(VstInt32 index);
    VSTGUI::CViewContainer* mainView = nullptr;
    VSTGUI::CControl* controls[kMainControlCount] = {};
    VSTGUI::CViewContainer* morePanel = nullptr;
    VSTGUI::CControl* panelControls[kMorePanelChildCount] = {};

    void showViews(bool withPanel);
    void buildMorePanel(VSTGUI::CFrame* newFrame);
    void buildMainView(VSTGUI::CFrame* newFrame, VSTGUI::CBitmap* background);
    void refreshDisplays();
    void importPreset();
    void exportPreset();
    void leaveMorePanel();
    // Switches the tuner; switched off, the display shows "OFF" and dark LEDs.
    void toggleTuner();
    VSTGUI::CTextLabel* tunerLabel() const;

    // Time of the last refresh of any editor of the process.
    static std::int32_t lastRefreshTicks;
};

}  // namespace flm
