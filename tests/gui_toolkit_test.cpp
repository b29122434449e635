// The window toolkit's views, pictures, drawing and frame: reference counts,
// drawing order, mouse dispatch, dirty-area redraw, text and snapshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/gui_test_support.h"

namespace {

using namespace VSTGUI;
using guitest::makeSolid;
using guitest::makeStrip;
using guitest::Recorder;
using guitest::stripIndexAt;

// PNG resources served to CBitmap(number) by the tests.
std::map<int, std::vector<unsigned char>>& testPngs() {
    static std::map<int, std::vector<unsigned char>> pngs;
    return pngs;
}

PngResource testProvider(int number) {
    auto found = testPngs().find(number);
    if (found == testPngs().end()) {
        return PngResource{nullptr, 0};
    }
    return PngResource{found->second.data(), found->second.size()};
}

// A film strip of count sub-images shown at r, added to the frame.
CMovieBitmap* addStrip(CFrame& frame, const CRect& r, int count, float value = 0.0f) {
    CBitmap* strip = makeStrip(r.width(), r.height(), count);
    CMovieBitmap* movie = new CMovieBitmap(r, nullptr, 0, count, r.height(), strip);
    strip->forget();
    movie->setValue(value);
    frame.addView(movie);
    return movie;
}

class ToolkitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        baseline_ = CReferenceCounter::getLiveObjectCount();
        CBitmap::setResourceProvider(testProvider);
    }
    void TearDown() override {
        CBitmap::setResourceProvider(nullptr);
        EXPECT_EQ(CReferenceCounter::getLiveObjectCount(), baseline_) << "toolkit objects leaked";
    }
    int32 baseline_ = 0;
};

TEST_F(ToolkitTest, ReferenceCountsFollowTheOwnershipRulesAndReturnToZero) {
    const int32 bitmapsBefore = CBitmap::getLiveCount();
    CBitmap* picture = makeSolid(4, 4, 0xFF112233u);
    EXPECT_EQ(picture->getNbReference(), 1);

    CViewContainer* container = new CViewContainer(CRect(0, 0, 50, 50), nullptr, picture);
    EXPECT_EQ(picture->getNbReference(), 2) << "a view keeps its own reference to its picture";
    CMovieBitmap* child =
        new CMovieBitmap(CRect(0, 0, 4, 4), nullptr, 1, 1, 4, picture, CPoint(0, 0));
    EXPECT_EQ(picture->getNbReference(), 3);
    container->addView(child);
    EXPECT_EQ(child->getNbReference(), 1) << "addView takes over the caller's reference";
    picture->forget();
    EXPECT_EQ(picture->getNbReference(), 2);

    // removeAll(false) leaves the child alive with the reference it had.
    child->remember();
    container->removeAll(false);
    EXPECT_EQ(container->getNbViews(), 0);
    EXPECT_EQ(child->getNbReference(), 2);
    child->forget();
    container->addView(child);

    container->forget();  // last reference: deletes the container and its child
    EXPECT_EQ(CBitmap::getLiveCount(), bitmapsBefore);
}

