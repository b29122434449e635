// The meters and the tuner display: what they show for a reading and when the
// window refreshes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editor/tuner_display.h"
#include "tests/editor_test_support.h"
#include "tests/test_support.h"

namespace editor_test {
namespace {

using VSTGUI::CTextLabel;

constexpr int kMeterRows[6] = {8, 18, 23, 33, 60, 61};

// Installs a test clock that counts how often it is read; the count starts at 0.
int& countClockReads() {
    static int reads = 0;
    reads = 0;
    flm::EffectEditor::setClock([]() -> std::int32_t {
        ++reads;
        return clockNow();
    });
    return reads;
}

TEST(TunerDisplayRule, LedsAroundTheInTuneBand) {
    const struct {
        double deviation;
        float flat, sharp;
    } cases[] = {{0.08, 1, 0}, {0.3, 1, 0},    {0.4499, 1, 0}, {0.45, 1, 1}, {0.5, 1, 1},
                 {0.55, 1, 1}, {0.5501, 0, 1}, {0.7, 0, 1},    {0.99, 0, 1}};
    for (const auto& c : cases) {
        const flm::TunerLeds leds = flm::tunerLedsFor(c.deviation);
        EXPECT_EQ(leds.flat, c.flat) << c.deviation;
        EXPECT_EQ(leds.sharp, c.sharp) << c.deviation;
    }
}

TEST(TunerDisplayRule, WideNamesShowTheSharpAlone) {
    // Every index of the table, with the tuner's own names.
    const char* expected[12] = {"B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#"};
    for (int index = 1; index < 72; ++index) {
        char text[16];
        flm::tunerLabelText(index, flm::Tuner::noteName(index), text, sizeof text);
        EXPECT_STREQ(text, expected[index % 12]) << index;
    }
    char text[16];
    flm::tunerLabelText(47, "A# / Bb", text, sizeof text);
    EXPECT_STREQ(text, "A#");
    flm::tunerLabelText(46, "A", text, sizeof text);
    EXPECT_STREQ(text, "A");
    flm::tunerLabelText(47, "--", text, sizeof text);
    EXPECT_STREQ(text, "--");
}

class EditorDisplayTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        openWindow();
    }
    CTextLabel* label() const { return static_cast<CTextLabel*>(row(flm::kRowTunerLabel)); }
    float flat() const { return row(flm::kRowFlatLed)->getValue(); }
    float sharp() const { return row(flm::kRowSharpLed)->getValue(); }

    // Marks the meters with a value no reading has, so a refresh shows.
    void markMeters(flm::EffectEditor* e) {
        for (int r : kMeterRows) {
            e->mainControl(r)->setValue(0.5f);
        }
    }
    static bool refreshed(flm::EffectEditor* e) {
        return e->mainControl(kMeterRows[0])->getValue() != 0.5f;
    }
    // Idles at the given time and tells whether the displays were refreshed.
    bool idleAt(std::int32_t t, flm::EffectEditor* e = nullptr) {
        e = e != nullptr ? e : editor;
        markMeters(e);
        clockNow() = t;
        e->idle();
        return refreshed(e);
    }

    // Fills the tuner with periods of one length at a rate that makes them
    // exact, and switches it on.
    void tunerHears(double rate, int samplesPerPeriod, int periods = 300) {
        effect->tuner.setSampleRate(rate);
        for (int k = 0; k < periods; ++k) {
            effect->tuner.addPeriod(samplesPerPeriod);
        }
        effect->tunerOn = true;
    }
    void refreshNow() {
        clockNow() += 1000;
        editor->idle();
    }

    // A loud block of a 110 Hz tone through the plug-in.
    void playTone(int blocks) {
        std::vector<float> left(512), right(512);
        for (int b = 0; b < blocks; ++b) {
            for (int k = 0; k < 512; ++k) {
                left[static_cast<std::size_t>(k)] = right[static_cast<std::size_t>(k)] =
                    0.8f * static_cast<float>(
                               std::sin(2.0 * flm::test::kPi * 110.0 * (b * 512 + k) / 44100.0));
            }
            float* ins[2] = {left.data(), right.data()};
            std::vector<float> o0(512), o1(512);
            float* outs[2] = {o0.data(), o1.data()};
            effect->processReplacing(ins, outs, 512);
        }
    }
};

TEST_F(EditorDisplayTest, FortyNineMillisecondsApartRefreshOnceFiftyTwice) {
    const std::int32_t t = clockNow() + 1000;
    EXPECT_TRUE(idleAt(t));
    EXPECT_FALSE(idleAt(t + 49));
    EXPECT_TRUE(idleAt(t + 50)) << "49 ms after the first is not enough, 50 is";
    EXPECT_FALSE(idleAt(t + 99));
    EXPECT_TRUE(idleAt(t + 100));
}

TEST_F(EditorDisplayTest, TheRefreshBudgetSurvivesTheClockWrapping) {
    EXPECT_TRUE(idleAt(INT32_MAX - 20));
    EXPECT_FALSE(idleAt(INT32_MAX));
    EXPECT_TRUE(idleAt(INT32_MIN + 30));  // 51 ticks later across the wrap
}

