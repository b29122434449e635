#include "host/temp_file.h"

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

// The temporary file of the run, removed should the run be interrupted.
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

TempFile::TempFile(const std::string& path, const std::string& what) : path_(path), what_(what) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        fail("it is a directory");
    }
    std::string pattern = directoryOf(path) + "/." + baseOf(path) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0) {
        fail(std::strerror(errno));
    }
    tempPath_ = name.data();
    watchTemp(tempPath_);
    // mkstemp makes the file private; give it the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
}

TempFile::~TempFile() {
    if (fd_ >= 0) {
        close(fd_);
    }
    if (!committed_) {
        unlink(tempPath_.c_str());
    }
    forgetTemp();
}

int TempFile::releaseFd() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void TempFile::commit() {
    if (fd_ >= 0) {
        const int fd = releaseFd();
        if (close(fd) != 0) {
            fail(std::strerror(errno));
        }
    }
    if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        fail(std::strerror(errno));
    }
    committed_ = true;
}

void TempFile::fail(const std::string& why) const {
    throw HostError("cannot write " + what_ + " '" + path_ + "': " + why);
}

}  // namespace flmhost
