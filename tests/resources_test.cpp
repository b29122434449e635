#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "resources/embedded_resources.h"

namespace {

struct ArtCase {
    int number;
    int width;
    int height;
    int subImages;
};

// Every picture the window loads, with the size and strip layout its controls expect.
const ArtCase kArt[] = {
    {128, 701, 336, 1}, {129, 20, 40, 2},   {130, 40, 3040, 76}, {131, 50, 3800, 76},
    {132, 6, 18, 2},    {133, 6, 18, 2},    {134, 35, 237, 3},   {135, 20, 21, 1},
    {136, 20, 40, 2},   {137, 20, 40, 2},   {138, 22, 415, 5},   {139, 12, 144, 4},
    {140, 20, 80, 4},   {153, 595, 186, 1},
};

struct Decoded {
    bool ok = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<unsigned char> rgba;
};

Decoded decode(const flm::EmbeddedResource& res) {
    Decoded out;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, res.data, res.size))
        return out;
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    out.ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return out;
}

std::string artName(const ::testing::TestParamInfo<ArtCase>& info) {
    return "Png" + std::to_string(info.param.number);
}

class ArtResource : public ::testing::TestWithParam<ArtCase> {};

TEST_P(ArtResource, DecodesToItsExactSize) {
    const ArtCase& c = GetParam();
    const flm::EmbeddedResource res = flm::findPngResource(c.number);
    ASSERT_NE(res.data, nullptr);
    ASSERT_GT(res.size, 8u);
    const Decoded d = decode(res);
    ASSERT_TRUE(d.ok) << "PNG " << c.number << " does not decode";
    EXPECT_EQ(d.width, static_cast<png_uint_32>(c.width));
    EXPECT_EQ(d.height, static_cast<png_uint_32>(c.height));
    EXPECT_EQ(c.height % c.subImages, 0);
}

INSTANTIATE_TEST_SUITE_P(WindowArt, ArtResource, ::testing::ValuesIn(kArt), artName);

class ArtStrip : public ::testing::TestWithParam<ArtCase> {};

std::vector<ArtCase> strips() {
    std::vector<ArtCase> out;
    for (const ArtCase& c : kArt)
        if (c.subImages > 1)
            out.push_back(c);
    return out;
}

TEST_P(ArtStrip, SubImagesDiffer) {
    // A strip whose frames are all alike would show the same picture for every value.
    const ArtCase& c = GetParam();
    const Decoded d = decode(flm::findPngResource(c.number));
    ASSERT_TRUE(d.ok);
    const std::size_t frameBytes = std::size_t(c.width) * std::size_t(c.height / c.subImages) * 4;
    for (int i = 1; i < c.subImages; ++i) {
        EXPECT_NE(0, std::memcmp(d.rgba.data() + std::size_t(i - 1) * frameBytes,
                                 d.rgba.data() + std::size_t(i) * frameBytes, frameBytes))
            << "PNG " << c.number << " frames " << i - 1 << " and " << i << " are identical";
    }
}

INSTANTIATE_TEST_SUITE_P(WindowArt, ArtStrip, ::testing::ValuesIn(strips()), artName);

// Pixel access into one sub-image of a decoded strip.
struct Strip {
    Decoded d;
    int frames;
    explicit Strip(int number, int frameCount)
        : d(decode(flm::findPngResource(number))), frames(frameCount) {}
    int frameHeight() const { return int(d.height) / frames; }
    const unsigned char* px(int frame, int x, int y) const {
        return d.rgba.data() +
               (std::size_t(frame * frameHeight() + y) * d.width + std::size_t(x)) * 4;
    }
    // Brightness 0..255 as seen over black (alpha applied).
    double luma(int frame, int x, int y) const {
        const unsigned char* p = px(frame, x, y);
        return (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) * p[3] / 255.0;
    }
};

TEST(WindowArtMeaning, LampsAreDarkThenLit) {
    struct Case {
        int number;
        int channel;  // 0 red, 2 blue: the colour that dominates when lit
    };
    for (Case c : {Case{136, 0}, Case{137, 2}}) {
        const Strip s(c.number, 2);
        ASSERT_TRUE(s.d.ok);
        EXPECT_GT(s.luma(1, 10, 10), s.luma(0, 10, 10) + 60) << c.number;
        const unsigned char* lit = s.px(1, 11, 11);
        EXPECT_GT(lit[c.channel], lit[1]) << c.number;
    }
}

TEST(WindowArtMeaning, LevelLampShowsDarkGreenAmberRed) {
    const Strip s(140, 4);
    ASSERT_TRUE(s.d.ok);
    const unsigned char* green = s.px(1, 11, 11);
    const unsigned char* amber = s.px(2, 11, 11);
    const unsigned char* red = s.px(3, 11, 11);
    EXPECT_LT(s.luma(0, 11, 11), 60);
    EXPECT_GT(green[1], green[0]);
    EXPECT_GT(amber[0], amber[2] + 80);
    EXPECT_GT(amber[1], amber[2] + 40);
    EXPECT_GT(red[0], red[1] + 80);
}

TEST(WindowArtMeaning, ChannelMeterLightsOneLampPerStepFromTheBottom) {
    const Strip s(139, 4);
    ASSERT_TRUE(s.d.ok);
    const int lampY[3] = {30, 18, 6};  // bottom green, middle amber, top red
    for (int frame = 0; frame < 4; ++frame) {
        for (int lamp = 0; lamp < 3; ++lamp) {
            const bool lit = frame == lamp + 1;
            const double l = s.luma(frame, 6, lampY[lamp]);
            if (lit) {
                EXPECT_GT(l, 120) << "frame " << frame << " lamp " << lamp;
            } else {
                EXPECT_LT(l, 60) << "frame " << frame << " lamp " << lamp;
            }
        }
    }
}

