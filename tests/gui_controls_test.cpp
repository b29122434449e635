// The toolkit's stock controls as a user drives them: what each shows for a
// value, how each answers the mouse and the wheel, and the gestures it frames
// its notifications with.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/gui_test_support.h"

namespace {

using namespace VSTGUI;
using guitest::makeStrip;
using guitest::Recorder;
using guitest::stripIndexAt;

class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AEffGUIEditor::setKnobMode(kLinearMode);
        frame_ = new CFrame(CRect(0, 0, 701, 336), nullptr, &rec_);
    }
    void TearDown() override { frame_->forget(); }

    // Adds a control and keeps a plain pointer, as the editor does.
    template <typename T>
    T* add(T* control) {
        frame_->addView(control);
        return control;
    }
    // The window's crossover knob and volume slider.
    CAnimKnob* addCrossoverKnob() {
        CBitmap* strip = makeStrip(40, 40, 76);
        CAnimKnob* knob = add(new CAnimKnob(CRect(29, 40, 69, 80), &rec_, 1, 76, 40, strip));
        strip->forget();
        return knob;
    }
    CVerticalSlider* addVolumeSlider() {
        CBitmap* handle = guitest::makeSolid(20, 21, 0xFF808080u);
        CVerticalSlider* slider = add(
            new CVerticalSlider(CRect(654, 194, 674, 296), &rec_, 52, 192, 251, handle, nullptr));
        handle->forget();
        return slider;
    }
    // A knob, a slider and a switch side by side (tags 1 to 3), and with
    // buttons an on/off button and a kick button after them (tags 4, 5).
    std::vector<CControl*> addOneOfEach(bool buttons) {
        CBitmap* strip = makeStrip(20, 20, 76);
        CBitmap* handle = guitest::makeSolid(20, 21, 0xFF808080u);
        std::vector<CControl*> controls = {
            add(new CAnimKnob(CRect(0, 0, 20, 20), &rec_, 1, 76, 20, strip)),
            add(new CVerticalSlider(CRect(40, 0, 60, 102), &rec_, 2, 0, 81, handle, nullptr)),
            add(new CVerticalSwitch(CRect(80, 0, 100, 20), &rec_, 3, 2, 20, 2, strip)),
        };
        if (buttons) {
            controls.push_back(add(new COnOffButton(CRect(120, 0, 140, 20), &rec_, 4, strip)));
            controls.push_back(add(new CKickButton(CRect(160, 0, 180, 20), &rec_, 5, 20, nullptr)));
        }
        strip->forget();
        handle->forget();
        return controls;
    }
    void press(CCoord x, CCoord y, CButtonState b = kLButton) {
        CPoint p(x, y);
        lastResult_ = frame_->onMouseDown(p, b);
    }
    void move(CCoord x, CCoord y, CButtonState b = kLButton) {
        CPoint p(x, y);
        frame_->onMouseMoved(p, b);
    }
    void release(CCoord x, CCoord y, CButtonState b = kLButton) {
        CPoint p(x, y);
        frame_->onMouseUp(p, b);
    }

    Recorder rec_;
    CFrame* frame_ = nullptr;
    CMouseEventResult lastResult_ = kMouseEventNotImplemented;
};

