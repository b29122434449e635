#include "host/live_audio.h"

#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "host/audio_file.h"
#include "host/plugin_host.h"

namespace flmhost {

namespace {

// Longer files would not fit in memory to loop from.
constexpr std::size_t kMaxLoopSamples = std::size_t{1} << 27;
// Frames per block on our own audio thread.
constexpr int kPacedBlock = 512;

// The sound libraries report every device they probe and fail to find on
// standard error; the host says what matters in one line of its own.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

}  // namespace

// PortAudio's side: the library, the chosen devices and the open stream.
struct LiveAudio::Device {
    bool initialised = false;
    PaStream* stream = nullptr;
    int inputChannels = 0;
    int outputChannels = 0;

    ~Device() {
        QuietStderr quiet;
        if (stream != nullptr) {
            Pa_CloseStream(stream);
        }
        if (initialised) {
            Pa_Terminate();
        }
    }
};

LiveAudio::LiveAudio(PluginHost& plugin, Source source, const std::string& file)
    : plugin_(plugin),
      source_(source),
      buffers_(plugin.inputCount(), plugin.outputCount(), kMaxBlock) {
    if (source_ == Source::File) {
        InputFile input(file);
        const auto samples = static_cast<unsigned long long>(input.frames()) *
                             static_cast<unsigned>(input.channels());
        if (input.frames() <= 0) {
            throw HostError("cannot play '" + file + "': it holds no sound");
        }
        if (samples > kMaxLoopSamples) {
            throw HostError("cannot play '" + file + "': too long to loop from memory");
        }
        fileChannels_ = input.channels();
        file_.resize(static_cast<std::size_t>(samples));
        fileFrames_ =
            static_cast<std::size_t>(input.read(file_.data(), static_cast<int>(input.frames())));
        if (fileFrames_ == 0) {
            throw HostError("cannot play '" + file + "': it holds no sound");
        }
        rate_ = static_cast<float>(input.sampleRate());
    }
    scratchIn_.resize(static_cast<std::size_t>(kMaxBlock) * 2);
    scratchOut_.resize(static_cast<std::size_t>(kMaxBlock) * 2);
    if (source_ == Source::None) {
        return;
    }

    device_ = std::make_unique<Device>();
    const char* missing = nullptr;
    {
        QuietStderr quiet;
        device_->initialised = Pa_Initialize() == paNoError;
        const PaDeviceIndex out = device_->initialised ? Pa_GetDefaultOutputDevice() : paNoDevice;
        const PaDeviceIndex in = device_->initialised && source_ == Source::Input
                                     ? Pa_GetDefaultInputDevice()
                                     : paNoDevice;
        const PaDeviceInfo* outInfo = out != paNoDevice ? Pa_GetDeviceInfo(out) : nullptr;
        const PaDeviceInfo* inInfo = in != paNoDevice ? Pa_GetDeviceInfo(in) : nullptr;
        if (outInfo == nullptr || outInfo->maxOutputChannels < 1) {
            missing = "no sound output device";
        } else if (source_ == Source::Input &&
                   (inInfo == nullptr || inInfo->maxInputChannels < 1)) {
            missing = "no sound input device";
        } else {
            if (source_ == Source::Input) {
                rate_ = static_cast<float>(inInfo->defaultSampleRate);
            }
            PaStreamParameters outParams{};
            outParams.device = out;
            outParams.channelCount = std::min(2, outInfo->maxOutputChannels);
            outParams.sampleFormat = paFloat32;
            outParams.suggestedLatency = outInfo->defaultLowOutputLatency;
            PaStreamParameters inParams{};
            if (inInfo != nullptr) {
                inParams.device = in;
                inParams.channelCount = std::min(2, inInfo->maxInputChannels);
                inParams.sampleFormat = paFloat32;
                inParams.suggestedLatency = inInfo->defaultLowInputLatency;
            }
            auto callback = [](const void* input, void* output, unsigned long frames,
                               const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
                               void* user) -> int {
                auto* self = static_cast<LiveAudio*>(user);
                self->render(static_cast<const float*>(input), self->device_->inputChannels,
                             static_cast<float*>(output), self->device_->outputChannels,
                             static_cast<int>(frames));
                return paContinue;
            };
            const PaError opened =
                Pa_OpenStream(&device_->stream, inInfo != nullptr ? &inParams : nullptr, &outParams,
                              rate_, paFramesPerBufferUnspecified, paNoFlag, callback, this);
            if (opened != paNoError) {
                device_->stream = nullptr;
                missing = "the sound output cannot run at this rate";
            } else {
                device_->inputChannels = inInfo != nullptr ? inParams.channelCount : 0;
                device_->outputChannels = outParams.channelCount;
            }
        }
    }
    if (missing != nullptr) {
        std::fprintf(stderr, "flmhost: %s; the rig runs silently in real time at %g Hz\n", missing,
                     static_cast<double>(rate_));
        device_.reset();
    }
}

LiveAudio::~LiveAudio() {
    stop();
}

void LiveAudio::start() {
    if (source_ == Source::None || running_.exchange(true)) {
        return;
    }
    if (device_ != nullptr) {
        QuietStderr quiet;
        Pa_StartStream(device_->stream);
    } else {
        pacer_ = std::thread([this] { paceSilently(); });
    }
}

void LiveAudio::stop() {
    if (!running_.exchange(false)) {
        return;
    }
    if (device_ != nullptr) {
        QuietStderr quiet;
        Pa_StopStream(device_->stream);
    }
    if (pacer_.joinable()) {
        pacer_.join();
    }
}

void LiveAudio::paceSilently() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(kPacedBlock / static_cast<double>(rate_)));
    auto deadline = Clock::now();
    while (running_.load(std::memory_order_relaxed)) {
        render(nullptr, 0, scratchOut_.data(), 2, kPacedBlock);
        deadline += period;
        std::this_thread::sleep_until(deadline);
    }
}

void LiveAudio::render(const float* input, int inputChannels, float* output, int outputChannels,
                       int frames) {
    for (int done = 0; done < frames;) {
        const int n = std::min(frames - done, kMaxBlock);
        if (source_ == Source::File) {
            const auto channels = static_cast<std::size_t>(fileChannels_);
            for (int k = 0; k < n; ++k) {
                for (std::size_t c = 0; c < channels; ++c) {
                    scratchIn_[static_cast<std::size_t>(k) * channels + c] =
                        file_[position_ * channels + c];
                }
                position_ = position_ + 1 < fileFrames_ ? position_ + 1 : 0;
            }
            buffers_.fill(scratchIn_.data(), fileChannels_, n);
        } else if (input != nullptr) {
            buffers_.fill(
                input + static_cast<std::size_t>(done) * static_cast<std::size_t>(inputChannels),
                inputChannels, n);
        } else {
            buffers_.clear(n);
        }
        plugin_.process(buffers_.inputs(), buffers_.outputs(), n);
        if (output != nullptr) {
            float* to =
                output + static_cast<std::size_t>(done) * static_cast<std::size_t>(outputChannels);
            if (outputChannels == 2) {
                buffers_.takeStereo(to, n);
            } else {
                buffers_.takeStereo(scratchOut_.data(), n);
                for (int k = 0; k < n; ++k) {
                    to[k] = scratchOut_[2 * static_cast<std::size_t>(k)];
                }
            }
        }
        done += n;
    }
}

}  // namespace flmhost
