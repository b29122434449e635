// The window's controls under the mouse: presses at pixel positions through
// the frame, as a user's clicks arrive.
#include <gtest/gtest.h>

#include "editor/own_controls.h"
#include "engine/amp_engine.h"
#include "tests/editor_test_support.h"

namespace editor_test {
namespace {

using VSTGUI::kControl;
using VSTGUI::kLButton;
using VSTGUI::kRButton;
using VSTGUI::kShift;

constexpr int kChannelRow = 3;   // 3-position switch at 79, 40, 114, 119
constexpr int kCabinetRow = 64;  // 5-position switch at 595, 194, 617, 277
constexpr int kModeRow = 1;      // 2-position switch at 18, 89, 38, 109
constexpr int kCrossoverRow = 0;
constexpr int kMixRow = 34;
constexpr int kCompALampRow = 5;
constexpr int kCompAToggleRow = 4;

class EditorControlsTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        openWindow();
        frame()->idle();  // drawn once, so only real changes count as dirty
        hostCalls().clear();
    }
    std::size_t automations() const { return callsOf(hostAutomate).size(); }
};

TEST_F(EditorControlsTest, ThreePositionSwitchBandsFollowThePressedPixel) {
    for (int dy = 0; dy < 79; ++dy) {
        const float expected = dy <= 26 ? 1.0f : dy <= 52 ? 0.5f : 0.0f;
        click(96, 40 + dy);
        EXPECT_EQ(row(kChannelRow)->getValue(), expected) << "offset " << dy;
        EXPECT_EQ(effect->getParameter(3), expected) << "offset " << dy;
    }
}

TEST_F(EditorControlsTest, FivePositionSwitchGivesQuartersTopFirst) {
    // 83 pixels in five bands of 16.6.
    const struct {
        int dy;
        float value;
    } cases[] = {{0, 1.0f},  {16, 1.0f},  {17, 0.75f}, {33, 0.75f}, {34, 0.5f},
                 {49, 0.5f}, {50, 0.25f}, {66, 0.25f}, {67, 0.0f},  {82, 0.0f}};
    for (const auto& c : cases) {
        click(600, 194 + c.dy);
        EXPECT_EQ(effect->getParameter(51), c.value) << c.dy;
    }
}

TEST_F(EditorControlsTest, DraggingAboveGivesTheTopAndBelowTheBottom) {
    effect->setParameter(flm::AmpEngine::kChannel, 0.5f);
    frame()->idle();
    press(96, 100);  // bottom band
    EXPECT_EQ(effect->getParameter(3), 0.0f);
    drag(96, 40 - 26);  // within one band-height above the top: still the top band
    EXPECT_EQ(effect->getParameter(3), 1.0f);
    drag(96, -500);
    EXPECT_EQ(effect->getParameter(3), 1.0f);
    drag(96, 119);  // on the bottom edge
    EXPECT_EQ(effect->getParameter(3), 0.0f);
    drag(96, 5000);
    EXPECT_EQ(effect->getParameter(3), 0.0f);
    drag(500, 80);  // the horizontal position plays no part
    EXPECT_EQ(effect->getParameter(3), 0.5f);
    release(500, 80);
    // One notification per change of band: 0, 1, 0, 0.5.
    EXPECT_EQ(automations(), 4u);
    EXPECT_EQ(callsOf(hostBeginEdit).size(), 1u);
    EXPECT_EQ(callsOf(hostEndEdit).size(), 1u);
}

TEST_F(EditorControlsTest, PressingTheBandAlreadyShownSendsNothing) {
    effect->setParameter(flm::AmpEngine::kMode, 1.0f);
    frame()->idle();
    click(28, 92);  // top band of the mode switch, already 1
    EXPECT_EQ(automations(), 0u);
    effect->setParameter(flm::AmpEngine::kMode, 0.7f);
    frame()->idle();
    click(28, 92);
    ASSERT_EQ(automations(), 1u);
    EXPECT_EQ(callsOf(hostAutomate)[0].opt, 1.0f);
}

TEST_F(EditorControlsTest, ControlClickSetsKnobsSlidersAndSwitchesToTheirTop) {
    effect->setParameter(flm::AmpEngine::kCrossover, 0.2f);
    effect->setParameter(flm::AmpEngine::kMixAB, 0.2f);
    effect->setParameter(flm::AmpEngine::kMode, 0.0f);
    effect->setParameter(flm::AmpEngine::kChannel, 0.0f);
    effect->setParameter(flm::AmpEngine::kCabinet, 0.0f);
    effect->setParameter(flm::AmpEngine::kCompA, 0.0f);
    frame()->idle();
    const int rows[] = {kCrossoverRow, kMixRow,     kModeRow,
                        kChannelRow,   kCabinetRow, kCompAToggleRow};
    for (int r : rows) {
        const flm::LayoutRect& rect = flm::kMainLayout[r].rect;
        // The bottom of each control, so that a plain press would not give 1.
        click(rect.left + 2, rect.bottom - 2, kLButton | kControl);
        EXPECT_EQ(row(r)->getValue(), 1.0f) << "row " << r;
        EXPECT_EQ(effect->getParameter(flm::kMainLayout[r].tag), 1.0f) << "row " << r;
    }
    EXPECT_EQ(automations(), 6u);
    // The lamp of the pair followed its toggle.
    EXPECT_EQ(row(kCompALampRow)->getValue(), 1.0f);
}