TEST_F(ControlsTest, EachControlShowsTheSubImageItsValueSelects) {
    struct Case {
        const char* kind;
        int count;
        float value;
        int expected;
    };
    // Knobs take the sub-image at or below value x (count - 1); switches and
    // film strips the nearest one; on/off buttons show on for any nonzero value.
    const Case cases[] = {
        {"knob", 76, 0.0f, 0},     {"knob", 76, 0.5f, 37},    {"knob", 76, 0.999f, 74},
        {"knob", 76, 1.0f, 75},    {"switch", 3, 0.24f, 0},   {"switch", 3, 0.25f, 1},
        {"switch", 3, 0.76f, 2},   {"switch", 2, 0.49f, 0},   {"switch", 2, 0.5f, 1},
        {"switch", 5, 0.5f, 2},    {"movie", 4, 1.0f / 3, 1}, {"movie", 4, 0.5f, 2},
        {"movie", 4, 2.0f / 3, 2}, {"movie", 4, 1.0f, 3},     {"onoff", 2, 0.0f, 0},
        {"onoff", 2, 0.01f, 1},    {"onoff", 2, 0.7f, 1},     {"onoff", 2, 1.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.value));
        CFrame frame(CRect(0, 0, 20, 20), nullptr, nullptr);
        CBitmap* strip = makeStrip(20, 20, c.count);
        const CRect r(0, 0, 20, 20);
        CControl* control = nullptr;
        if (std::string(c.kind) == "knob") {
            control = new CAnimKnob(r, nullptr, 0, c.count, 20, strip);
        } else if (std::string(c.kind) == "switch") {
            control = new CVerticalSwitch(r, nullptr, 0, c.count, 20, c.count, strip);
        } else if (std::string(c.kind) == "movie") {
            control = new CMovieBitmap(r, nullptr, 0, c.count, 20, strip);
        } else {
            // An on/off button's picture is the two halves: off above on.
            strip->forget();
            strip = makeStrip(20, 10, 2);
            control = new COnOffButton(r, nullptr, 0, strip);
        }
        strip->forget();
        control->setValue(c.value);
        frame.addView(control);
        frame.idle();
        EXPECT_EQ(stripIndexAt(frame, 10, 5), c.expected);
    }
}

TEST_F(ControlsTest, KnobLinearDragOf200PixelsSweepsTheRangeAndShiftIsFine) {
    CAnimKnob* knob = addCrossoverKnob();
    knob->setValue(0.0f);
    press(49, 79);
    move(49, 29);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.25f);
    move(49, -121);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    move(49, -221);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f) << "held at the top";
    move(49, -21);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f) << "the drag is measured from the press";
    move(250, -21);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f) << "sideways does nothing";
    release(250, -21);

    knob->setValue(0.5f);
    press(49, 60, kLButton | kShift);
    move(49, 40, kLButton | kShift);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.51f);
    // Letting go of Shift mid-drag continues from where the knob is.
    move(49, 40, kLButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.51f);
    move(49, 20, kLButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.61f);
    release(49, 20);
}

TEST_F(ControlsTest, EveryDragIsOneGestureWithItsChangesInside) {
    CAnimKnob* knob = addCrossoverKnob();
    CVerticalSlider* slider = addVolumeSlider();
    knob->setValue(0.5f);
    slider->setValue(0.5f);

    const CPoint knobPath[] = {{49, 60}, {49, 55}, {49, 55}, {49, 50}, {49, 70}};
    const CPoint sliderPath[] = {{664, 235}, {664, 230}, {664, 220}, {664, 220}, {664, 290}};
    for (const CPoint* path : {knobPath, sliderPath}) {
        rec_.events.clear();
        press(path[0].x, path[0].y);
        for (int i = 1; i < 5; ++i) {
            move(path[i].x, path[i].y);
        }
        release(path[4].x, path[4].y);
        const std::string k = rec_.kinds();
        ASSERT_GE(k.size(), 3u);
        EXPECT_EQ(k.front(), 'B');
        EXPECT_EQ(k.back(), 'E');
        EXPECT_EQ(rec_.count('B'), 1);
        EXPECT_EQ(rec_.count('E'), 1);
        EXPECT_EQ(rec_.count('V'), 3) << "one notice per change, none for a repeated point";
    }
}

