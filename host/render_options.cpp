#include "host/render_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/plugin_host.h"
#include "plugin/parameter_table.h"
#include "plugin/preset_document.h"

namespace flmhost {

namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (std::tolower(static_cast<unsigned char>(a[k])) !=
            std::tolower(static_cast<unsigned char>(b[k]))) {
            return false;
        }
    }
    return true;
}

// A whole non-negative decimal number that fits below limit, or -1.
long wholeNumber(const std::string& text, long limit) {
    if (text.empty() || text.size() > 9) {
        return -1;
    }
    long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        n = 10 * n + (c - '0');
    }
    return n < limit ? n : -1;
}

// What the preset functions need of the plug-in: its plain parameter calls,
// kept to the indices the plug-in has.
struct PresetTarget {
    PluginHost& plugin;
    float getParameter(int index) {
        return index >= 0 && index < plugin.parameterCount() ? plugin.parameter(index) : 0.0f;
    }
    void setParameter(int index, float value) {
        if (index >= 0 && index < plugin.parameterCount()) {
            plugin.setParameter(index, value);
        }
    }
};

// Preset files name this rig's parameters; another plug-in's would be set by
// index to values meant for other controls.
void checkPresetsApply(PluginHost& plugin, const char* option) {
    if (!plugin.isOurs()) {
        throw HostError(std::string("option ") + option +
                        " works only with this rig's own plug-in, not with '" +
                        plugin.modulePath() + "'");
    }
}

// The reader skips a file it cannot open; the host says why instead.
void checkReadable(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        throw HostError("preset file '" + path + "' is a directory");
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw HostError("cannot read preset file '" + path + "': " + std::strerror(errno));
    }
    std::fclose(file);
}

// Whether a file could be created or replaced at path, without touching it.
void checkWritable(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            throw HostError("cannot write preset file '" + path + "': it is a directory");
        }
        if (access(path.c_str(), W_OK) != 0) {
            throw HostError("cannot write preset file '" + path + "': " + std::strerror(errno));
        }
        return;
    }
    const auto slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        throw HostError("cannot write preset file '" + path + "': " + std::strerror(errno));
    }
}

// The entry 0..count-1 that name gives as a number, or whose text nameOf gives
// equals name in any case; -1 when none does.
template <typename NameOf>
int findByName(int count, const std::string& name, NameOf nameOf) {
    const long number = wholeNumber(name, count);
    if (number >= 0) {
        return static_cast<int>(number);
    }
    for (int i = 0; i < count; ++i) {
        if (sameIgnoringCase(nameOf(i), name)) {
            return i;
        }
    }
    return -1;
}

const std::string& optionArgument(const std::vector<std::string>& args, std::size_t& k) {
    if (k + 1 >= args.size()) {
        throw HostError("option " + args[k] + " needs an argument");
    }
    return args[++k];
}

}  // namespace

bool takePluginOption(const std::vector<std::string>& args, std::size_t& k, std::string& module) {
    if (args[k] != "--plugin") {
        return false;
    }
    module = optionArgument(args, k);
    if (module.empty()) {
        throw HostError("option --plugin needs a module file");
    }
    return true;
}

std::string parsePluginOnly(const char* command, const std::vector<std::string>& args) {
    std::string module;
    for (std::size_t k = 0; k < args.size(); ++k) {
        if (!takePluginOption(args, k, module)) {
            throw HostError(std::string(command) + " takes no arguments but --plugin FILE, got '" +
                            args[k] + "'");
        }
    }
    return module;
}

namespace {

// Takes one of the options every command that runs the plug-in shares.
bool takeSettingOption(const std::vector<std::string>& args, std::size_t& k,
                       RenderOptions& options) {
    const std::string& arg = args[k];
    if (takePluginOption(args, k, options.plugin)) {
        return true;
    }
    if (arg == "--program") {
        options.program = optionArgument(args, k);
        if (options.program.empty()) {
            throw HostError("option --program needs a program number or name");
        }
    } else if (arg == "--set") {
        const std::string& setting = optionArgument(args, k);
        const auto eq = setting.find('=');
        if (eq == std::string::npos || eq == 0) {
            throw HostError("option --set expects NAME=VALUE, got '" + setting + "'");
        }
        options.settings.push_back({setting.substr(0, eq), setting.substr(eq + 1)});
    } else if (arg == "--preset") {
        options.presetFile = optionArgument(args, k);
    } else if (arg == "--export") {
        options.exportFile = optionArgument(args, k);
    } else {
        return false;
    }
    return true;
}

// Takes an option of the library path at args[k] into options and returns
// true; false for any other argument.
bool takeLibraryOption(const std::vector<std::string>& args, std::size_t& k,
                       RenderOptions& options) {
    const std::string& arg = args[k];
    if (arg == "--via") {
        const std::string& via = optionArgument(args, k);
        if (via != "library" && via != "plugin") {
            throw HostError("option --via takes 'plugin' or 'library', got '" + via + "'");
        }
        options.viaLibrary = via == "library";
    } else if (arg == "--type") {
        options.type = optionArgument(args, k);
        if (options.type != "mono" && options.type != "stereo") {
            throw HostError("option --type takes 'mono' or 'stereo', got '" + options.type + "'");
        }
    } else if (arg == "--bypass") {
        options.bypass = true;
    } else if (arg == "--state-in") {
        options.stateIn = optionArgument(args, k);
    } else if (arg == "--state-out") {
        options.stateOut = optionArgument(args, k);
    } else {
        return false;
    }
    return true;
}

// The library path's options go only with it, and it reaches the plug-in
// through its host controls alone.
void checkLibraryOptions(const RenderOptions& options) {
    const bool libraryOnly = !options.type.empty() || options.bypass || !options.stateIn.empty() ||
                             !options.stateOut.empty();
    if (libraryOnly && !options.viaLibrary) {
        throw HostError("--type, --bypass, --state-in and --state-out need --via library");
    }
    if (options.viaLibrary &&
        (!options.program.empty() || !options.presetFile.empty() || !options.exportFile.empty())) {
        throw HostError(
            "--program, --preset and --export are not available with --via library, "
            "which reaches the plug-in through its host controls only");
    }
}

}  // namespace