TEST_F(EditorDisplayTest, TwoWindowsShareTheRefreshBudget) {
    flm::Effect second(recordingHost);
    auto* other = static_cast<flm::EffectEditor*>(second.getEditor());
    ASSERT_TRUE(other->open(nullptr));
    const std::int32_t t = clockNow() + 1000;
    EXPECT_TRUE(idleAt(t, editor));
    EXPECT_FALSE(idleAt(t + 10, other)) << "postponed by the first window's refresh";
    EXPECT_TRUE(idleAt(t + 50, other));
    EXPECT_FALSE(idleAt(t + 60, editor));
    EXPECT_TRUE(idleAt(t + 100, editor));
    other->close();
}

TEST_F(EditorDisplayTest, IdleWithTheWindowClosedDoesNothing) {
    int& reads = countClockReads();
    editor->close();
    clockNow() += 1000;
    editor->idle();
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(frame(), nullptr);
}

TEST_F(EditorDisplayTest, InTuneAShowsBothLeds) {
    tunerHears(44000.0, 100);  // exactly 440 Hz, note index 46
    refreshNow();
    EXPECT_STREQ(label()->getText(), "A");
    EXPECT_EQ(flat(), 1.0f);
    EXPECT_EQ(sharp(), 1.0f);
}

TEST_F(EditorDisplayTest, ASharpShowsItsShortNameAndSharpLed) {
    tunerHears(44000.0, 94);  // 468.1 Hz: A# (index 47) 7 cents sharp
    std::int32_t index = 0;
    double deviation = 0.0;
    char name[16];
    effect->tuner.getDisplay(&index, &deviation, name);
    ASSERT_EQ(index, 47);
    ASSERT_STREQ(name, "A# / Bb");
    refreshNow();
    EXPECT_STREQ(label()->getText(), "A#");
    EXPECT_EQ(flat(), 0.0f);
    EXPECT_EQ(sharp(), 1.0f);
}

TEST_F(EditorDisplayTest, NeedleAtItsLimitsLightsOneLed) {
    // 431.4 Hz, A 34 cents flat: the needle rests at 0.08.
    tunerHears(44000.0, 102);
    std::int32_t index = 0;
    double deviation = 0.0;
    char name[16];
    effect->tuner.getDisplay(&index, &deviation, name);
    ASSERT_EQ(index, 46);
    ASSERT_EQ(deviation, 0.08);
    refreshNow();
    EXPECT_STREQ(label()->getText(), "A");
    EXPECT_EQ(flat(), 1.0f);
    EXPECT_EQ(sharp(), 0.0f);

    // 449 Hz, A 35 cents sharp: the needle rests at 0.99.
    tunerHears(44000.0, 98, 2000);
    effect->tuner.getDisplay(&index, &deviation, name);
    ASSERT_EQ(index, 46);
    ASSERT_EQ(deviation, 0.99);
    refreshNow();
    EXPECT_EQ(flat(), 0.0f);
    EXPECT_EQ(sharp(), 1.0f);
}

TEST_F(EditorDisplayTest, NoNoteShowsDashesWithBothLedsDark) {
    row(flm::kRowFlatLed)->setValue(1.0f);
    row(flm::kRowSharpLed)->setValue(1.0f);
    effect->tunerOn = true;  // a new tuner has heard nothing
    refreshNow();
    EXPECT_STREQ(label()->getText(), "--");
    EXPECT_EQ(flat(), 0.0f);
    EXPECT_EQ(sharp(), 0.0f);
}

TEST_F(EditorDisplayTest, MetersMoveWithTheTunerOffWhileTheLabelKeepsOff) {
    playTone(40);
    refreshNow();
    EXPECT_STREQ(label()->getText(), "OFF");
    for (int type = 1; type <= 6; ++type) {
        EXPECT_EQ(row(kMeterRows[type - 1])->getValue(),
                  static_cast<float>(effect->getMeterValue(type)))
            << type;
    }
    EXPECT_GT(row(kMeterRows[4])->getValue(), 0.0f) << "the IN meter lights";
    EXPECT_GT(row(kMeterRows[5])->getValue(), 0.0f) << "the OUT meter lights";
}

TEST_F(EditorDisplayTest, MetersFreezeUnderTheMorePanelAndResumeAfterClose) {
    int& reads = countClockReads();
    const std::int32_t t = clockNow() + 1000;
    EXPECT_TRUE(idleAt(t));
    clickRow(flm::kRowMoreButton);
    ASSERT_TRUE(editor->morePanelOpen);
    reads = 0;
    playTone(10);
    EXPECT_FALSE(idleAt(t + 100));
    EXPECT_FALSE(idleAt(t + 1000));
    EXPECT_EQ(reads, 0) << "the clock is not read under the panel";
    // Close, then the next idle within 50 ms refreshes.
    const flm::LayoutRect& close = flm::kMorePanelLayout[2].rect;
    click(flm::kMorePanelLeft + close.left + 5, flm::kMorePanelTop + close.top + 5);
    ASSERT_FALSE(editor->morePanelOpen);
    EXPECT_TRUE(idleAt(t + 1001));
}

TEST_F(EditorDisplayTest, RefreshDrawsTheNewStateAtThatIdle) {
    playTone(40);
    effect->tunerOn = true;
    refreshNow();
    // After the idle nothing is left to draw: the refresh went out with it.
    EXPECT_FALSE(editor->getMainView()->isDirty());
}

}  // namespace
}  // namespace editor_test