TEST_F(ControlsTest, SliderHandleFollowsTheMouseOverItsTravel) {
    CBitmap* handle = guitest::makeSolid(20, 21, 0xFF808080u);
    // Volume: handle between 192 and 251, so it travels 59 pixels.
    CVerticalSlider* volume =
        add(new CVerticalSlider(CRect(654, 194, 674, 296), &rec_, 52, 192, 251, handle, nullptr));
    // MixAB travels 81 pixels: the handle fills the rectangle at both ends.
    CVerticalSlider* mix =
        add(new CVerticalSlider(CRect(655, 34, 675, 136), &rec_, 26, 31, 112, handle, nullptr));
    handle->forget();
    EXPECT_EQ(volume->getTravel(), 59);
    EXPECT_EQ(mix->getTravel(), 81);

    volume->setValue(1.0f);
    EXPECT_EQ(volume->getHandleTop(), 194) << "value 1: handle's top edge at the top";
    volume->setValue(0.0f);
    EXPECT_EQ(volume->getHandleTop(), 253);
    mix->setValue(0.0f);
    EXPECT_EQ(mix->getHandleTop() + 21, 136);

    // Grab the handle 6 pixels below its top and pull it down the whole travel.
    volume->setValue(1.0f);
    rec_.events.clear();
    press(664, 200);
    EXPECT_FLOAT_EQ(volume->getValue(), 1.0f) << "grabbing the handle does not move it";
    EXPECT_EQ(rec_.count('V'), 0);
    move(664, 200 + 59);
    EXPECT_FLOAT_EQ(volume->getValue(), 0.0f);
    move(664, 200 + 59 + 40);
    EXPECT_FLOAT_EQ(volume->getValue(), 0.0f);
    move(664, 200 + 59 - 20);
    EXPECT_NEAR(volume->getValue(), 20.0f / 59.0f, 1e-6);
    release(664, 239);

    // A press beside the handle brings the handle's centre (10.5 pixels down)
    // to the pointer: here the handle's top to the middle of the travel.
    volume->setValue(1.0f);
    press(664, 234);  // 194 + 29.5 + 10.5
    EXPECT_FLOAT_EQ(volume->getValue(), 0.5f);
    release(664, 234);

    // Drawing: the handle's pixels are where getHandleTop says.
    volume->setValue(0.0f);
    frame_->idle();
    EXPECT_EQ(frame_->getBuffer().pixel(664, 253), 0xFF808080u);
    EXPECT_EQ(frame_->getBuffer().pixel(664, 273), 0xFF808080u);
    EXPECT_NE(frame_->getBuffer().pixel(664, 252), 0xFF808080u);
    EXPECT_NE(frame_->getBuffer().pixel(664, 274), 0xFF808080u);
}

TEST_F(ControlsTest, WheelStepsKnobsAndSlidersAsOneGesturePerNotch) {
    CAnimKnob* knob = addCrossoverKnob();
    CVerticalSlider* slider = addVolumeSlider();
    knob->setValue(0.5f);
    slider->setValue(0.95f);

    EXPECT_TRUE(frame_->onWheel(CPoint(49, 60), 1.0f, 0));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f);
    EXPECT_EQ(rec_.kinds(), "BVE");
    EXPECT_TRUE(frame_->onWheel(CPoint(49, 60), -1.0f, kShift));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.59f);

    rec_.events.clear();
    frame_->onWheel(CPoint(664, 250), 1.0f, 0);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f) << "held within the range";
    frame_->onWheel(CPoint(664, 250), 1.0f, 0);
    EXPECT_EQ(rec_.kinds(), "BVEBE") << "no notice when the value cannot move";
    EXPECT_FALSE(frame_->onWheel(CPoint(400, 300), 1.0f, 0)) << "nothing under the pointer";
}