TEST_F(ToolkitTest, PictureByNumberIsDecodedOncePremultipliedAndShared) {
    // 2 x 1: opaque red, then red at half alpha.
    testPngs()[900] = guitest::encodePng(2, 1, {255, 0, 0, 255, 255, 0, 0, 128});
    const int32 decodes = CBitmap::getDecodeCount();
    CBitmap* a = new CBitmap(900);
    CBitmap* b = new CBitmap(900);
    EXPECT_EQ(CBitmap::getDecodeCount(), decodes + 1);
    ASSERT_TRUE(a->isLoaded());
    EXPECT_EQ(a->getWidth(), 2);
    EXPECT_EQ(a->getHeight(), 1);
    EXPECT_EQ(a->getPixels().pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(a->getPixels().pixel(1, 0), 0x80800000u);
    EXPECT_EQ(&a->getPixels(), &b->getPixels());
    a->forget();
    b->forget();
    // Once none is alive the next one decodes again.
    CBitmap* c = new CBitmap(900);
    EXPECT_EQ(CBitmap::getDecodeCount(), decodes + 2);
    c->forget();
}

TEST_F(ToolkitTest, PictureSizeIsReadFromTheHeaderWithoutDecoding) {
    testPngs()[901] = guitest::encodePng(3, 2, std::vector<unsigned char>(3 * 2 * 4, 255));
    const std::vector<unsigned char>& png = testPngs()[901];
    testPngs()[902].assign(png.begin(), png.begin() + 10);  // not even a whole header
    const int32 decodes = CBitmap::getDecodeCount();
    CCoord width = -1;
    CCoord height = -1;
    EXPECT_TRUE(CBitmap::getResourceSize(901, width, height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(CBitmap::getDecodeCount(), decodes);
    EXPECT_FALSE(CBitmap::getResourceSize(902, width, height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_FALSE(CBitmap::getResourceSize(903, width, height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // A decoded copy that is alive answers for itself.
    CBitmap* shown = new CBitmap(901);
    EXPECT_TRUE(CBitmap::getResourceSize(901, width, height));
    EXPECT_EQ(width, shown->getWidth());
    EXPECT_EQ(height, shown->getHeight());
    shown->forget();
}

TEST_F(ToolkitTest, DefaultProviderServesTheBuiltInWindowArt) {
    CBitmap::setResourceProvider(nullptr);
    if (!CBitmap::embeddedResourcesLinked()) {
        CBitmap* none = new CBitmap(128);
        EXPECT_FALSE(none->isLoaded()) << "nothing built in, nothing found";
        none->forget();
        return;
    }
    struct Case {
        int number;
        CCoord width;
        CCoord height;
    };
    const Case cases[] = {{128, 701, 336}, {130, 40, 3040}, {135, 20, 21}, {153, 595, 186}};
    for (const Case& c : cases) {
        CBitmap* bitmap = new CBitmap(c.number);
        EXPECT_EQ(bitmap->getWidth(), c.width) << c.number;
        EXPECT_EQ(bitmap->getHeight(), c.height) << c.number;
        bitmap->forget();
    }
    CBitmap* unknown = new CBitmap(127);
    EXPECT_FALSE(unknown->isLoaded());
    unknown->forget();
}

TEST_F(ToolkitTest, UnknownOrBrokenPictureIsEmptyAndDrawsNothing) {
    testPngs()[901] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
    for (int number : {901, 12345}) {
        CBitmap* bitmap = new CBitmap(number);
        EXPECT_FALSE(bitmap->isLoaded()) << number;
        EXPECT_EQ(bitmap->getWidth(), 0);
        CFrame frame(CRect(0, 0, 8, 8), nullptr, nullptr);
        frame.setBackgroundColor(kBlackCColor);
        frame.addView(new CMovieBitmap(CRect(0, 0, 8, 8), nullptr, 0, 2, 4, bitmap));
        frame.idle();
        EXPECT_EQ(frame.getBuffer().pixel(3, 3), 0xFF000000u);
        bitmap->forget();
    }
}

TEST_F(ToolkitTest, AlphaBlitBlendsOverWhatLiesBelow) {
    CFrame frame(CRect(0, 0, 4, 4), nullptr, nullptr);
    frame.setBackgroundColor(kWhiteCColor);
    const std::uint32_t halfBlack = 0x80000000u;  // premultiplied black at half alpha
    CBitmap* shade = makeSolid(4, 4, halfBlack);
    frame.addView(new CMovieBitmap(CRect(0, 0, 2, 4), nullptr, 0, 1, 4, shade));
    shade->forget();
    frame.idle();
    EXPECT_EQ(frame.getBuffer().pixel(0, 0), 0xFF7F7F7Fu);
    EXPECT_EQ(frame.getBuffer().pixel(3, 0), 0xFFFFFFFFu) << "outside the view untouched";
}

TEST_F(ToolkitTest, ContainerDrawsPictureThenChildrenInInsertionOrder) {
    CFrame frame(CRect(0, 0, 40, 20), nullptr, nullptr);
    CBitmap* back = makeSolid(40, 20, 0xFF0000FFu);
    CViewContainer* view = new CViewContainer(CRect(0, 0, 40, 20), &frame, back);
    back->forget();
    CBitmap* first = makeStrip(20, 20, 1, 0x10);
    CBitmap* second = makeStrip(20, 20, 1, 0x20);
    view->addView(new CMovieBitmap(CRect(0, 0, 20, 20), nullptr, 0, 1, 20, first));
    view->addView(new CMovieBitmap(CRect(10, 0, 30, 20), nullptr, 0, 1, 20, second));
    first->forget();
    second->forget();
    frame.addView(view);
    frame.idle();
    EXPECT_EQ(stripIndexAt(frame, 5, 5, 0x10), 0);
    EXPECT_EQ(stripIndexAt(frame, 15, 5, 0x20), 0) << "the later child lies on top";
    EXPECT_EQ(frame.getBuffer().pixel(35, 5), 0xFF0000FFu) << "background picture shows";
}

TEST_F(ToolkitTest, NestedContainerPlacesChildrenRelativeToItsCorner) {
    CFrame frame(CRect(0, 0, 60, 60), nullptr, nullptr);
    CViewContainer* panel = new CViewContainer(CRect(20, 30, 50, 50), &frame, nullptr);
    CBitmap* strip = makeStrip(5, 5, 1);
    panel->addView(new CMovieBitmap(CRect(2, 3, 7, 8), nullptr, 0, 1, 5, strip));
    strip->forget();
    frame.addView(panel);
    frame.idle();
    EXPECT_EQ(stripIndexAt(frame, 22, 33), 0);
    EXPECT_EQ(stripIndexAt(frame, 26, 37), 0);
    EXPECT_EQ(stripIndexAt(frame, 21, 33), -1);
    EXPECT_EQ(stripIndexAt(frame, 2, 3), -1);
}

TEST_F(ToolkitTest, LastAddedChildUnderThePointerGetsTheClick) {
    Recorder rec;
    CFrame frame(CRect(0, 0, 100, 100), nullptr, &rec);
    frame.addView(new CKickButton(CRect(0, 0, 60, 60), &rec, 1, 60, nullptr));
    frame.addView(new CKickButton(CRect(40, 40, 100, 100), &rec, 2, 60, nullptr));
    guitest::click(frame, 50, 50);
    EXPECT_EQ(rec.kinds(), "BVE");
    for (const auto& e : rec.events) {
        EXPECT_EQ(e.tag, 2);
    }
    rec.events.clear();
    guitest::click(frame, 10, 10);
    ASSERT_EQ(rec.count('V'), 1);
    EXPECT_EQ(rec.events[1].tag, 1);
}

TEST_F(ToolkitTest, ContainerOnTopClosesTheSpotItCovers) {
    Recorder rec;
    CFrame frame(CRect(0, 0, 100, 100), nullptr, &rec);
    CViewContainer* main = new CViewContainer(CRect(0, 0, 100, 100), &frame);
    main->addView(new CKickButton(CRect(0, 0, 100, 100), &rec, 1, 100, nullptr));
    CViewContainer* panel = new CViewContainer(CRect(20, 20, 60, 60), &frame);
    panel->addView(new CKickButton(CRect(0, 0, 10, 10), &rec, 2, 10, nullptr));
    frame.addView(main);
    frame.addView(panel);
    guitest::click(frame, 40, 40);  // inside the panel, on none of its children
    EXPECT_TRUE(rec.events.empty());
    guitest::click(frame, 25, 25);  // the panel's own button, in panel coordinates 5, 5
    ASSERT_EQ(rec.count('V'), 1);
    EXPECT_EQ(rec.events[1].tag, 2);
    rec.events.clear();
    guitest::click(frame, 80, 80);  // outside the panel
    ASSERT_EQ(rec.count('V'), 1);
    EXPECT_EQ(rec.events[1].tag, 1);
}

// Paints a colour that can change without it knowing it is dirty, so a test
// can see whether it was redrawn.
class PaintView : public CView {
  public:
    explicit PaintView(const CRect& r) : CView(r) {}
    void draw(CDrawContext* context) override {
        context->setFillColor(colour);
        context->fillRect(size_);
        ++draws;
    }
    CColor colour = kRedCColor;
    int draws = 0;
};

TEST_F(ToolkitTest, OnlyDirtyAreasAreRedrawn) {
    CFrame frame(CRect(0, 0, 60, 20), nullptr, nullptr);
    PaintView* left = new PaintView(CRect(0, 0, 20, 20));
    PaintView* right = new PaintView(CRect(40, 0, 60, 20));
    frame.addView(left);
    CMovieBitmap* middle = addStrip(frame, CRect(25, 5, 35, 15), 2);
    frame.addView(right);
    frame.idle();
    EXPECT_EQ(frame.getBuffer().pixel(50, 10), 0xFFFF0000u);
    const int32 passes = frame.getRedrawCount();

    frame.idle();
    EXPECT_EQ(frame.getRedrawCount(), passes) << "a clean frame draws nothing";

    left->colour = kGreenCColor;
    right->colour = kGreenCColor;
    right->setDirty(true);
    middle->setValue(1.0f);  // dirty by its value alone
    frame.idle();
    EXPECT_EQ(stripIndexAt(frame, 30, 10), 1);
    EXPECT_EQ(frame.getBuffer().pixel(50, 10), 0xFF00FF00u) << "marked view redrawn";
    EXPECT_EQ(frame.getBuffer().pixel(10, 10), 0xFFFF0000u) << "pixel outside the dirty areas";
    EXPECT_FALSE(middle->isDirty());
    EXPECT_FALSE(frame.isDirty());

    // invalid() asks for the area and takes the view as drawn.
    left->invalid();
    EXPECT_FALSE(left->isDirty());
    frame.idle();
    EXPECT_EQ(frame.getBuffer().pixel(10, 10), 0xFF00FF00u);
}

TEST_F(ToolkitTest, SettingAValueOnlyStoresItAndTheRedrawWaitsForIdle) {
    CFrame frame(CRect(0, 0, 10, 10), nullptr, nullptr);
    CMovieBitmap* meter = addStrip(frame, CRect(0, 0, 10, 10), 4);
    frame.idle();
    meter->setValue(1.0f);
    EXPECT_EQ(stripIndexAt(frame, 5, 5), 0);
    EXPECT_TRUE(meter->isDirty());
    frame.idle();
    EXPECT_EQ(stripIndexAt(frame, 5, 5), 3);
}

TEST_F(ToolkitTest, FrameMarkedDirtyRedrawsEverything) {
    CFrame frame(CRect(0, 0, 30, 10), nullptr, nullptr);
    PaintView* a = new PaintView(CRect(0, 0, 10, 10));
    PaintView* b = new PaintView(CRect(20, 0, 30, 10));
    frame.addView(a);
    frame.addView(b);
    frame.idle();
    a->colour = kBlueCColor;
    b->colour = kBlueCColor;
    frame.setDirty(true);
    frame.idle();
    EXPECT_EQ(frame.getBuffer().pixel(5, 5), 0xFF0000FFu);
    EXPECT_EQ(frame.getBuffer().pixel(25, 5), 0xFF0000FFu);
}

// Pixels within the rectangle whose colour is close to the given one.
int countNear(const CFrame& frame, const CRect& r, std::uint32_t rgb, int tolerance) {
    int n = 0;
    for (CCoord y = r.top; y < r.bottom; ++y) {
        for (CCoord x = r.left; x < r.right; ++x) {
            const std::uint32_t p = frame.getBuffer().pixel(x, y);
            bool near = true;
            for (int shift : {16, 8, 0}) {
                const int d =
                    static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF);
                near = near && d <= tolerance && d >= -tolerance;
            }
            n += near ? 1 : 0;
        }
    }
    return n;
}

TEST_F(ToolkitTest, TextLabelDrawsGlyphsInItsColourWithinItsRectangle) {
    CFrame frame(CRect(0, 0, 100, 40), nullptr, nullptr);
    CBitmap* back = makeSolid(100, 40, 0xFF000000u);
    frame.setBackground(back);
    back->forget();
    CTextLabel* label = new CTextLabel(CRect(20, 10, 66, 28), "--");
    label->setFontColor(MakeCColor(255, 0, 0, 255));
    label->setTransparency(true);
    label->setText("OFF");
    EXPECT_STREQ(label->getText(), "OFF");
    frame.addView(label);
    frame.idle();
    const CRect inside(20, 10, 66, 28);
    EXPECT_GT(countNear(frame, inside, 0xFF0000u, 10), 10) << "solid red glyph pixels";
    // No background fill: the black picture shows between the glyphs.
    EXPECT_GT(countNear(frame, inside, 0x000000u, 0), 300);
    // Nothing outside the label's rectangle.
    EXPECT_EQ(countNear(frame, CRect(0, 0, 100, 10), 0x000000u, 0), 1000);
    EXPECT_EQ(countNear(frame, CRect(0, 28, 100, 40), 0x000000u, 0), 1200);

    // Centred: as much ink left of the middle as right of it, roughly.
    int leftInk = 0;
    int rightInk = 0;
    for (CCoord y = 10; y < 28; ++y) {
        for (CCoord x = 20; x < 66; ++x) {
            const int red = static_cast<int>((frame.getBuffer().pixel(x, y) >> 16) & 0xFF);
            (x < 43 ? leftInk : rightInk) += red;
        }
    }
    EXPECT_GT(leftInk, 0);
    EXPECT_NEAR(static_cast<double>(leftInk) / rightInk, 1.0, 0.5);
}

TEST_F(ToolkitTest, LargerFontAndAlphaColourAndOpaqueBackground) {
    CFrame frame(CRect(0, 0, 120, 40), nullptr, nullptr);
    frame.setBackgroundColor(kWhiteCColor);
    CTextLabel* small = new CTextLabel(CRect(0, 0, 60, 40), "1.2");
    CTextLabel* big = new CTextLabel(CRect(60, 0, 120, 40), "1.2");
    big->setFont(kNormalFontVeryBig);
    for (CTextLabel* l : {small, big}) {
        l->setFontColor(MakeCColor(0, 0, 0, 255));
        l->setTransparency(true);
        frame.addView(l);
    }
    frame.idle();
    auto ink = [&](const CRect& r) {
        return r.width() * r.height() - countNear(frame, r, 0xFFFFFFu, 0);
    };
    EXPECT_GT(ink(CRect(60, 0, 120, 40)), ink(CRect(0, 0, 60, 40)) * 3 / 2)
        << "18 pixels is the bigger font";

    // A half-transparent colour blends; an opaque label fills its back colour.
    big->setFontColor(MakeCColor(0, 0, 0, 128));
    small->setTransparency(false);
    small->setBackColor(MakeCColor(0, 0, 255, 255));
    frame.idle();
    EXPECT_EQ(countNear(frame, CRect(60, 0, 120, 40), 0x000000u, 20), 0) << "no solid black";
    EXPECT_GT(countNear(frame, CRect(60, 0, 120, 40), 0x808080u, 20), 5);
    EXPECT_EQ(frame.getBuffer().pixel(1, 1), 0xFF0000FFu);
}

TEST_F(ToolkitTest, OffscreenFrameWritesAPngThatReadsBackTheSame) {
    CFrame frame(CRect(0, 0, 30, 20), nullptr, nullptr);
    addStrip(frame, CRect(5, 5, 15, 15), 2, 1.0f);
    frame.idle();
    const std::string path = std::string(FLM_BINARY_DIR) + "/gui_snapshot_test.png";
    std::remove(path.c_str());
    ASSERT_TRUE(frame.writePng(path.c_str()));

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    ASSERT_EQ(image.width, 30u);
    ASSERT_EQ(image.height, 20u);
    for (CCoord y = 0; y < 20; ++y) {
        for (CCoord x = 0; x < 30; ++x) {
            const std::uint32_t p = frame.getBuffer().pixel(x, y);
            const unsigned char* q = &rgba[static_cast<std::size_t>((y * 30 + x) * 4)];
            ASSERT_EQ(q[0], (p >> 16) & 0xFF);
            ASSERT_EQ(q[1], (p >> 8) & 0xFF);
            ASSERT_EQ(q[2], p & 0xFF);
            ASSERT_EQ(q[3], 255);
        }
    }
    std::remove(path.c_str());
    EXPECT_FALSE(frame.writePng("/nonexistent-folder/x.png"));
}

// --- editor base -----------------------------------------------------------

std::vector<std::pair<VstInt32, VstInt32>> gHostCalls;  // opcode, index

VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float) {
    gHostCalls.push_back({opcode, index});
    return 0;
}

class TestEffect : public AudioEffectX {
  public:
    TestEffect() : AudioEffectX(recordingHost, 1, 53) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

// A small editor: a lamp with tag 8 and a knob with tag 7.
class TestEditor : public AEffGUIEditor {
  public:
    explicit TestEditor(AudioEffect* owner) : AEffGUIEditor(owner) {
        rect.top = 0;
        rect.left = 0;
        rect.bottom = 40;
        rect.right = 80;
    }
    bool open(void* window) override {
        AEffGUIEditor::open(window);
        frame = new CFrame(CRect(0, 0, 80, 40), window, this);
        CBitmap* lampPicture = makeStrip(20, 20, 2);
        lamp = new COnOffButton(CRect(0, 0, 20, 20), nullptr, 8, lampPicture);
        lampPicture->forget();
        frame->addView(lamp);
        knob = new CAnimKnob(CRect(40, 0, 80, 40), nullptr, 7, 1, 40, nullptr);
        frame->addView(knob);
        return true;
    }
    void close() override {
        delete frame;
        frame = nullptr;
        AEffGUIEditor::close();
    }
    void idle() override {
        ++idleCalls;
        redrawsBefore = frame != nullptr ? frame->getRedrawCount() : 0;
        AEffGUIEditor::idle();
        if (frame != nullptr && frame->getRedrawCount() != redrawsBefore) {
            ++idlesThatRedrew;
        }
    }
    CFrame* getFrameForTest() const { return frame; }
    COnOffButton* lamp = nullptr;
    CAnimKnob* knob = nullptr;
    int idleCalls = 0;
    int idlesThatRedrew = 0;
    int32 redrawsBefore = 0;
};

TEST_F(ToolkitTest, EditorBaseAnswersItsRectangleAndRegistersWithTheEffect) {
    TestEffect effect;
    TestEditor* editor = new TestEditor(&effect);  // the effect deletes it
    EXPECT_EQ(effect.getEditor(), editor);
    ERect* r = nullptr;
    ASSERT_TRUE(editor->getRect(&r));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->right, 80);
    EXPECT_EQ(r->bottom, 40);
    EXPECT_TRUE(AEffGUIEditor::setKnobMode(kLinearMode));
    EXPECT_EQ(editor->getKnobMode(), kLinearMode);
}

TEST_F(ToolkitTest, ControlGesturesReachTheEffectWithTheTag) {
    TestEffect effect;
    TestEditor* editor = new TestEditor(&effect);
    AEffGUIEditor::setKnobMode(kLinearMode);
    ASSERT_TRUE(editor->open(nullptr));
    gHostCalls.clear();
    guitest::drag(*editor->getFrameForTest(), CPoint(60, 20), {CPoint(60, 10), CPoint(60, 0)});
    ASSERT_EQ(gHostCalls.size(), 2u);
    EXPECT_EQ(gHostCalls[0], std::make_pair(VstInt32{hostBeginEdit}, VstInt32{7}));
    EXPECT_EQ(gHostCalls[1], std::make_pair(VstInt32{hostEndEdit}, VstInt32{7}));
    editor->close();
}

TEST_F(ToolkitTest, IdleRedrawsButNotWhileTheToolkitsOwnIdleStepRuns) {
    TestEffect effect;
    TestEditor* editor = new TestEditor(&effect);
    editor->idle();  // no frame: nothing to do, nothing breaks
    ASSERT_TRUE(editor->open(nullptr));
    editor->idle();
    EXPECT_EQ(editor->idlesThatRedrew, 1);
    CFrame& frame = *editor->getFrameForTest();
    EXPECT_EQ(stripIndexAt(frame, 10, 10), 0);

    // The lamp runs the idle step before it notifies: the editor's idle runs,
    // its frame redraw is held back, and the pending repaint shows the lamp.
    const int calls = editor->idleCalls;
    const int redrew = editor->idlesThatRedrew;
    guitest::click(frame, 10, 10);
    EXPECT_EQ(editor->idleCalls, calls + 1);
    EXPECT_EQ(editor->idlesThatRedrew, redrew);
    EXPECT_EQ(stripIndexAt(frame, 10, 10), 1) << "the repaint of what was invalidated";
    EXPECT_EQ(editor->lamp->getValue(), 1.0f);
    editor->close();
}

TEST_F(ToolkitTest, ClosingTheWindowReleasesEveryView) {
    TestEffect effect;
    TestEditor* editor = new TestEditor(&effect);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(editor->open(nullptr));
        editor->idle();
        editor->close();
        EXPECT_EQ(CReferenceCounter::getLiveObjectCount(), baseline_);
    }
}

}  // namespace
