// The host's audio side taken apart: how a file's or a device's frames are
// spread over a plug-in's channels and gathered back, the window's live sound
// path (looping, pieces no longer than the block the plug-in was told, no
// allocation), and the snapshot's PNG writer.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/channel_buffers.h"
#include "host/live_audio.h"
#include "host/plugin_host.h"
#include "host/png_file.h"
#include "tests/allocation_hook.h"
#include "tests/host_run.h"
#include "tests/test_support.h"

namespace {

using namespace flmtest;
using flmhost::ChannelBuffers;

const std::string kProbe = std::string(FLM_BINARY_DIR) + "/tests/probe_plugin.so";

TEST(ChannelBuffers, SpreadMonoAndStereoSourcesOverTheInputs) {
    const float mono[3] = {1.0f, 2.0f, 3.0f};
    const float stereo[6] = {1.0f, 10.0f, 2.0f, 20.0f, 3.0f, 30.0f};
    struct Case {
        int inputs;
        const float* source;
        int channels;
        std::vector<std::vector<float>> expected;  // one row per input
    };
    const Case cases[] = {
        {1, mono, 1, {{1, 2, 3}}},
        {2, mono, 1, {{1, 2, 3}, {0, 0, 0}}},
        {3, mono, 1, {{1, 2, 3}, {0, 0, 0}, {0, 0, 0}}},
        {1, stereo, 2, {{5.5f, 11, 16.5f}}},
        {2, stereo, 2, {{1, 2, 3}, {10, 20, 30}}},
        {4, stereo, 2, {{1, 2, 3}, {10, 20, 30}, {0, 0, 0}, {0, 0, 0}}},
        {0, stereo, 2, {}},
    };
    for (const Case& c : cases) {
        ChannelBuffers buffers(c.inputs, 2, 8);
        for (int i = 0; i < c.inputs; ++i) {
            std::fill(buffers.inputs()[i], buffers.inputs()[i] + 8, -7.0f);
        }
        buffers.fill(c.source, c.channels, 3);
        for (int i = 0; i < c.inputs; ++i) {
            const std::vector<float> got(buffers.inputs()[i], buffers.inputs()[i] + 3);
            EXPECT_EQ(got, c.expected[static_cast<std::size_t>(i)])
                << c.inputs << " inputs, " << c.channels << " channels, input " << i;
            EXPECT_EQ(buffers.inputs()[i][3], -7.0f) << "wrote past the block";
        }
        // The array always ends in a null entry, so even none is an array.
        EXPECT_EQ(buffers.inputs()[c.inputs], nullptr);
    }
}

TEST(ChannelBuffers, FirstTwoOutputsBecomeStereo) {
    struct Case {
        int outputs;
        std::vector<float> expected;  // interleaved, two frames
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        {1, {1, 1, 2, 2}},
        {2, {1, 10, 2, 20}},
        {3, {1, 10, 2, 20}},
    };
    for (const Case& c : cases) {
        ChannelBuffers buffers(1, c.outputs, 4);
        for (int o = 0; o < c.outputs; ++o) {
            const float scale = o == 0 ? 1.0f : 10.0f * static_cast<float>(o);
            buffers.outputs()[o][0] = scale;
            buffers.outputs()[o][1] = 2.0f * scale;
        }
        std::vector<float> stereo(4, -1.0f);
        buffers.takeStereo(stereo.data(), 2);
        EXPECT_EQ(stereo, c.expected) << c.outputs << " outputs";
    }
}

TEST(ChannelBuffers, ClearSilencesEveryInput) {
    ChannelBuffers buffers(2, 2, 4);
    const float stereo[4] = {1, 2, 3, 4};
    buffers.fill(stereo, 2, 2);
    buffers.clear(2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(buffers.inputs()[i][0], 0.0f);
        EXPECT_EQ(buffers.inputs()[i][1], 0.0f);
    }
}

class LiveAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = flm::test::freshScratchFolder("host_audio_test_work");
        // A ramp 1, 2, ..., 100 at 8 kHz, to see where the loop wraps.
        std::vector<float> ramp(100);
        for (std::size_t k = 0; k < ramp.size(); ++k) {
            ramp[k] = static_cast<float>(k + 1);
        }
        file = dir + "/ramp.wav";
        ASSERT_TRUE(writeMonoFloatWav(file, ramp, 8000));
    }

    std::string dir;
    std::string file;
};

