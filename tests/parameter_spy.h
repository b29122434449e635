// A stand-in editor that records every parameter change reaching an Effect:
// the Effect's setParameter hands each one to its editor.
#pragma once

#include <vector>

#include "platform/vst/audio_effect.h"

namespace flmtest {

class ParameterSpy : public AEffEditor {
  public:
    explicit ParameterSpy(AudioEffect* effect) : AEffEditor(effect) {}
    void setParameter(VstInt32 index, float value) override { calls.push_back({index, value}); }
    struct Call {
        VstInt32 index;
        float value;
    };
    std::vector<Call> calls;
};

// Puts a spy in place of whatever editor the effect made for itself; the
// effect owns the spy.
inline ParameterSpy* replaceEditorWithSpy(AudioEffect* effect) {
    AEffEditor* own = effect->getEditor();
    effect->setEditor(nullptr);
    delete own;
    return new ParameterSpy(effect);
}

}  // namespace flmtest
