// The window as it opens: every control in its place with its picture, tag
// and value; the MORE panel; opening and closing in and out of turn.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/own_controls.h"
#include "engine/amp_engine.h"
#include "tests/editor_expected_layout.h"
#include "tests/editor_test_support.h"

namespace editor_test {
namespace {

using VSTGUI::CAnimKnob;
using VSTGUI::CControl;
using VSTGUI::CMovieBitmap;
using VSTGUI::CRect;
using VSTGUI::CTextLabel;
using VSTGUI::CVerticalSlider;

bool hasKind(CControl* c, Kind kind) {
    switch (kind) {
        case Kind::Knob:
            return dynamic_cast<CAnimKnob*>(c) != nullptr;
        case Kind::Switch:
            return dynamic_cast<flm::CMyVerticalSwitch*>(c) != nullptr;
        case Kind::Lamp:
            return dynamic_cast<flm::CMyOnOffButton*>(c) != nullptr;
        case Kind::Slider:
            return dynamic_cast<CVerticalSlider*>(c) != nullptr;
        case Kind::Meter:
        case Kind::Led:
            return dynamic_cast<CMovieBitmap*>(c) != nullptr;
        case Kind::Label:
            return dynamic_cast<CTextLabel*>(c) != nullptr;
        case Kind::Kick:
            return dynamic_cast<flm::CMyKickButton*>(c) != nullptr;
    }
    return false;
}

int pictureOf(CControl* c) {
    VSTGUI::CBitmap* b = c->getBackground();
    return b != nullptr ? b->getResourceID() : 0;
}

void expectStrip(CControl* c, const Expected& e, int row) {
    if (e.kind == Kind::Slider) {
        auto* slider = dynamic_cast<CVerticalSlider*>(c);
        ASSERT_NE(slider, nullptr);
        ASSERT_NE(slider->getHandle(), nullptr) << row;
        EXPECT_EQ(slider->getHandle()->getResourceID(), e.picture) << row;
        EXPECT_EQ(slider->getBackground(), nullptr)
            << "the printed slot shows through, row " << row;
        EXPECT_EQ(slider->getTravel(), e.maxPos - e.minPos) << row;
        return;
    }
    EXPECT_EQ(pictureOf(c), e.picture) << row;
    if (auto* multi = dynamic_cast<VSTGUI::IMultiBitmapControl*>(c)) {
        EXPECT_EQ(multi->getHeightOfOneImage(), e.height) << row;
        if (e.kind != Kind::Kick) {
            EXPECT_EQ(multi->getNumSubPixmaps(), e.count) << row;
        }
    }
    if (e.kind == Kind::Switch) {
        EXPECT_EQ(dynamic_cast<VSTGUI::CVerticalSwitch*>(c)->getNumPositions(), e.count) << row;
    }
}

class EditorWindowTest : public EditorTest {};

TEST_F(EditorWindowTest, EditorRectangleIsTheBackgroundsSize) {
    ERect* r = nullptr;
    ASSERT_TRUE(editor->getRect(&r));
    EXPECT_EQ(r->top, 0);
    EXPECT_EQ(r->left, 0);
    EXPECT_EQ(r->bottom, 336);
    EXPECT_EQ(r->right, 701);
    EXPECT_EQ(AEffGUIEditor::getKnobModeSetting(), VSTGUI::kLinearMode);
    EXPECT_EQ(effect->getAeffect()->flags & effFlagsHasEditor, effFlagsHasEditor);
}

TEST_F(EditorWindowTest, AnInstanceThatNeverOpensItsWindowDecodesNoPicture) {
    const VSTGUI::int32 decodes = VSTGUI::CBitmap::getDecodeCount();
    auto other = std::make_unique<flm::Effect>(nullptr);
    ERect* r = nullptr;
    ASSERT_TRUE(other->getEditor()->getRect(&r));
    EXPECT_EQ(r->bottom, 336);
    EXPECT_EQ(r->right, 701);
    EXPECT_EQ(VSTGUI::CBitmap::getDecodeCount(), decodes);
}

TEST_F(EditorWindowTest, NothingOfTheWindowExistsBeforeItOpens) {
    EXPECT_EQ(frame(), nullptr);
    EXPECT_EQ(editor->getMainView(), nullptr);
    EXPECT_EQ(editor->getMorePanel(), nullptr);
    for (int r = 0; r < flm::kMainControlCount; ++r) {
        EXPECT_EQ(row(r), nullptr);
    }
}

TEST_F(EditorWindowTest, EveryControlSitsAtItsRectangleWithItsPictureAndTag) {
    openWindow();
    const std::vector<Expected> expected = expectedMainView();
    ASSERT_EQ(expected.size(), 71u);
    VSTGUI::CViewContainer* main = editor->getMainView();
    EXPECT_EQ(main->getViewSize(), CRect(0, 0, 701, 336));
    ASSERT_NE(main->getBackground(), nullptr);
    EXPECT_EQ(main->getBackground()->getResourceID(), 128);
    ASSERT_EQ(main->getNbViews(), 71);
    for (int r = 0; r < 71; ++r) {
        const Expected& e = expected[static_cast<std::size_t>(r)];
        CControl* c = row(r);
        ASSERT_NE(c, nullptr) << r;
        EXPECT_EQ(main->getView(r), c) << "creation order, row " << r;
        EXPECT_TRUE(hasKind(c, e.kind)) << r;
        EXPECT_EQ(c->getViewSize(), CRect(e.left, e.top, e.right, e.bottom)) << r;
        if (e.kind != Kind::Label) {
            EXPECT_EQ(c->getTag(), e.tag) << r;
            EXPECT_EQ(c->getListener(), editor) << r;
        }
        expectStrip(c, e, r);
    }
}

TEST_F(EditorWindowTest, ControlsAreSetUpAsTheWindowNeeds) {
    openWindow();
    const std::vector<Expected> expected = expectedMainView();
    for (int r = 0; r < 71; ++r) {
        const Expected& e = expected[static_cast<std::size_t>(r)];
        CControl* c = row(r);
        const bool valued = e.kind != Kind::Label && e.kind != Kind::Kick;
        if (valued) {
            EXPECT_EQ(c->getDefaultValue(), 1.0f) << r;
        }
        EXPECT_EQ(c->getTransparency(), e.kind == Kind::Slider || e.kind == Kind::Label) << r;
        if (e.kind == Kind::Meter || e.kind == Kind::Led) {
            EXPECT_EQ(c->getValue(), 0.0f) << "starts dark, row " << r;
        }
    }
    auto* label = dynamic_cast<CTextLabel*>(row(flm::kRowTunerLabel));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getText(), "OFF");
    EXPECT_EQ(label->getFontColor(), VSTGUI::MakeCColor(255, 0, 0, 255));
    EXPECT_EQ(label->getFont(), VSTGUI::kNormalFont);
    EXPECT_EQ(label->getHoriAlign(), VSTGUI::kCenterText);
    EXPECT_EQ(label->getBackground(), nullptr);
}

TEST_F(EditorWindowTest, TunerLabelReadsDashesWhenTheTunerIsOnAtOpen) {
    effect->tunerOn = true;
    openWindow();
    EXPECT_STREQ(dynamic_cast<CTextLabel*>(row(flm::kRowTunerLabel))->getText(), "--");
    EXPECT_EQ(row(flm::kRowFlatLed)->getValue(), 0.0f);
    EXPECT_EQ(row(flm::kRowSharpLed)->getValue(), 0.0f);
}

TEST_F(EditorWindowTest, MorePanelHoldsItsButtonsAndTheVersion) {
    openWindow();
    VSTGUI::CViewContainer* panel = editor->getMorePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getViewSize(), CRect(55, 77, 650, 263));
    EXPECT_EQ(panel->getBackground()->getResourceID(), 153);
    const std::vector<Expected> expected = expectedMorePanel();
    ASSERT_EQ(panel->getNbViews(), 4);
    for (int r = 0; r < 4; ++r) {
        const Expected& e = expected[static_cast<std::size_t>(r)];
        auto* c = dynamic_cast<CControl*>(panel->getView(r));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c, editor->panelControl(r));
        EXPECT_TRUE(hasKind(c, e.kind)) << r;
        EXPECT_EQ(c->getViewSize(), CRect(e.left, e.top, e.right, e.bottom)) << r;
        if (e.kind == Kind::Kick) {
            EXPECT_EQ(c->getTag(), e.tag);
            EXPECT_EQ(c->getListener(), editor);
            expectStrip(c, e, r);
        }
    }
    auto* version = dynamic_cast<CTextLabel*>(panel->getView(3));
    EXPECT_STREQ(version->getText(), "1.2");
    EXPECT_EQ(version->getFont(), VSTGUI::kNormalFontVeryBig);
    EXPECT_EQ(version->getFontColor(), VSTGUI::MakeCColor(143, 0, 0, 255));
    EXPECT_TRUE(version->getTransparency());
    EXPECT_EQ(version->getBackground(), nullptr);
    // The frame shows the main view alone.
    ASSERT_EQ(frame()->getNbViews(), 1);
    EXPECT_EQ(frame()->getView(0), editor->getMainView());
    EXPECT_FALSE(editor->morePanelOpen);
}

