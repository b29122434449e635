#include "platform/gui/file_selector.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace VSTGUI {

namespace {

std::atomic<DialogRunner> dialogRunner{nullptr};
std::atomic<unsigned long> parentWindow{0};

// A bounded copy of a fixed-size text field.
std::string fieldText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// The extension the first file type names ("xml"), when it is plain letters
// and digits; empty otherwise.
std::string extensionOf(const VstFileSelect& select) {
    if (select.nbFileTypes < 1 || select.fileTypes == nullptr) {
        return std::string();
    }
    const VstFileType& type = select.fileTypes[0];
    const char* fields[] = {type.unixType, type.dosType, type.macType};
    for (const char* f : fields) {
        std::string ext = fieldText(f, sizeof type.unixType);
        bool plain = !ext.empty();
        for (char c : ext) {
            plain = plain && std::isalnum(static_cast<unsigned char>(c)) != 0;
        }
        if (plain) {
            return ext;
        }
    }
    return std::string();
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder the dialog starts in: "~" at the front stands for $HOME (there
// is no shell to expand it); a folder that does not exist falls back to $HOME.
std::string startFolder(const char* initialPath) {
    const char* homeEnv = std::getenv("HOME");
    const std::string home = homeEnv != nullptr && homeEnv[0] == '/' ? homeEnv : "";
    std::string folder = initialPath != nullptr ? fieldText(initialPath, 1024) : "";
    if (!folder.empty() && folder[0] == '~' && (folder.size() == 1 || folder[1] == '/')) {
        folder = home.empty() ? std::string() : home + folder.substr(1);
    }
    if (!isDirectory(folder)) {
        folder = home;
    }
    if (folder.empty()) {
        return folder;
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// True when the last path component has an extension ("name.ext"); a dot
// that starts the name does not count.
bool hasExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && dot > start && dot + 1 < path.size();
}

}  // namespace

CFileSelector::CFileSelector(void* effect) : effect_(effect) {
    (void)effect_;
}

void CFileSelector::setDialogRunner(DialogRunner runner) {
    dialogRunner.store(runner);
}

void CFileSelector::setParentWindow(unsigned long windowId) {
    parentWindow.store(windowId);
}

std::vector<std::string> CFileSelector::buildArguments(const VstFileSelect& select,
                                                       unsigned long parent) {
    std::vector<std::string> argv = {"zenity", "--file-selection", "--modal"};
    argv.push_back("--title=" + fieldText(select.title, sizeof select.title));
    if (select.command == kVstFileSave) {
        argv.push_back("--save");
        argv.push_back("--confirm-overwrite");
    }
    const std::string folder = startFolder(select.initialPath);
    if (!folder.empty()) {
        argv.push_back("--filename=" + folder);
    }
    const std::string ext = extensionOf(select);
    if (!ext.empty()) {
        std::string name = fieldText(select.fileTypes[0].name, sizeof select.fileTypes[0].name);
        if (name.empty() || name.find('|') != std::string::npos) {
            name.clear();
            for (char c : ext) {
                name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            name += " files";
        }
        argv.push_back("--file-filter=" + name + " | *." + ext);
    }
    if (parent != 0) {
        argv.push_back("--attach=" + std::to_string(parent));
    }
    return argv;
}

DialogOutcome CFileSelector::runProcess(const std::vector<std::string>& argv,
                                        std::size_t outputLimit) {
    DialogOutcome outcome;
    if (argv.empty()) {
        return outcome;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // No shell: the title and the folder reach the program as plain arguments.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return outcome;
    }
    outcome.started = true;
    // Keep at most limit + 1 bytes (enough to see an answer is too long) but
    // drain the rest, so the program never blocks on a full pipe.
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(fds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        const std::size_t room = outputLimit + 1 - std::min(outcome.output.size(), outputLimit + 1);
        outcome.output.append(chunk, std::min(room, static_cast<std::size_t>(n)));
    }
    close(fds[0]);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited == pid && WIFEXITED(status)) {
        outcome.exitStatus = WEXITSTATUS(status);
    }
    if (outcome.exitStatus == 127) {
        // The spawned child could not run the program.
        outcome.started = false;
    }
    return outcome;
}

VstInt32 CFileSelector::run(VstFileSelect* select) {
    if (select == nullptr || select->returnPath == nullptr ||
        (select->command != kVstFileLoad && select->command != kVstFileSave)) {
        return 0;
    }
    const std::size_t size =
        select->sizeReturnPath > 0 ? static_cast<std::size_t>(select->sizeReturnPath) : 1024;
    const std::vector<std::string> argv = buildArguments(*select, parentWindow.load());
    select->returnPath[0] = '\0';

    DialogRunner runner = dialogRunner.load();
    // The answer is the path and a line feed; the path must fit with its
    // terminator.
    const DialogOutcome outcome = runner != nullptr ? runner(argv, size) : runProcess(argv, size);
    if (!outcome.started || outcome.exitStatus != 0 || outcome.output.size() > size) {
        return 0;
    }
    std::string path = outcome.output;
    if (!path.empty() && path.back() == '\n') {
        path.pop_back();
    }
    if (path.empty() || path[0] != '/' || path.find('\n') != std::string::npos ||
        path.find('\0') != std::string::npos) {
        return 0;
    }
    if (select->command == kVstFileLoad) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return 0;
        }
    } else {
        if (path.back() == '/') {
            return 0;
        }
        const std::string ext = extensionOf(*select);
        if (!ext.empty() && !hasExtension(path)) {
            path += "." + ext;
        }
    }
    if (path.size() + 1 > size) {
        return 0;
    }
    std::memcpy(select->returnPath, path.c_str(), path.size() + 1);
    return 1;
}

}  // namespace VSTGUI
