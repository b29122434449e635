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

// The temporary output of the run, removed should the run be interrupted.
char gPendingTemp[4096];

extern "C" void removePendingTemp(int signal) {
    if (gPendingTemp[0] != '\0') {
        unlink(gPendingTemp);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watchTemp(const std::string& path) {
    std::snprintf(gPendingTemp, sizeof gPendingTemp, "%s", path.c_str());
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(s, removePendingTemp);
    }
}

void forgetTemp() {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(s, SIG_DFL);
    }
    gPendingTemp[0] = '\0';
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

OutputFile::OutputFile(const std::string& path, int sampleRate, int channels) : path_(path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        throw HostError("cannot write output " + quoted(path) + ": it is a directory");
    }
    std::string pattern = directoryOf(path) + "/." + baseOf(path) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        throw HostError("cannot write output " + quoted(path) + ": " + std::strerror(errno));
    }
    tempPath_ = name.data();
    watchTemp(tempPath_);
    // mkstemp makes the file private; give it the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file_ == nullptr) {
        const std::string why = sf_strerror(nullptr);
        close(fd);
        unlink(tempPath_.c_str());
        forgetTemp();
        throw HostError("cannot write output " + quoted(path) + ": " + why);
    }
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) {
        sf_close(file_);
    }
    if (!committed_) {
        unlink(tempPath_.c_str());
    }
    forgetTemp();
}

void OutputFile::write(const float* interleaved, int frames) {
    if (sf_writef_float(file_, interleaved, frames) != frames) {
        throw HostError("cannot write output " + quoted(path_) + ": " + sf_strerror(file_));
    }
}

void OutputFile::commit() {
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0) {
        throw HostError("cannot write output " + quoted(path_) + ": " + sf_error_number(closed));
    }
    if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        throw HostError("cannot write output " + quoted(path_) + ": " + std::strerror(errno));
    }
    committed_ = true;
}

}  // namespace flmhost
