#include "host/channel_buffers.h"

#include <algorithm>
#include <cstddef>

namespace flmhost {

ChannelBuffers::ChannelBuffers(int inputs, int outputs, int maxFrames)
    : in_(static_cast<std::size_t>(inputs),
          std::vector<float>(static_cast<std::size_t>(maxFrames))),
      out_(static_cast<std::size_t>(outputs),
           std::vector<float>(static_cast<std::size_t>(maxFrames))) {
    for (auto& channel : in_) {
        inputPointers_.push_back(channel.data());
    }
    inputPointers_.push_back(nullptr);
    for (auto& channel : out_) {
        outputPointers_.push_back(channel.data());
    }
    outputPointers_.push_back(nullptr);
}

void ChannelBuffers::fill(const float* interleaved, int channels, int frames) {
    const auto n = static_cast<std::size_t>(frames);
    const auto stride = static_cast<std::size_t>(channels);
    for (std::size_t c = 0; c < in_.size(); ++c) {
        float* to = in_[c].data();
        if (in_.size() == 1 && channels == 2) {
            for (std::size_t k = 0; k < n; ++k) {
                to[k] = 0.5f * (interleaved[2 * k] + interleaved[2 * k + 1]);
            }
        } else if (c < stride) {
            for (std::size_t k = 0; k < n; ++k) {
                to[k] = interleaved[stride * k + c];
            }
        } else {
            std::fill(to, to + n, 0.0f);
        }
    }
}

void ChannelBuffers::clear(int frames) {
    for (auto& channel : in_) {
        std::fill(channel.begin(), channel.begin() + frames, 0.0f);
    }
}

void ChannelBuffers::takeStereo(float* interleaved, int frames) const {
    const auto n = static_cast<std::size_t>(frames);
    for (std::size_t k = 0; k < n; ++k) {
        const float left = out_.empty() ? 0.0f : out_[0][k];
        const float right = out_.size() > 1 ? out_[1][k] : left;
        interleaved[2 * k] = left;
        interleaved[2 * k + 1] = right;
    }
}

}  // namespace flmhost
