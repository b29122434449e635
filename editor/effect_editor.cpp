#include "editor/effect_editor.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "editor/own_controls.h"
#include "editor/preset_file_dialog.h"
#include "editor/tuner_display.h"
#include "plugin/effect.h"
#include "plugin/preset_document.h"

namespace flm {

using VSTGUI::CBitmap;
using VSTGUI::CControl;
using VSTGUI::CFrame;
using VSTGUI::CPoint;
using VSTGUI::CRect;
using VSTGUI::CTextLabel;
using VSTGUI::CViewContainer;

namespace {

constexpr std::int32_t kRefreshIntervalTicks = 50;
constexpr float kDefaultControlValue = 1.0f;
constexpr const char* kVersionText = "1.2";
constexpr const char* kPresetFolder = "~/Desktop/";

// The default clock counts milliseconds from the moment the library loaded.
const std::chrono::steady_clock::time_point kLoadTime = std::chrono::steady_clock::now();

std::int32_t steadyMilliseconds() {
    const auto elapsed = std::chrono::steady_clock::now() - kLoadTime;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // Wraps after 24 days, which the signed difference of the schedule allows.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

EffectEditor::Clock gClock = steadyMilliseconds;

// Signed 32-bit difference, well defined across the clock's wrap.
std::int32_t ticksSince(std::int32_t now, std::int32_t then) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                     static_cast<std::uint32_t>(then));
}

CRect rectOf(const LayoutRect& r) {
    return CRect(r.left, r.top, r.right, r.bottom);
}

}  // namespace

std::int32_t EffectEditor::lastRefreshTicks = 0;

void EffectEditor::setClock(Clock clock) {
    gClock = clock != nullptr ? clock : steadyMilliseconds;
}

EffectEditor::EffectEditor(Effect* plugin) : AEffGUIEditor(plugin), owner(plugin) {
    // The window takes the background's size; its pixels are decoded only
    // when the window opens, so an instance that never shows it (a render,
    // a host scanning plug-ins) does not pay for them.
    VSTGUI::CCoord width = 0;
    VSTGUI::CCoord height = 0;
    CBitmap::getResourceSize(kPictureBackground, width, height);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<std::int16_t>(height);
    rect.right = static_cast<std::int16_t>(width);
    setKnobMode(VSTGUI::kLinearMode);
}

EffectEditor::~EffectEditor() {
    close();
}

bool EffectEditor::open(void* window) {
    if (frame != nullptr) {
        return true;
    }
    AEffGUIEditor::open(window);
    // The controls are built with the values as they stand now; what changes
    // from here on is marked again.
    pendingParameters.clear();
    windowThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    CBitmap* background = new CBitmap(kPictureBackground);
    CRect frameSize(0, 0, background->getWidth(), background->getHeight());
    CFrame* newFrame = new CFrame(frameSize, window, this);
    buildMorePanel(newFrame);
    buildMainView(newFrame, background);
    frame = newFrame;
    controlsLive.store(true, std::memory_order_release);
    background->forget();
    morePanelOpen = false;
    showMainView();
    return true;
}

void EffectEditor::buildMorePanel(CFrame* newFrame) {
    CBitmap* picture = new CBitmap(kPictureMorePanel);
    CRect panelSize(kMorePanelLeft, kMorePanelTop, kMorePanelLeft + picture->getWidth(),
                    kMorePanelTop + picture->getHeight());
    morePanel = new CViewContainer(panelSize, newFrame, picture);
    for (int row = 0; row < kMorePanelChildCount; ++row) {
        const ControlLayout& l = kMorePanelLayout[row];
        CControl* child = nullptr;
        if (l.kind == ControlKind::KickButton) {
            child = new CMyKickButton(rectOf(l.rect), this, l.tag, l.subImageHeight, nullptr,
                                      CPoint(0, 0));
        } else {
            auto* label = new CTextLabel(rectOf(l.rect), kVersionText, nullptr, 0);
            label->setFont(VSTGUI::kNormalFontVeryBig);
            label->setFontColor(VSTGUI::CColor{143, 0, 0, 255});
            label->setTransparency(true);
            child = label;
        }
        panelControls[row] = child;
        morePanel->addView(child);
    }
    picture->forget();
}

