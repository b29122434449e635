#include "platform/gui/gui_editor.h"

#include <atomic>

namespace {

// One knob mode for the whole toolkit, whichever editor set it.
std::atomic<VSTGUI::int32> knobMode{VSTGUI::kCircularMode};

}  // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* owner) : AEffEditor(owner), effect(owner), rect() {}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** out) {
    if (out == nullptr) {
        return false;
    }
    *out = &rect;
    return true;
}

bool AEffGUIEditor::open(void* window) {
    AEffEditor::open(window);
    systemWindow = window;
    return true;
}

void AEffGUIEditor::close() {
    AEffEditor::close();
    systemWindow = nullptr;
}

void AEffGUIEditor::idle() {
    if (inIdleStuff || frame == nullptr) {
        return;
    }
    frame->idle();
}

bool AEffGUIEditor::setKnobMode(VSTGUI::int32 mode) {
    knobMode.store(mode);
    return true;
}

VSTGUI::int32 AEffGUIEditor::getKnobModeSetting() {
    return knobMode.load();
}

void AEffGUIEditor::doIdleStuff() {
    if (inIdleStuff) {
        return;
    }
    inIdleStuff = true;
    idle();
    inIdleStuff = false;
    if (frame != nullptr) {
        frame->updatePending();
    }
}

void AEffGUIEditor::beginEdit(VSTGUI::int32 index) {
    if (auto* fx = dynamic_cast<AudioEffectX*>(effect)) {
        fx->beginEdit(index);
    }
}

void AEffGUIEditor::endEdit(VSTGUI::int32 index) {
    if (auto* fx = dynamic_cast<AudioEffectX*>(effect)) {
        fx->endEdit(index);
    }
}
