#include "editor/effect_editor.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "editor/own_controls.h"
#include "editor/preset_file_dialog.h"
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

std::int32_t steadyMilliseconds() {
    static const auto start = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}
// Starts the steady clock at load time, so that it counts from there.
const std::int32_t kClockStartedAtLoad = steadyMilliseconds();

EffectEditor::Clock gClock = steadyMilliseconds;

// Signed 32-bit difference, well defined across the clock's wrap.
std::int32_t ticksSince(std::int32_t now, std::int32_t then) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) -
                                     static_cast<std::uint32_t>(then));
}

CRect rectOf(const LayoutRect& r) {
    return CRect(r.left, r.top, r.right, r.bottom);
}

// Short names of the five notes the tuner names with a sharp and a flat.
const char* shortSharpName(int noteIndex) {
    switch (noteIndex % 12) {
        case 2:
            return "C#";
        case 4:
            return "D#";
        case 7:
            return "F#";
        case 9:
            return "G#";
        case 11:
            return "A#";
        default:
            return nullptr;
    }
}

}  // namespace

std::int32_t EffectEditor::lastRefreshTicks = 0;

void EffectEditor::setClock(Clock clock) {
    static_cast<void>(kClockStartedAtLoad);
    gClock = clock != nullptr ? clock : steadyMilliseconds;
}

EffectEditor::EffectEditor(Effect* effect) : AEffGUIEditor(effect), owner(effect) {
    CBitmap* background = new CBitmap(kPictureBackground);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<std::int16_t>(background->getHeight());
    rect.right = static_cast<std::int16_t>(background->getWidth());
    background->forget();
    setKnobMode(2);
}

EffectEditor::~EffectEditor() {
    close();
}

bool EffectEditor::open(void* window) {
    if (frame != nullptr) {
        return true;
    }
    AEffGUIEditor::open(window);
    CBitmap* background = new CBitmap(kPictureBackground);
    CRect frameSize(0, 0, background->getWidth(), background->getHeight());
    CFrame* newFrame = new CFrame(frameSize, window, this);
    buildMorePanel(newFrame);
    buildMainView(newFrame, background);
    frame = newFrame;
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
    frame->removeAll(false);
    morePanel->forget();
    mainView->forget();
    delete frame;
    frame = nullptr;
    // The views are gone with their containers; nothing may reach them now.
    morePanel = nullptr;
    mainView = nullptr;
    std::memset(controls, 0, sizeof controls);
    std::memset(panelControls, 0, sizeof panelControls);
    AEffGUIEditor::close();
}

void EffectEditor::showMainView() {
    if (frame == nullptr) {
        return;
    }
    frame->removeAll(false);
    frame->addView(mainView);
    frame->setDirty(true);
}

void EffectEditor::showMorePanel() {
    if (frame == nullptr) {
        return;
    }
    frame->removeAll(false);
    frame->addView(mainView);
    frame->addView(morePanel);
    frame->setDirty(true);
    morePanelOpen = true;
}

CTextLabel* EffectEditor::tunerLabel() const {
    return static_cast<CTextLabel*>(controls[kRowTunerLabel]);
}

void EffectEditor::valueChanged(VSTGUI::CDrawContext*, CControl* control) {
    const VSTGUI::int32 tag = control->getTag();
    switch (tag) {
        case kTagTuner:
            owner->tunerOn = !owner->tunerOn;
            if (!owner->tunerOn) {
                if (tunerLabel() != nullptr) {
                    tunerLabel()->setText("OFF");
                }
                for (int row : {kRowFlatLed, kRowSharpLed}) {
                    if (controls[row] != nullptr) {
                        controls[row]->setValue(0.0f);
                    }
                }
            }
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
    if (frame == nullptr || !isParameterTag(index)) {
        return;
    }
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
        float flatValue = 0.0f;
        float sharpValue = 0.0f;
        if (std::strcmp(name, "--") != 0) {
            const char* shortName = index >= 0 ? shortSharpName(index) : nullptr;
            if (shortName != nullptr) {
                std::snprintf(name, sizeof name, "%s", shortName);
            }
            flatValue = deviation <= 0.55 ? 1.0f : 0.0f;
            sharpValue = deviation >= 0.45 ? 1.0f : 0.0f;
        }
        for (auto [led, v] : {std::pair<CControl*, float>{flat, flatValue}, {sharp, sharpValue}}) {
            if (led != nullptr) {
                led->setValue(v);
            }
        }
        if (label != nullptr) {
            label->setText(name);
            label->setDirty(true);
        }
        if (flat != nullptr) {
            flat->setDirty(true);
        }
        if (sharp != nullptr) {
            sharp->setDirty(true);
        }
    }
    for (int type = 1; type <= 6; ++type) {
        for (int row = 0; row < kMainControlCount; ++row) {
            if (kMainLayout[row].tag == kTagFirstMeter + type - 1 && controls[row] != nullptr) {
                controls[row]->setValue(static_cast<float>(owner->getMeterValue(type)));
                controls[row]->setDirty(true);
            }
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
