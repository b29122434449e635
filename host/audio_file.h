// Audio files for the host: any mono or stereo file libsndfile reads in, and a
// 32-bit float WAV out (stereo, or mono for the library path's mono type) that
// appears under its name only when complete.
#pragma once

#include <sndfile.h>

#include <string>

#include "host/temp_file.h"

namespace flmhost {

class InputFile {
  public:
    // Throws HostError naming the problem: missing, unreadable, not audio, or
    // more than two channels.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    int channels() const { return info_.channels; }
    int sampleRate() const { return info_.samplerate; }
    long long frames() const { return static_cast<long long>(info_.frames); }

    // Reads up to frames interleaved frames; returns how many were read.
    int read(float* interleaved, int frames);

  private:
    std::string path_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
};

class OutputFile {
  public:
    // Creates a temporary file beside path; throws HostError when the place
    // cannot be written. Stereo unless told otherwise.
    OutputFile(const std::string& path, int sampleRate, int channels = 2);
    // Removes the temporary file unless commit succeeded.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appends interleaved frames; throws HostError on a write failure.
    void write(const float* interleaved, int frames);
    // Closes the file and renames it into place.
    void commit();

  private:
    TempFile temp_;
    SNDFILE* file_ = nullptr;
};

}  // namespace flmhost
