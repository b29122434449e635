// Sound while the window is open: a file looped through the plug-in, or the
// default sound input, played on the default sound output through PortAudio.
// Without a sound device the host keeps real-time pace on its own audio
// thread, so the plug-in sees the same traffic, silently.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/channel_buffers.h"

namespace flmhost {

class PluginHost;

class LiveAudio {
  public:
    enum class Source { None, File, Input };

    // Loads the file (Source::File) and finds the devices; throws HostError
    // when the file cannot be used.
    LiveAudio(PluginHost& plugin, Source source, const std::string& file);
    // Stops the sound if it runs.
    ~LiveAudio();
    LiveAudio(const LiveAudio&) = delete;
    LiveAudio& operator=(const LiveAudio&) = delete;

    // The rate the plug-in is to run at: the file's, the input device's, or
    // 44100 Hz.
    float sampleRate() const { return rate_; }
    // The longest block the plug-in is handed.
    int blockSize() const { return kMaxBlock; }
    // Starts processing on the audio thread (PortAudio's or our own); the
    // plug-in must have been told the rate and block size and be resumed.
    void start();
    void stop();

    static constexpr int kMaxBlock = 4096;

    // The audio path, run on the audio thread: fills the plug-in's inputs
    // from the source (input holds the device's frames for Source::Input),
    // processes in pieces of at most kMaxBlock and writes the output's
    // outputChannels (1 or 2) interleaved, unless output is null. No
    // allocation, locks or I/O.
    void render(const float* input, int inputChannels, float* output, int outputChannels,
                int frames);

  private:
    struct Device;

    void paceSilently();

    PluginHost& plugin_;
    Source source_;
    float rate_ = 44100.0f;
    std::vector<float> file_;  // interleaved
    int fileChannels_ = 0;
    std::size_t fileFrames_ = 0;
    std::size_t position_ = 0;
    ChannelBuffers buffers_;
    std::vector<float> scratchIn_;
    std::vector<float> scratchOut_;
    std::unique_ptr<Device> device_;
    std::thread pacer_;
    std::atomic<bool> running_{false};
};

}  // namespace flmhost
