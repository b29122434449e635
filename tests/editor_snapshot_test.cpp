// The window's pixels at start-up against a committed reference picture, so
// that a change of art or layout is a deliberate one.
//
// FLM_UPDATE_SNAPSHOTS=1 writes the reference again and the pictures under
// docs/ (start-up, MORE panel open, playing a tone with the tuner on).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/editor_test_support.h"
#include "tests/test_support.h"

namespace editor_test {
namespace {

const std::string kSource = FLM_SOURCE_DIR;
const std::string kReference = kSource + "/tests/data/window_startup.png";
constexpr int kChannelTolerance = 4;

bool updating() {
    const char* flag = std::getenv("FLM_UPDATE_SNAPSHOTS");
    return flag != nullptr && std::string(flag) == "1";
}

bool readPng(const std::string& path, VSTGUI::PixelBuffer& out) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    return !bytes.empty() && VSTGUI::decodePng(bytes.data(), bytes.size(), out);
}

int channelDifference(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d =
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        worst = std::max(worst, d);
    }
    return worst;
}

class EditorSnapshotTest : public EditorTest {
  protected:
    const VSTGUI::PixelBuffer& draw() {
        int w = 0, h = 0, stride = 0;
        const std::uint32_t* pixels = nullptr;
        EXPECT_TRUE(editor->snapshot(&w, &h, &stride, &pixels));
        return frame()->getBuffer();
    }
    void playTone(double hertz, int blocks) {
        std::vector<float> in(512), out0(512), out1(512);
        for (int b = 0; b < blocks; ++b) {
            for (int k = 0; k < 512; ++k) {
                in[static_cast<std::size_t>(k)] =
                    0.5f * static_cast<float>(
                               std::sin(2.0 * flm::test::kPi * hertz * (b * 512 + k) / 44100.0));
            }
            float* ins[2] = {in.data(), nullptr};
            float* outs[2] = {out0.data(), out1.data()};
            effect->processReplacing(ins, outs, 512);
        }
    }
};

TEST_F(EditorSnapshotTest, StartUpWindowMatchesItsReference) {
    openWindow();
    const VSTGUI::PixelBuffer& shown = draw();
    if (updating()) {
        ASSERT_TRUE(shown.writePng(kReference.c_str()));
    }
    VSTGUI::PixelBuffer reference;
    ASSERT_TRUE(readPng(kReference, reference))
        << "no reference at " << kReference << "; run with FLM_UPDATE_SNAPSHOTS=1 to make one";
    ASSERT_EQ(reference.width, shown.width);
    ASSERT_EQ(reference.height, shown.height);
    int differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            if (channelDifference(shown.pixel(x, y), reference.pixel(x, y)) > kChannelTolerance) {
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << "first difference at " << firstX << ", " << firstY;
}

TEST_F(EditorSnapshotTest, MorePanelAndPlayingDiffersFromStartUp) {
    openWindow();
    const std::vector<std::uint32_t> startUp = draw().pixels;
    editor->showMorePanel();
    const std::vector<std::uint32_t> panel = draw().pixels;
    EXPECT_NE(panel, startUp);
    // Only the panel's area changed.
    for (int y = 0; y < 336; y += 7) {
        for (int x = 0; x < 701; x += 7) {
            const bool inside = x >= 55 && x < 650 && y >= 77 && y < 263;
            if (!inside) {
                ASSERT_EQ(panel[static_cast<std::size_t>(y * 701 + x)],
                          startUp[static_cast<std::size_t>(y * 701 + x)])
                    << x << ", " << y;
            }
        }
    }
    if (updating()) {
        EXPECT_TRUE(frame()->writePng((kSource + "/docs/window_more_panel.png").c_str()));
    }
    editor->morePanelOpen = false;
    editor->showMainView();
    EXPECT_EQ(draw().pixels, startUp);
    if (updating()) {
        EXPECT_TRUE(frame()->writePng((kSource + "/docs/window_startup.png").c_str()));
    }
}

TEST_F(EditorSnapshotTest, PlayingATwoOctavesDownAShowsTheNoteAndLitMeters) {
    openWindow();
    clickRow(flm::kRowTunerButton);
    ASSERT_TRUE(effect->tunerOn);
    playTone(110.0, 200);  // A2, over two seconds
    clockNow() += 1000;
    editor->idle();
    auto* label = static_cast<VSTGUI::CTextLabel*>(row(flm::kRowTunerLabel));
    EXPECT_STREQ(label->getText(), "A");
    EXPECT_EQ(row(flm::kRowFlatLed)->getValue() + row(flm::kRowSharpLed)->getValue() > 0.0f, true);
    EXPECT_GT(row(60)->getValue(), 0.0f);
    draw();
    if (updating()) {
        EXPECT_TRUE(frame()->writePng((kSource + "/docs/window_playing.png").c_str()));
    }
}

}  // namespace
}  // namespace editor_test