TEST_F(LiveAudioTest, FileLoopsThroughThePluginInPiecesItWasToldOf) {
    // The probe inverts its one input and reports any block longer than the
    // size it was told as NaN; its second output carries the host's rate.
    flmhost::PluginHost plugin(kProbe);
    flmhost::LiveAudio audio(plugin, flmhost::LiveAudio::Source::File, file);
    EXPECT_EQ(audio.sampleRate(), 8000.0f);
    plugin.setSampleRate(audio.sampleRate());
    plugin.setBlockSize(audio.blockSize());
    plugin.resume();

    // Longer than one block, so the path must cut it in two.
    const int frames = flmhost::LiveAudio::kMaxBlock + 250;
    std::vector<float> out(2 * static_cast<std::size_t>(frames), 99.0f);
    audio.render(nullptr, 0, out.data(), 2, frames);
    for (int k = 0; k < frames; ++k) {
        ASSERT_EQ(out[2 * static_cast<std::size_t>(k)], -static_cast<float>(k % 100 + 1)) << k;
        ASSERT_EQ(out[2 * static_cast<std::size_t>(k) + 1], 8000.0f) << k;
    }
    // The next call goes on where the last one stopped.
    audio.render(nullptr, 0, out.data(), 2, 1);
    EXPECT_EQ(out[0], -static_cast<float>(frames % 100 + 1));

    // A one-channel device gets the left side.
    std::vector<float> mono(10, 99.0f);
    audio.render(nullptr, 0, mono.data(), 1, 10);
    EXPECT_EQ(mono[0], -static_cast<float>((frames + 1) % 100 + 1));
    EXPECT_EQ(mono[9], -static_cast<float>((frames + 10) % 100 + 1));
}

TEST_F(LiveAudioTest, DeviceInputReachesThePlugin) {
    flmhost::PluginHost plugin(kProbe);
    flmhost::LiveAudio audio(plugin, flmhost::LiveAudio::Source::Input, std::string());
    plugin.setBlockSize(audio.blockSize());
    const float input[6] = {0.5f, 9.0f, -0.25f, 9.0f, 1.0f, 9.0f};
    std::vector<float> out(6, 99.0f);
    // A stereo device feeding a plug-in with one input: the mean of both.
    audio.render(input, 2, out.data(), 2, 3);
    EXPECT_EQ(out[0], -4.75f);
    EXPECT_EQ(out[2], -4.375f);
    EXPECT_EQ(out[4], -5.0f);
}

TEST_F(LiveAudioTest, AudioThreadAllocatesNothingWhileItRuns) {
    flmhost::PluginHost plugin(kProbe);
    flmhost::LiveAudio audio(plugin, flmhost::LiveAudio::Source::File, file);
    plugin.setSampleRate(audio.sampleRate());
    plugin.setBlockSize(audio.blockSize());
    plugin.resume();
    audio.start();
    // Let the thread (PortAudio's or our own) get going, then watch it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const long before = allocation_hook::count.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long during = allocation_hook::count.load() - before;
    audio.stop();
    EXPECT_EQ(during, 0);
}

TEST_F(LiveAudioTest, FilesThatCannotBeLoopedAreHostErrors) {
    flmhost::PluginHost plugin(kProbe);
    const std::string empty = dir + "/empty.wav";
    ASSERT_TRUE(writeMonoFloatWav(empty, {}, 44100));
    for (const std::string& path : {empty, dir + "/missing.wav"}) {
        EXPECT_THROW(flmhost::LiveAudio(plugin, flmhost::LiveAudio::Source::File, path),
                     flmhost::HostError)
            << path;
    }
}

TEST(PngFile, WritesTheFrameAsRgbaHonouringTheStride) {
    const std::string dir = flm::test::freshScratchFolder("host_audio_test_work");
    // Two rows of three pixels, rows four pixels apart.
    const std::uint32_t pixels[8] = {0xFF102030, 0x80FF0000, 0x0000FF00, 0xDEADBEEF,
                                     0xFF0000FF, 0xFFFFFFFF, 0x7F010203, 0xDEADBEEF};
    const std::string path = dir + "/frame.png";
    flmhost::writePngFile(path, 3, 2, pixels, 16);

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr), 0);
    const std::vector<unsigned char> expected = {
        0x10, 0x20, 0x30, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x00, 0xFF, 0x00, 0x00,
        0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0x7F,
    };
    EXPECT_EQ(rgba, expected);
}

TEST(PngFile, AFailedWriteLeavesTheDestinationAsItWas) {
    const std::string dir = flm::test::freshScratchFolder("host_audio_test_work");
    const std::uint32_t pixel = 0xFF000000;
    EXPECT_THROW(flmhost::writePngFile(dir + "/no/such/folder/a.png", 1, 1, &pixel, 4),
                 flmhost::HostError);
    // A folder in the way is reported, not replaced.
    ASSERT_EQ(mkdir((dir + "/taken.png").c_str(), 0755), 0);
    EXPECT_THROW(flmhost::writePngFile(dir + "/taken.png", 1, 1, &pixel, 4), flmhost::HostError);
    EXPECT_EQ(listFolder(dir), std::vector<std::string>{"taken.png"})
        << "a temporary file was left";
}

}  // namespace