void EffectEditor::buildMainView(CFrame* newFrame, CBitmap* background) {
    CBitmap* shared[kSharedPictureCount];
    for (int k = 0; k < kSharedPictureCount; ++k) {
        shared[k] = new CBitmap(kFirstSharedPicture + k);
    }
    const auto picture = [&shared](int number) -> CBitmap* {
        if (number < kFirstSharedPicture || number > kLastSharedPicture) {
            return nullptr;
        }
        return shared[number - kFirstSharedPicture];
    };
    mainView = new CViewContainer(CRect(0, 0, background->getWidth(), background->getHeight()),
                                  newFrame, background);
    const CPoint origin(0, 0);
    for (int row = 0; row < kMainControlCount; ++row) {
        const ControlLayout& l = kMainLayout[row];
        const CRect size = rectOf(l.rect);
        CControl* control = nullptr;
        switch (l.kind) {
            case ControlKind::Knob:
                control = new VSTGUI::CAnimKnob(size, this, l.tag, l.subImages, l.subImageHeight,
                                                picture(l.picture), origin);
                break;
            case ControlKind::Switch:
                control = new CMyVerticalSwitch(size, this, l.tag, l.subImages, l.subImageHeight,
                                                l.subImages, picture(l.picture), origin);
                break;
            case ControlKind::Lamp:
                control = new CMyOnOffButton(size, this, l.tag, picture(l.picture), 0);
                break;
            case ControlKind::Slider:
                control = new VSTGUI::CVerticalSlider(size, this, l.tag, l.handleMin, l.handleMax,
                                                      picture(l.picture), nullptr, origin,
                                                      VSTGUI::kBottom);
                break;
            case ControlKind::Meter:
            case ControlKind::Led:
                control = new VSTGUI::CMovieBitmap(size, this, l.tag, l.subImages, l.subImageHeight,
                                                   picture(l.picture), origin);
                break;
            case ControlKind::Label: {
                auto* label = new CTextLabel(size, "--", nullptr, 0);
                label->setFontColor(VSTGUI::CColor{255, 0, 0, 255});
                label->setTransparency(true);
                label->setText(owner->tunerOn ? "--" : "OFF");
                control = label;
                break;
            }
            case ControlKind::KickButton:
                control = new CMyKickButton(size, this, l.tag, l.subImageHeight, nullptr, origin);
                break;
        }
        if (isParameterTag(l.tag) || l.kind == ControlKind::Meter) {
            control->setValue(owner->getParameter(l.tag));
            control->setDefaultValue(kDefaultControlValue);
            if (l.kind == ControlKind::Slider) {
                control->setTransparency(true);
            }
        } else if (l.kind == ControlKind::Led) {
            control->setValue(0.0f);
            control->setDefaultValue(kDefaultControlValue);
        }
        controls[row] = control;
        mainView->addView(control);
    }
    for (CBitmap* p : shared) {
        p->forget();
    }
}

void EffectEditor::close() {
    if (frame == nullptr) {
        return;
    }
    controlsLive.store(false, std::memory_order_release);
    CFrame* closing = frame;
    frame = nullptr;
    // The frame must no longer hold the containers when they are released,
    // and it goes last.
    closing->removeAll(false);
    morePanel->forget();
    mainView->forget();
    delete closing;
    // The views are gone with their containers; nothing may reach them now.
    morePanel = nullptr;
    mainView = nullptr;
    std::memset(controls, 0, sizeof controls);
    std::memset(panelControls, 0, sizeof panelControls);
    AEffGUIEditor::close();
}

void EffectEditor::showViews(bool withPanel) {
    if (frame == nullptr) {
        return;
    }
    // The frame borrows the editor's references; emptying it releases none.
    frame->removeAll(false);
    frame->addView(mainView);
    if (withPanel) {
        frame->addView(morePanel);
    }
    frame->setDirty(true);
}

void EffectEditor::showMainView() {
    showViews(false);
}

void EffectEditor::showMorePanel() {
    showViews(true);
    if (frame != nullptr) {
        morePanelOpen = true;
    }
}

CTextLabel* EffectEditor::tunerLabel() const {
    return static_cast<CTextLabel*>(controls[kRowTunerLabel]);
}

void EffectEditor::toggleTuner() {
    // Only this button writes the flag; the audio thread reads it.
    const bool on = !owner->tunerOn;
    owner->tunerOn = on;
    if (!on) {
        if (tunerLabel() != nullptr) {
            tunerLabel()->setText("OFF");
        }
        for (int row : {kRowFlatLed, kRowSharpLed}) {
            if (controls[row] != nullptr) {
                controls[row]->setValue(0.0f);
            }
        }
    }
}