TEST(WindowArtMeaning, ChannelSelectorLampsFollowTheLever) {
    // 0: B (lower lamp), 1: both, 2: A (upper lamp).
    const Strip s(134, 3);
    ASSERT_TRUE(s.d.ok);
    const bool upper[3] = {false, true, true}, lower[3] = {true, true, false};
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(s.luma(frame, 18, 11) > 100, upper[frame]) << frame;
        EXPECT_EQ(s.luma(frame, 18, 69) > 100, lower[frame]) << frame;
    }
}

// Mean height of the bright (white or chrome) pixels of a frame's column band.
double brightCentreY(const Strip& s, int frame, int x0, int x1, double threshold) {
    double sum = 0, n = 0;
    for (int y = 0; y < s.frameHeight(); ++y) {
        for (int x = x0; x < x1; ++x) {
            if (s.luma(frame, x, y) > threshold) {
                sum += y;
                ++n;
            }
        }
    }
    return n > 0 ? sum / n : -1;
}

TEST(WindowArtMeaning, ToggleLeverPointsDownThenUp) {
    const Strip s(129, 2);
    ASSERT_TRUE(s.d.ok);
    // Only the lever's ball rises above the nut; look at the band outside the nut.
    double down = 0, up = 0;
    for (int y = 0; y < 4; ++y) {
        up += s.luma(1, 10, y);
        down += s.luma(0, 10, y);
    }
    EXPECT_GT(up, down + 100);
    down = up = 0;
    for (int y = 16; y < 20; ++y) {
        up += s.luma(1, 10, y);
        down += s.luma(0, 10, y);
    }
    EXPECT_GT(down, up + 100);
}

TEST(WindowArtMeaning, CabinetCapClimbsOneStepPerPosition) {
    const Strip s(138, 5);
    ASSERT_TRUE(s.d.ok);
    double previous = 1e9;
    for (int frame = 0; frame < 5; ++frame) {
        // The cap's white index line is the brightest thing in the strip.
        const double y = brightCentreY(s, frame, 4, 18, 200);
        ASSERT_GE(y, 0) << frame;
        EXPECT_LT(y, previous - 12) << frame;
        previous = y;
    }
    EXPECT_LT(previous, 83 / 5.0);
}

// Angle of the knob's white pointer, clockwise from 12 o'clock, in degrees.
double pointerAngle(const Strip& s, int frame) {
    const double c = s.frameHeight() / 2.0;
    double sx = 0, sy = 0;
    for (int y = 0; y < s.frameHeight(); ++y) {
        for (int x = 0; x < int(s.d.width); ++x) {
            const unsigned char* p = s.px(frame, x, y);
            const double dx = x + 0.5 - c, dy = y + 0.5 - c;
            const double r = std::sqrt(dx * dx + dy * dy);
            // The pointer is the only white on the black cap (inside the chrome skirt);
            // weighting by whiteness keeps its anti-aliased edges, so small turns count.
            const int white = std::min({p[0], p[1], p[2]}) * p[3] / 255;
            if (r < c * 0.45 && white > 120) {
                sx += (white - 120) * dx / r;
                sy += (white - 120) * dy / r;
            }
        }
    }
    return std::atan2(sx, -sy) * 180.0 / 3.14159265358979;
}

TEST(WindowArtMeaning, KnobsTurnClockwiseThroughThreeHundredDegrees) {
    for (int number : {130, 131}) {
        const Strip s(number, 76);
        ASSERT_TRUE(s.d.ok);
        EXPECT_NEAR(pointerAngle(s, 0), -150, 8) << number;
        EXPECT_NEAR(pointerAngle(s, 75), 150, 8) << number;
        double previous = -1e9;
        for (int frame = 0; frame < 76; ++frame) {
            const double a = pointerAngle(s, frame);
            EXPECT_NEAR(a, -150 + 300.0 * frame / 75, 8) << number << " frame " << frame;
            EXPECT_GT(a, previous) << number << " frame " << frame;
            previous = a;
        }
    }
}

TEST(WindowArtMeaning, TunerLedsPointTowardsTheNote) {
    struct Case {
        int number;
        bool pointsRight;
    };
    for (Case c : {Case{132, true}, Case{133, false}}) {
        const Strip s(c.number, 2);
        ASSERT_TRUE(s.d.ok);
        double left = 0, right = 0, dark = 0;
        for (int y = 0; y < 9; ++y) {
            left += s.px(1, 0, y)[0] + s.px(1, 1, y)[0];
            right += s.px(1, 4, y)[0] + s.px(1, 5, y)[0];
            for (int x = 0; x < 6; ++x) dark += s.luma(0, x, y);
        }
        // A triangle is wide at its back and narrow at its tip.
        if (c.pointsRight) {
            EXPECT_GT(left, right * 1.5) << c.number;
        } else {
            EXPECT_GT(right, left * 1.5) << c.number;
        }
        EXPECT_LT(dark / 54, 30) << c.number;
    }
}

TEST(EmbeddedResources, UnknownNumbersFindNothing) {
    for (int number : {-1, 0, 1, 127, 141, 152, 154, 1000}) {
        const flm::EmbeddedResource res = flm::findPngResource(number);
        EXPECT_EQ(res.data, nullptr) << number;
        EXPECT_EQ(res.size, 0u) << number;
    }
}

TEST(EmbeddedResources, HoldsExactlyTheWindowArt) {
    EXPECT_EQ(flm::kEmbeddedPngCount, sizeof(kArt) / sizeof(kArt[0]));
}

}  // namespace