RenderOptions parseRenderOptions(const std::vector<std::string>& args) {
    RenderOptions options;
    std::vector<std::string> positional;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (takeSettingOption(args, k, options) || takeLibraryOption(args, k, options)) {
            continue;
        }
        if (arg == "--block") {
            const std::string& text = optionArgument(args, k);
            const long n = wholeNumber(text, kMaxBlock + 1L);
            if (n <= 0) {
                throw HostError("block size '" + text + "' is not a positive integer (1 to " +
                                std::to_string(kMaxBlock) + ")");
            }
            options.block = static_cast<int>(n);
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw HostError("unknown option '" + arg + "'");
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) {
        throw HostError("render needs an input and an output file: render IN OUT [options]");
    }
    options.input = positional[0];
    options.output = positional[1];
    checkLibraryOptions(options);
    return options;
}

WindowOptions parseWindowOptions(const std::vector<std::string>& args, bool snapshot) {
    WindowOptions options;
    std::vector<std::string> positional;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (takeSettingOption(args, k, options.settings) ||
            (!snapshot && takeLibraryOption(args, k, options.settings))) {
            continue;
        }
        if (snapshot && arg == "--more") {
            options.more = true;
        } else if (!snapshot && arg == "--play") {
            options.play = optionArgument(args, k);
            if (options.play.empty()) {
                throw HostError("option --play needs an audio file");
            }
        } else if (!snapshot && arg == "--input") {
            options.input = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw HostError("unknown option '" + arg + "'");
        } else {
            positional.push_back(arg);
        }
    }
    if (!options.play.empty() && options.input) {
        throw HostError("options --play and --input exclude each other");
    }
    if (snapshot) {
        if (positional.size() != 1) {
            throw HostError("snapshot needs one output file: snapshot OUT.png [options]");
        }
        options.snapshot = positional[0];
    } else if (!positional.empty()) {
        throw HostError("window takes no file but options, got '" + positional[0] + "'");
    }
    checkLibraryOptions(options.settings);
    if (options.settings.viaLibrary && options.settings.bypass) {
        throw HostError("--bypass is for rendering; the window has its own controls");
    }
    if (options.settings.viaLibrary && (!options.play.empty() || options.input)) {
        throw HostError("--play and --input are not available with --via library");
    }
    return options;
}

int resolveParameter(PluginHost& plugin, const std::string& name) {
    return resolveParameter(
        plugin.parameterCount(), [&plugin](int i) { return plugin.parameterName(i); }, name,
        plugin.isOurs());
}

int resolveParameter(int count, const std::function<std::string(int)>& nameOf,
                     const std::string& name, bool presetKeys) {
    int index = findByName(count, name, nameOf);
    if (index < 0 && presetKeys) {
        index = findByName(std::min(count, flm::kParameterCount), name,
                           [](int i) { return std::string(flm::kParameterTable[i].presetKey); });
    }
    if (index < 0) {
        throw HostError("unknown parameter '" + name + "'");
    }
    return index;
}

int resolveProgram(PluginHost& plugin, const std::string& name) {
    const int program =
        findByName(plugin.programCount(), name, [&](int p) { return plugin.programName(p); });
    if (program < 0) {
        throw HostError("unknown program '" + name + "'");
    }
    return program;
}

float parseValue(const std::string& name, const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (text.empty() || end != begin + text.size() || errno == ERANGE || !std::isfinite(v) ||
        std::isspace(static_cast<unsigned char>(text[0]))) {
        throw HostError("value '" + text + "' for parameter '" + name + "' is not a number");
    }
    const auto value = static_cast<float>(v);
    if (!std::isfinite(value)) {
        throw HostError("value '" + text + "' for parameter '" + name + "' is out of range");
    }
    return value;
}

void applySettings(PluginHost& plugin, const RenderOptions& options) {
    // Resolve everything first, so that a bad name changes nothing.
    const int program = options.program.empty() ? -1 : resolveProgram(plugin, options.program);
    std::vector<std::pair<int, float>> values;
    for (const ParameterSetting& s : options.settings) {
        values.emplace_back(resolveParameter(plugin, s.name), parseValue(s.name, s.value));
    }
    if (!options.presetFile.empty()) {
        checkPresetsApply(plugin, "--preset");
        checkReadable(options.presetFile);
    }
    if (!options.exportFile.empty()) {
        checkPresetsApply(plugin, "--export");
        checkWritable(options.exportFile);
    }
    if (program >= 0) {
        plugin.setProgram(program);
    }
    if (!options.presetFile.empty()) {
        // A bad document prints the reader's own line and changes nothing.
        PresetTarget target{plugin};
        flm::loadPresetFromFile(options.presetFile.c_str(), &target);
    }
    for (const auto& v : values) {
        plugin.setParameter(v.first, v.second);
    }
}

void exportPreset(PluginHost& plugin, const RenderOptions& options) {
    if (options.exportFile.empty()) {
        return;
    }
    PresetTarget target{plugin};
    flm::savePresetToFile(options.exportFile.c_str(), &target);
}

}  // namespace flmhost