void EffectEditor::valueChanged(VSTGUI::CDrawContext*, CControl* control) {
    const VSTGUI::int32 tag = control->getTag();
    switch (tag) {
        case kTagTuner:
            toggleTuner();
            break;
        case kTagMore:
            showMorePanel();
            return;
        case kTagImport:
            importPreset();
            return;
        case kTagExport:
            exportPreset();
            return;
        case kTagClose:
            leaveMorePanel();
            return;
        default:
            owner->setParameterAutomated(static_cast<VstInt32>(tag), control->getValue());
            break;
    }
    control->setDirty(true);
    if (frame != nullptr) {
        frame->setDirty(true);
    }
}

void EffectEditor::leaveMorePanel() {
    morePanelOpen = false;
    showMainView();
}

void EffectEditor::importPreset() {
    char path[kPresetPathCapacity] = {};
    if (selectPresetFile(owner, 1, "Import Preset", kPresetFolder, path) != 0) {
        loadPresetFromFile(path, owner);
    }
    leaveMorePanel();
}

void EffectEditor::exportPreset() {
    char path[kPresetPathCapacity] = {};
    if (selectPresetFile(owner, 0, "Export Preset", kPresetFolder, path) != 0 &&
        forcePresetExtension(path, sizeof path)) {
        savePresetToFile(path, owner);
    }
    leaveMorePanel();
}

void EffectEditor::setParameter(VstInt32 index, float) {
    if (!isParameterTag(index)) {
        return;
    }
    // Hosts send automation from their audio or automation threads while the
    // window thread may be closing the window: only the window thread touches
    // the controls; any other leaves a mark for the next idle.
    if (controlsLive.load(std::memory_order_acquire) &&
        windowThread.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        showParameter(index);
    } else {
        pendingParameters.mark(index);
    }
}

void EffectEditor::showParameter(VstInt32 index) {
    // Table order puts the toggle of an on/off pair before its lamp.
    for (int row = 0; row < kMainControlCount; ++row) {
        if (kMainLayout[row].tag == index && controls[row] != nullptr) {
            controls[row]->setValue(owner->getParameter(index));
        }
    }
}

void EffectEditor::idle() {
    if (frame == nullptr) {
        return;
    }
    pendingParameters.takeEach([this](int index) { showParameter(index); });
    if (!morePanelOpen) {
        const std::int32_t now = gClock();
        if (ticksSince(now, lastRefreshTicks) >= kRefreshIntervalTicks) {
            lastRefreshTicks = now;
            refreshDisplays();
        }
    }
    AEffGUIEditor::idle();
}

void EffectEditor::refreshDisplays() {
    CControl* flat = controls[kRowFlatLed];
    CControl* sharp = controls[kRowSharpLed];
    CTextLabel* label = tunerLabel();
    if (owner->tunerOn) {
        std::int32_t index = 0;
        double deviation = 0.0;
        char name[256] = {};
        owner->tuner.getDisplay(&index, &deviation, name);
        char text[256];
        tunerLabelText(index, name, text, sizeof text);
        const TunerLeds leds =
            std::strcmp(name, "--") == 0 ? TunerLeds{0.0f, 0.0f} : tunerLedsFor(deviation);
        if (flat != nullptr) {
            flat->setValue(leds.flat);
        }
        if (sharp != nullptr) {
            sharp->setValue(leds.sharp);
        }
        for (CControl* c : {static_cast<CControl*>(label), flat, sharp}) {
            if (c != nullptr) {
                c->setDirty(true);
            }
        }
        if (label != nullptr) {
            label->setText(text);
        }
    }
    // The meters stand in the table in the order of their types, 1 to 6.
    for (int row = 0; row < kMainControlCount; ++row) {
        const int tag = kMainLayout[row].tag;
        if (kMainLayout[row].kind == ControlKind::Meter && controls[row] != nullptr) {
            controls[row]->setValue(
                static_cast<float>(owner->getMeterValue(tag - kTagFirstMeter + 1)));
            controls[row]->setDirty(true);
        }
    }
}

bool EffectEditor::snapshot(int* width, int* height, int* stride, const std::uint32_t** pixels) {
    if (frame == nullptr) {
        return false;
    }
    frame->idle();
    const VSTGUI::PixelBuffer& buffer = frame->getBuffer();
    *width = buffer.width;
    *height = buffer.height;
    *stride = buffer.width * static_cast<int>(sizeof(std::uint32_t));
    *pixels = buffer.pixels.data();
    return true;
}

}  // namespace flm
