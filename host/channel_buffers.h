// The plug-in's channel buffers for one block: however many inputs and
// outputs its record reports, filled from and read back into the interleaved
// mono or stereo frames of a file or a sound device.
#pragma once

#include <vector>

namespace flmhost {

class ChannelBuffers {
  public:
    // Room for blocks of up to maxFrames for a plug-in with the given numbers
    // of inputs and outputs; nothing is allocated after this.
    ChannelBuffers(int inputs, int outputs, int maxFrames);

    // Spreads frames of 1 or 2 interleaved channels over the plug-in's
    // inputs: a mono source feeds the first input and leaves the rest silent,
    // a stereo one feeds the first two (its mean, for a plug-in with one).
    void fill(const float* interleaved, int channels, int frames);
    // Silence on every input.
    void clear(int frames);
    // The first two outputs as interleaved stereo (a single output on both
    // sides, none as silence).
    void takeStereo(float* interleaved, int frames) const;

    float** inputs() { return inputPointers_.data(); }
    float** outputs() { return outputPointers_.data(); }

  private:
    std::vector<std::vector<float>> in_;
    std::vector<std::vector<float>> out_;
    // One more entry than channels, so a plug-in without any still gets a
    // valid array.
    std::vector<float*> inputPointers_;
    std::vector<float*> outputPointers_;
};

}  // namespace flmhost
