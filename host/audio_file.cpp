#include "host/audio_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/plugin_host.h"

namespace flmhost {

namespace {

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

}  // namespace

InputFile::InputFile(const std::string& path) : path_(path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        throw HostError("cannot read input " + quoted(path) + ": " + std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        throw HostError("cannot read input " + quoted(path) + ": it is a directory");
    }
    if (access(path.c_str(), R_OK) != 0) {
        throw HostError("cannot read input " + quoted(path) + ": " + std::strerror(errno));
    }
    file_ = sf_open(path.c_str(), SFM_READ, &info_);
    if (file_ == nullptr) {
        throw HostError("unsupported audio format in " + quoted(path) + ": " +
                        sf_strerror(nullptr));
    }
    if (info_.channels < 1 || info_.channels > 2) {
        const int channels = info_.channels;
        sf_close(file_);
        file_ = nullptr;
        throw HostError("unsupported audio format in " + quoted(path) + ": " +
                        std::to_string(channels) + " channels (mono or stereo only)");
    }
}

InputFile::~InputFile() {
    if (file_ != nullptr) {
        sf_close(file_);
    }
}

int InputFile::read(float* interleaved, int frames) {
    const sf_count_t got = sf_readf_float(file_, interleaved, frames);
    if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR) {
        throw HostError("cannot read input " + quoted(path_) + ": " + sf_strerror(file_));
    }
    return static_cast<int>(got);
}

OutputFile::OutputFile(const std::string& path, int sampleRate, int channels)
    : temp_(path, "output") {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    file_ = sf_open_fd(temp_.fd(), SFM_WRITE, &info, SF_TRUE);
    if (file_ == nullptr) {
        temp_.fail(sf_strerror(nullptr));
    }
    // libsndfile closes the descriptor with the file.
    temp_.releaseFd();
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) {
        sf_close(file_);
    }
}

void OutputFile::write(const float* interleaved, int frames) {
    if (sf_writef_float(file_, interleaved, frames) != frames) {
        temp_.fail(sf_strerror(file_));
    }
}

void OutputFile::commit() {
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0) {
        temp_.fail(sf_error_number(closed));
    }
    temp_.commit();
}

}  // namespace flmhost