TEST_F(EditorWindowTest, OpensShowingTheEffectsValuesIncludingChangesWhileClosed) {
    openWindow();
    editor->close();
    // While closed: a program change, host automation and a raw value.
    effect->setProgram(5);
    effect->setParameter(flm::AmpEngine::kCabinet, 0.5f);
    effect->setParameter(flm::AmpEngine::kMixAB, 0.3f);
    effect->setParameter(flm::AmpEngine::kCompA, 0.7f);
    openWindow();
    for (int r = 0; r < flm::kMainControlCount; ++r) {
        const int tag = flm::kMainLayout[r].tag;
        if (flm::isParameterTag(tag)) {
            EXPECT_EQ(row(r)->getValue(), effect->getParameter(tag)) << "row " << r;
        }
    }
    EXPECT_EQ(row(rowOfTag(51))->getValue(), 0.5f);
    EXPECT_EQ(row(rowOfTag(4, 0))->getValue(), 0.7f);
    EXPECT_EQ(row(rowOfTag(4, 1))->getValue(), 0.7f);
}

TEST_F(EditorWindowTest, ClosingWithTheMorePanelShownReopensTheMainViewAlone) {
    openWindow();
    editor->showMorePanel();
    ASSERT_EQ(frame()->getNbViews(), 2);
    ASSERT_TRUE(editor->morePanelOpen);
    editor->close();
    EXPECT_EQ(frame(), nullptr);
    openWindow();
    ASSERT_EQ(frame()->getNbViews(), 1);
    EXPECT_EQ(frame()->getView(0), editor->getMainView());
    EXPECT_FALSE(editor->morePanelOpen);
}