TEST_F(ControlsTest, VerticalSwitchBandsFollowThePointer) {
    CBitmap* strip = makeStrip(35, 79, 3);
    CVerticalSwitch* sw =
        add(new CVerticalSwitch(CRect(79, 40, 114, 119), &rec_, 3, 3, 79, 3, strip));
    strip->forget();
    struct Case {
        CCoord dy;
        float value;
    };
    // Band height 79 / 3; the top band means 0 for the toolkit's switch.
    const Case cases[] = {{0, 0.0f},  {26, 0.0f},  {27, 0.5f},  {52, 0.5f},   {53, 1.0f},
                          {78, 1.0f}, {200, 1.0f}, {-20, 0.0f}, {-200, 0.0f}, {79, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        const bool inside = c.dy >= 0 && c.dy < 79;
        sw->setValue(0.25f);
        // Points off the switch are reached by dragging from inside it.
        press(90, inside ? 40 + c.dy : 41);
        move(90, 40 + c.dy);
        EXPECT_FLOAT_EQ(sw->getValue(), c.value);
        release(90, 40 + c.dy);
    }
    // A drag across the bands tells once per change of band.
    sw->setValue(0.0f);
    frame_->idle();
    rec_.events.clear();
    press(90, 45);
    for (CCoord y = 45; y < 119; y += 3) {
        move(100, y);
    }
    release(100, 118);
    EXPECT_EQ(rec_.values(), (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(rec_.count('B'), 1);
    EXPECT_EQ(rec_.count('E'), 1);
}

TEST_F(ControlsTest, ControlClickSetsTheDefaultOnKnobsSlidersAndSwitches) {
    const std::vector<CControl*> takesDefault = addOneOfEach(false);
    for (CControl* c : takesDefault) {
        SCOPED_TRACE(c->getTag());
        c->setDefaultValue(1.0f);
        c->setValue(0.25f);
        rec_.events.clear();
        const CRect r = c->getViewSize();
        press(r.left + 2, r.bottom - 2, kLButton | kControl);
        EXPECT_EQ(lastResult_, kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        release(r.left + 2, r.bottom - 2, kLButton | kControl);
        EXPECT_FLOAT_EQ(c->getValue(), 1.0f);
        EXPECT_EQ(rec_.values(), std::vector<float>{1.0f});
        EXPECT_EQ(rec_.count('B'), rec_.count('E'));
        // Already at the default: nothing to tell.
        rec_.events.clear();
        press(r.left + 2, r.bottom - 2, kLButton | kControl);
        EXPECT_EQ(rec_.count('V'), 0);
        EXPECT_EQ(rec_.count('B'), rec_.count('E'));
        // Control with Shift is a plain click again.
        c->setValue(0.25f);
        press(r.left + 2, r.top + 2, kLButton | kControl | kShift);
        release(r.left + 2, r.top + 2, kLButton | kControl | kShift);
        EXPECT_NE(c->getValue(), 1.0f);
    }
}

TEST_F(ControlsTest, ControlClickIsAPlainClickOnOnOffAndKickButtons) {
    CBitmap* strip = makeStrip(20, 20, 2);
    COnOffButton* lamp = add(new COnOffButton(CRect(0, 0, 20, 20), &rec_, 4, strip));
    CKickButton* kick = add(new CKickButton(CRect(40, 0, 60, 20), &rec_, 54, 20, nullptr));
    strip->forget();
    lamp->setDefaultValue(0.7f);
    kick->setDefaultValue(0.7f);
    lamp->setValue(1.0f);
    press(10, 10, kLButton | kControl);
    EXPECT_FLOAT_EQ(lamp->getValue(), 0.0f);
    rec_.events.clear();
    press(50, 10, kLButton | kControl);
    release(50, 10, kLButton | kControl);
    EXPECT_EQ(rec_.values(), std::vector<float>{1.0f});
    EXPECT_FLOAT_EQ(kick->getValue(), 0.0f);
}

TEST_F(ControlsTest, RightClickReachesNothing) {
    const std::vector<CControl*> controls = addOneOfEach(true);
    for (CControl* c : controls) {
        SCOPED_TRACE(c->getTag());
        c->setValue(0.3f);
        c->setDefaultValue(1.0f);
        const CRect r = c->getViewSize();
        for (CButtonState b : {kRButton, kRButton | kControl, kMButton}) {
            press(r.left + 5, r.top + 5, b);
            move(r.left + 5, r.top + 15, b);
            release(r.left + 5, r.top + 15, b);
            EXPECT_FLOAT_EQ(c->getValue(), 0.3f);
        }
    }
    EXPECT_TRUE(rec_.events.empty());
}

TEST_F(ControlsTest, KickButtonIsMomentaryAndFiresOnReleaseOverIt) {
    CBitmap* strip = makeStrip(46, 20, 2);
    CKickButton* kick = add(new CKickButton(CRect(616, 286, 662, 306), &rec_, 54, 20, strip));
    strip->forget();
    frame_->idle();
    press(620, 290);
    EXPECT_FLOAT_EQ(kick->getValue(), 1.0f);
    EXPECT_EQ(rec_.kinds(), "B") << "nothing told at the press";
    frame_->idle();
    EXPECT_EQ(stripIndexAt(*frame_, 630, 295), 1) << "pressed image while held";
    move(700, 290);
    EXPECT_FLOAT_EQ(kick->getValue(), 0.0f);
    move(662, 306);
    EXPECT_FLOAT_EQ(kick->getValue(), 1.0f) << "edges count as inside";
    release(640, 300);
    EXPECT_EQ(rec_.kinds(), "BVE");
    EXPECT_EQ(rec_.values(), std::vector<float>{1.0f});
    EXPECT_FLOAT_EQ(kick->getValue(), 0.0f);
    frame_->idle();
    EXPECT_EQ(stripIndexAt(*frame_, 630, 295), 0);

    rec_.events.clear();
    press(620, 290);
    move(100, 100);
    release(100, 100);
    EXPECT_EQ(rec_.kinds(), "BE") << "released elsewhere: no click";
}

TEST_F(ControlsTest, OnOffButtonTogglesOnTheIntegerPartAndTellsOnce) {
    CBitmap* strip = makeStrip(20, 20, 2);
    COnOffButton* lamp = add(new COnOffButton(CRect(130, 32, 150, 52), &rec_, 4, strip));
    strip->forget();
    const float starts[] = {0.0f, 0.7f, 0.999f, 1.0f, 1.5f};
    const float expected[] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(starts[i]);
        rec_.events.clear();
        const int idleSteps = rec_.idleSteps;
        lamp->setValue(starts[i]);
        press(140, 40);
        EXPECT_EQ(lastResult_, kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_FLOAT_EQ(lamp->getValue(), expected[i]);
        EXPECT_EQ(rec_.kinds(), "BVE");
        EXPECT_EQ(rec_.idleSteps, idleSteps + 1) << "the idle step runs before the notice";
        // It wants no moves or release: they reach nothing.
        move(140, 45);
        release(140, 45);
        EXPECT_EQ(rec_.kinds(), "BVE");
    }
}

TEST_F(ControlsTest, MovieBitmapOnlyDisplaysButCoversWhatIsBelow) {
    CBitmap* strip = makeStrip(20, 20, 2);
    CKickButton* kick = add(new CKickButton(CRect(0, 0, 40, 40), &rec_, 1, 40, nullptr));
    CMovieBitmap* led = add(new CMovieBitmap(CRect(10, 10, 20, 20), &rec_, 54, 2, 20, strip));
    strip->forget();
    led->setValue(0.0f);
    press(15, 15);
    release(15, 15);
    EXPECT_TRUE(rec_.events.empty());
    EXPECT_FLOAT_EQ(led->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(kick->getValue(), 0.0f);
    press(30, 30);
    release(30, 30);
    EXPECT_EQ(rec_.count('V'), 1);
}

TEST_F(ControlsTest, APressWithoutTheLastReleaseStillEndsTheHeldGesture) {
    CBitmap* strip = makeStrip(40, 40, 76);
    add(new CAnimKnob(CRect(0, 0, 40, 40), &rec_, 1, 76, 40, strip));
    add(new CAnimKnob(CRect(100, 0, 140, 40), &rec_, 2, 76, 40, strip));
    strip->forget();
    press(20, 20);
    press(120, 20);
    release(120, 20);
    ASSERT_EQ(rec_.events.size(), 4u);
    EXPECT_EQ(rec_.kinds(), "BEBE");
    EXPECT_EQ(rec_.events[1].tag, 1);
    EXPECT_EQ(rec_.events[2].tag, 2);
}

TEST_F(ControlsTest, DisabledControlTakesNoInput) {
    CBitmap* strip = makeStrip(20, 20, 76);
    CAnimKnob* knob = add(new CAnimKnob(CRect(0, 0, 20, 20), &rec_, 1, 76, 20, strip));
    strip->forget();
    knob->setMouseEnabled(false);
    knob->setValue(0.5f);
    press(10, 10);
    move(10, 0);
    release(10, 0);
    EXPECT_FALSE(frame_->onWheel(CPoint(10, 10), 1.0f, 0));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    EXPECT_TRUE(rec_.events.empty());
}

TEST_F(ControlsTest, CircularKnobModeTakesTheAngle) {
    AEffGUIEditor::setKnobMode(kCircularMode);
    CBitmap* strip = makeStrip(40, 40, 76);
    CAnimKnob* knob = add(new CAnimKnob(CRect(0, 0, 40, 40), &rec_, 1, 76, 40, strip));
    strip->forget();
    knob->setValue(0.0f);
    press(20, 0);  // straight up: the middle of the sweep
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-6);
    move(40, 20);  // three o'clock
    EXPECT_NEAR(knob->getValue(), 5.0f / 6.0f, 1e-6);
    release(40, 20);
    AEffGUIEditor::setKnobMode(kLinearMode);
}

}  // namespace
