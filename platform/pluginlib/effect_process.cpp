#include "platform/pluginlib/effect_process.h"

#include <cmath>

#include "platform/pluginlib/control_state.h"
#include "platform/pluginlib/effect_group.h"
#include "platform/vst/audio_effect.h"

CEffectProcessRTAS::CEffectProcessRTAS() = default;

CEffectProcessRTAS::~CEffectProcessRTAS() {
    closeView();
}

void CEffectProcessRTAS::initialize(const CEffectTypeRTAS* type, double sampleRate) {
    if (initialized_) {
        return;
    }
    initialized_ = true;
    if (type != nullptr) {
        typeId_ = type->getTypeId();
        channels_ = type->getOutputChannels();
    }
    setSampleRate(sampleRate);
    CreateParameterControls();
}

void CEffectProcessRTAS::render(float** inputs, float** outputs, std::int32_t sampleFrames) {
    if (inputs == nullptr || outputs == nullptr || sampleFrames <= 0) {
        return;
    }
    try {
        RenderAudio(inputs, outputs, sampleFrames);
    } catch (...) {
        // Nothing may escape into the host's audio thread.
    }
}

void CEffectProcessRTAS::setSampleRate(double sampleRate) {
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate) || sampleRate == sampleRate_) {
        return;
    }
    sampleRate_ = sampleRate;
    sampleRateChanged(sampleRate);
}

CPluginControl* CEffectProcessRTAS::getControl(std::int32_t control) const {
    if (control < 1 || control > getNumControls()) {
        return nullptr;
    }
    return controls_[static_cast<std::size_t>(control - 1)].get();
}

void CEffectProcessRTAS::setControlValue(std::int32_t control, std::int32_t value) {
    CPluginControl* c = getControl(control);
    if (c == nullptr) {
        return;
    }
    c->setValue(value);
    if (control == masterBypassControl_) {
        masterBypassed_.store(c->getValue() > 0 ? 1 : 0, std::memory_order_relaxed);
    }
    ForwardControlToParameter(control);
}

bool CEffectProcessRTAS::isControlTouched(std::int32_t control) const {
    return getControl(control) != nullptr && touched_[static_cast<std::size_t>(control - 1)] != 0;
}

std::int32_t CEffectProcessRTAS::addControl(CPluginControl* control) {
    if (control == nullptr) {
        return 0;
    }
    controls_.emplace_back(control);
    touched_.push_back(0);
    return getNumControls();
}

void CEffectProcessRTAS::declareMasterBypassControl(std::int32_t control) {
    if (getControl(control) != nullptr) {
        masterBypassControl_ = control;
        masterBypassed_.store(getControl(control)->getValue() > 0 ? 1 : 0,
                              std::memory_order_relaxed);
    }
}

void CEffectProcessRTAS::touchControl(std::int32_t control) {
    setTouched(control, true);
}

void CEffectProcessRTAS::releaseControl(std::int32_t control) {
    setTouched(control, false);
}

void CEffectProcessRTAS::setTouched(std::int32_t control, bool touched) {
    if (getControl(control) == nullptr) {
        return;
    }
    touched_[static_cast<std::size_t>(control - 1)] = touched ? 1 : 0;
    if (host_ == nullptr) {
        return;
    }
    if (touched) {
        host_->controlTouched(control);
    } else {
        host_->controlReleased(control);
    }
}

void CEffectProcessRTAS::requestControlValue(std::int32_t control, std::int32_t value) {
    if (getControl(control) == nullptr) {
        return;
    }
    if (host_ != nullptr) {
        host_->controlChangeRequested(control, value);
    } else {
        setControlValue(control, value);
    }
}

std::vector<std::uint8_t> CEffectProcessRTAS::saveControlState() const {
    std::vector<ControlStateEntry> entries;
    for (std::int32_t n = 1; n <= getNumControls(); ++n) {
        if (n == masterBypassControl_) {
            continue;
        }
        const CPluginControl* c = getControl(n);
        ControlStateEntry e;
        e.name = c->getIDText();
        if (c->isContinuous()) {
            e.type = 'd';
            e.continuous = c->getContinuous();
        } else {
            e.type = 'l';
            e.discrete = c->getValue();
        }
        entries.push_back(std::move(e));
    }
    return writeControlState(entries);
}

bool CEffectProcessRTAS::loadControlState(const std::uint8_t* data, std::size_t size) {
    std::vector<ControlStateEntry> entries;
    if (!readControlState(data, size, entries)) {
        return false;
    }
    // Match every entry before setting any control.
    std::vector<std::pair<std::int32_t, std::int32_t>> changes;
    for (const ControlStateEntry& e : entries) {
        for (std::int32_t n = 1; n <= getNumControls(); ++n) {
            const CPluginControl* c = getControl(n);
            // Master bypass is not part of the saved state.
            if (n == masterBypassControl_ || c->getIDText() != e.name) {
                continue;
            }
            const bool continuousEntry = e.type == 'd' || e.type == 'f';
            if (continuousEntry && c->isContinuous()) {
                changes.emplace_back(n, c->continuousToValue(e.continuous));
            } else if (!continuousEntry && !c->isContinuous()) {
                changes.emplace_back(n, e.discrete);
            }
            break;
        }
    }
    for (const auto& change : changes) {
        setControlValue(change.first, change.second);
    }
    return true;
}

PlugInViewRect CEffectProcessRTAS::getViewSize() {
    PlugInViewRect r;
    getViewRect(&r.left, &r.top, &r.right, &r.bottom);
    viewRect_ = r;
    return r;
}

bool CEffectProcessRTAS::openView(void* parentWindow) {
    if (viewOpen_) {
        return true;
    }
    AEffEditor* editor = getViewEditor();
    if (editor == nullptr) {
        return false;
    }
    getViewSize();
    // The editor makes its own child window, of the view's size, inside the
    // host's window.
    viewOpen_ = editor->open(parentWindow);
    return viewOpen_;
}

void CEffectProcessRTAS::idleView() {
    if (viewOpen_) {
        if (AEffEditor* editor = getViewEditor()) {
            editor->idle();
        }
    }
}

void CEffectProcessRTAS::closeView() {
    if (!viewOpen_) {
        return;
    }
    viewOpen_ = false;
    if (AEffEditor* editor = getViewEditor()) {
        editor->close();
    }
}