TEST_F(EditorWindowTest, OpenAndCloseOutOfTurnAreHarmless) {
    editor->close();  // never opened
    EXPECT_EQ(frame(), nullptr);
    openWindow();
    VSTGUI::CFrame* first = frame();
    VSTGUI::CViewContainer* main = editor->getMainView();
    const int live = VSTGUI::CReferenceCounter::getLiveObjectCount();
    EXPECT_TRUE(editor->open(nullptr));
    EXPECT_EQ(frame(), first);
    EXPECT_EQ(editor->getMainView(), main);
    EXPECT_EQ(VSTGUI::CReferenceCounter::getLiveObjectCount(), live) << "nothing built twice";
    editor->close();
    editor->close();
    EXPECT_EQ(frame(), nullptr);
}

TEST_F(EditorWindowTest, HostReachesTheWindowThroughTheDispatcher) {
    AEffect* record = effect->getAeffect();
    EXPECT_EQ(record->dispatcher(record, effEditOpen, 0, 0, nullptr, 0.0f), 1);
    ASSERT_NE(frame(), nullptr);
    record->dispatcher(record, effEditIdle, 0, 0, nullptr, 0.0f);
    record->dispatcher(record, effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(frame(), nullptr);
}

TEST_F(EditorWindowTest, SharedPicturesAreHeldOncePerViewThatShowsThem) {
    const int bitmapsBefore = VSTGUI::CBitmap::getLiveCount();
    openWindow();
    // Nine views show the toggle picture: mode, invert and seven pair toggles.
    VSTGUI::CBitmap* toggle = row(1)->getBackground();
    EXPECT_EQ(toggle->getNbReference(), 9);
    // The background is held by the main view alone.
    EXPECT_EQ(editor->getMainView()->getBackground()->getNbReference(), 1);
    EXPECT_EQ(editor->getMorePanel()->getBackground()->getNbReference(), 1);
    // 128, 153 and the twelve shared pictures.
    EXPECT_EQ(VSTGUI::CBitmap::getLiveCount() - bitmapsBefore, 14);
    editor->close();
    EXPECT_EQ(VSTGUI::CBitmap::getLiveCount(), bitmapsBefore);
}

TEST_F(EditorWindowTest, OpeningAndClosingAThousandTimesLeavesNothingBehind) {
    const int objects = VSTGUI::CReferenceCounter::getLiveObjectCount();
    const int bitmaps = VSTGUI::CBitmap::getLiveCount();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(editor->open(nullptr));
        if (i % 2 == 1) {
            editor->showMorePanel();
        }
        editor->idle();
        editor->close();
    }
    EXPECT_EQ(VSTGUI::CReferenceCounter::getLiveObjectCount(), objects);
    EXPECT_EQ(VSTGUI::CBitmap::getLiveCount(), bitmaps);
}

TEST_F(EditorWindowTest, DestroyingTheEffectWithTheWindowOpenLeavesNothingBehind) {
    const int objects = VSTGUI::CReferenceCounter::getLiveObjectCount();
    openWindow();
    effect.reset();
    EXPECT_EQ(VSTGUI::CReferenceCounter::getLiveObjectCount(), objects);
}

}  // namespace
}  // namespace editor_test
