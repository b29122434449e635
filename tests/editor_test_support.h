// A plug-in with its window open offscreen, a host that records what the
// plug-in tells it, a clock the test moves by hand, and the mouse.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/editor_layout.h"
#include "editor/effect_editor.h"
#include "plugin/effect.h"

namespace editor_test {

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    float opt;
};

inline std::vector<HostCall>& hostCalls() {
    static std::vector<HostCall> calls;
    return calls;
}

inline VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*,
                               float opt) {
    hostCalls().push_back({opcode, index, opt});
    return 0;
}

// The clock every editor of the test program reads.
inline std::int32_t& clockNow() {
    static std::int32_t now = 1000000;
    return now;
}
inline std::int32_t readTestClock() {
    return clockNow();
}

class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hostCalls().clear();
        flm::EffectEditor::setClock(readTestClock);
        // Far from any refresh an earlier test made.
        clockNow() += 100000;
        effect.reset(new flm::Effect(recordingHost));
        editor = static_cast<flm::EffectEditor*>(effect->getEditor());
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override {
        effect.reset();
        flm::EffectEditor::setClock(nullptr);
    }

    void openWindow() {
        ASSERT_TRUE(editor->open(nullptr));
        ASSERT_NE(editor->getFrame(), nullptr);
    }

    VSTGUI::CFrame* frame() const { return editor->getFrame(); }
    VSTGUI::CControl* row(int r) const { return editor->mainControl(r); }

    // First row of the main view with that tag.
    int rowOfTag(int tag, int skip = 0) const {
        for (int r = 0; r < flm::kMainControlCount; ++r) {
            if (flm::kMainLayout[r].tag == tag && skip-- == 0) {
                return r;
            }
        }
        ADD_FAILURE() << "no row with tag " << tag;
        return 0;
    }

    VSTGUI::CMouseEventResult press(int x, int y, VSTGUI::CButtonState buttons = VSTGUI::kLButton) {
        VSTGUI::CPoint p(x, y);
        return frame()->onMouseDown(p, buttons);
    }
    void drag(int x, int y, VSTGUI::CButtonState buttons = VSTGUI::kLButton) {
        VSTGUI::CPoint p(x, y);
        frame()->onMouseMoved(p, buttons);
    }
    void release(int x, int y, VSTGUI::CButtonState buttons = VSTGUI::kLButton) {
        VSTGUI::CPoint p(x, y);
        frame()->onMouseUp(p, buttons);
    }
    void click(int x, int y, VSTGUI::CButtonState buttons = VSTGUI::kLButton) {
        press(x, y, buttons);
        release(x, y, buttons);
    }
    // Centre of a row's rectangle (window coordinates for the main view).
    static VSTGUI::CPoint centreOf(const flm::LayoutRect& r) {
        return VSTGUI::CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void clickRow(int r, VSTGUI::CButtonState buttons = VSTGUI::kLButton) {
        const VSTGUI::CPoint c = centreOf(flm::kMainLayout[r].rect);
        click(c.x, c.y, buttons);
    }

    // Host calls of one kind, in order.
    static std::vector<HostCall> callsOf(VstInt32 opcode) {
        std::vector<HostCall> out;
        for (const HostCall& c : hostCalls()) {
            if (c.opcode == opcode) {
                out.push_back(c);
            }
        }
        return out;
    }

    std::unique_ptr<flm::Effect> effect;
    flm::EffectEditor* editor = nullptr;
};

}  // namespace editor_test