TEST_F(EditorControlsTest, ControlClickOnALampOrAKickButtonIsAPlainClick) {
    effect->setParameter(flm::AmpEngine::kCompA, 1.0f);
    frame()->idle();
    clickRow(kCompALampRow, kLButton | kControl);
    EXPECT_EQ(effect->getParameter(4), 0.0f) << "the lamp toggled, no jump to 1";
    clickRow(flm::kRowTunerButton, kLButton | kControl);
    EXPECT_TRUE(effect->tunerOn);
}

TEST_F(EditorControlsTest, ShiftWithControlIsAPlainClick) {
    click(96, 110, kLButton | kShift | kControl);
    EXPECT_EQ(effect->getParameter(3), 0.0f);
    click(96, 41, kLButton | kShift);
    EXPECT_EQ(effect->getParameter(3), 1.0f);
    click(96, 110, kLButton | kShift);
    EXPECT_EQ(effect->getParameter(3), 0.0f);
}

TEST_F(EditorControlsTest, RightClickChangesNothingAndReachesNothingUnderneath) {
    effect->setParameter(flm::AmpEngine::kCompA, 0.0f);
    frame()->idle();
    const float before3 = effect->getParameter(3);
    const int rows[] = {kChannelRow, kCompAToggleRow, kCompALampRow, flm::kRowTunerButton,
                        flm::kRowMoreButton};
    for (int r : rows) {
        const VSTGUI::CPoint c = centreOf(flm::kMainLayout[r].rect);
        EXPECT_EQ(press(c.x, c.y, kRButton),
                  VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            << "row " << r;
        release(c.x, c.y, kRButton);
    }
    EXPECT_EQ(effect->getParameter(3), before3);
    EXPECT_EQ(effect->getParameter(4), 0.0f);
    EXPECT_FALSE(effect->tunerOn);
    EXPECT_FALSE(editor->morePanelOpen);
    EXPECT_TRUE(hostCalls().empty()) << "no gesture, no automation";
}

TEST_F(EditorControlsTest, KickButtonReleasedOutsideFiresOnceInOneGesture) {
    press(630, 296);
    drag(300, 10);
    drag(640, 296);
    drag(-20, 400);
    release(-20, 400);
    EXPECT_TRUE(effect->tunerOn);
    const auto begins = callsOf(hostBeginEdit);
    const auto ends = callsOf(hostEndEdit);
    ASSERT_EQ(begins.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(begins[0].index, 54);
    EXPECT_EQ(ends[0].index, 54);
    EXPECT_EQ(row(flm::kRowTunerButton)->getValue(), 0.0f);
    // Begin comes before end.
    EXPECT_EQ(hostCalls().front().opcode, hostBeginEdit);
    EXPECT_EQ(hostCalls().back().opcode, hostEndEdit);
}

TEST_F(EditorControlsTest, LampAtSevenTenthsGoesToOneThenToZero) {
    effect->setParameter(flm::AmpEngine::kCompA, 0.7f);
    clickRow(kCompALampRow);
    EXPECT_EQ(effect->getParameter(4), 1.0f);
    clickRow(kCompALampRow);
    EXPECT_EQ(effect->getParameter(4), 0.0f);
}

TEST_F(EditorControlsTest, AClickAnywhereOnTheTunerDisplayReachesTheTunerButton) {
    bool expected = false;
    for (int y = 286; y <= 305; y += 3) {
        for (int x = 616; x <= 661; x += 5) {
            click(x, y);
            expected = !expected;
            ASSERT_EQ(effect->tunerOn, expected) << x << ", " << y;
        }
    }
    EXPECT_TRUE(hostCalls().size() > 0);
    for (const HostCall& c : hostCalls()) {
        EXPECT_NE(c.opcode, hostAutomate) << "the tuner is no parameter";
        EXPECT_EQ(c.index, 54);
    }
}

TEST_F(EditorControlsTest, MorePanelBlocksWhatLiesUnderItButNotWhatLiesBeside) {
    clickRow(flm::kRowMoreButton);
    ASSERT_TRUE(editor->morePanelOpen);
    hostCalls().clear();
    const float chorusLevel = effect->getParameter(28);
    // The chorus level knob lies under the panel; the panel art takes the press.
    press(108, 233, kLButton | kControl);
    drag(108, 100);
    release(108, 100);
    // Channel B's lamp and the crossover knob's lower right corner too.
    click(140, 103);
    click(65, 78, kLButton | kControl);
    EXPECT_EQ(effect->getParameter(28), chorusLevel);
    EXPECT_TRUE(hostCalls().empty());
    // The volume slider lies beside the panel and still works.
    effect->setParameter(flm::AmpEngine::kVolume, 0.1f);
    click(664, 290, kLButton | kControl);
    EXPECT_EQ(effect->getParameter(52), 1.0f);
    // The MORE button's right part lies outside the panel.
    click(670, 158);
    EXPECT_TRUE(editor->morePanelOpen);
    ASSERT_EQ(frame()->getNbViews(), 2);
    EXPECT_EQ(frame()->getView(0), editor->getMainView());
    EXPECT_EQ(frame()->getView(1), editor->getMorePanel());
}

TEST_F(EditorControlsTest, KnobDragsLinearlyAndSlidersFollowTheHandle) {
    effect->setParameter(flm::AmpEngine::kCrossover, 0.0f);
    frame()->idle();
    press(49, 60);
    drag(49, 60 - 100);  // half of the linear range upwards
    release(49, -40);
    EXPECT_NEAR(effect->getParameter(1), 0.5f, 0.01f);
    // The mix slider: value 1 puts the handle's top at the rectangle's top.
    effect->setParameter(flm::AmpEngine::kMixAB, 1.0f);
    EXPECT_EQ(dynamic_cast<VSTGUI::CVerticalSlider*>(row(kMixRow))->getHandleTop(), 34);
}

}  // namespace
}  // namespace editor_test
