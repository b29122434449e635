#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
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

TEST_P(ArtResource, SubImagesDiffer) {
    // A strip whose frames are all alike would show the same picture for every value.
    const ArtCase& c = GetParam();
    if (c.subImages < 2)
        GTEST_SKIP() << "single picture";
    const Decoded d = decode(flm::findPngResource(c.number));
    ASSERT_TRUE(d.ok);
    const std::size_t frameBytes = std::size_t(c.width) * (c.height / c.subImages) * 4;
    for (int i = 1; i < c.subImages; ++i) {
        EXPECT_NE(0, std::memcmp(d.rgba.data() + (i - 1) * frameBytes,
                                 d.rgba.data() + i * frameBytes, frameBytes))
            << "PNG " << c.number << " frames " << i - 1 << " and " << i << " are identical";
    }
}

INSTANTIATE_TEST_SUITE_P(WindowArt, ArtResource, ::testing::ValuesIn(kArt),
                         [](const ::testing::TestParamInfo<ArtCase>& info) {
                             return "Png" + std::to_string(info.param.number);
                         });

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
