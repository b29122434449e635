#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "editor/preset_file_dialog.h"

namespace flm {

namespace {

bool isFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// The desktop entry of the XDG user-dirs file, with $HOME expanded; empty
// when there is none.
std::string xdgDesktopFolder(const std::string& home) {
    std::string configHome;
    const char* xdgConfig = std::getenv("XDG_CONFIG_HOME");
    if (xdgConfig != nullptr && xdgConfig[0] == '/') {
        configHome = xdgConfig;
    } else {
        configHome = withSlash(home) + ".config";
    }
    std::ifstream file(withSlash(configHome) + "user-dirs.dirs");
    const std::string key = "XDG_DESKTOP_DIR=";
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        std::string value = line.substr(start + key.size());
        if (value.size() < 2 || value.front() != '"') {
            continue;
        }
        const std::size_t close = value.find('"', 1);
        if (close == std::string::npos) {
            continue;
        }
        value = value.substr(1, close - 1);
        if (value.compare(0, 5, "$HOME") == 0) {
            value = home + value.substr(5);
        }
        if (!value.empty() && value[0] == '/') {
            return value;
        }
    }
    return std::string();
}

}  // namespace

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return found->pw_dir;
    }
    return "/";
}

std::string resolveDialogFolder(const char* initialPath) {
    const std::string path = initialPath != nullptr ? initialPath : "";
    const std::string home = homeFolder();
    if (path == "~/Desktop/" || path == "~/Desktop") {
        const std::string xdg = xdgDesktopFolder(home);
        if (isFolder(xdg)) {
            return withSlash(xdg);
        }
        const std::string desktop = withSlash(home) + "Desktop";
        if (isFolder(desktop)) {
            return withSlash(desktop);
        }
        return withSlash(home);
    }
    if (path == "~") {
        return withSlash(home);
    }
    if (path.compare(0, 2, "~/") == 0) {
        return withSlash(home) + path.substr(2);
    }
    return path;
}

bool forcePresetExtension(char* path, std::size_t capacity) {
    static const char kExtension[] = ".xml";
    const std::size_t length = std::strlen(path);
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    const std::size_t stem = dot != nullptr ? static_cast<std::size_t>(dot - path) : length;
    if (stem + sizeof kExtension > capacity) {
        return false;
    }
    std::memcpy(path + stem, kExtension, sizeof kExtension);
    return true;
}

}  // namespace flm
