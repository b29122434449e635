// The command line of `flmhost render` and how its names and values resolve
// against a loaded plug-in.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace flmhost {

class PluginHost;

constexpr int kDefaultBlock = 512;
// Longer blocks only cost memory; this keeps sizes well inside 32 bits.
constexpr int kMaxBlock = 1 << 20;

struct ParameterSetting {
    std::string name;
    std::string value;
};

struct RenderOptions {
    std::string plugin;  // empty: our own module
    std::string input;
    std::string output;
    std::string program;  // empty: keep the plug-in's own
    std::vector<ParameterSetting> settings;
    std::string presetFile;  // empty: none to apply
    std::string exportFile;  // empty: none to write
    int block = kDefaultBlock;
    // --via library: through the host library binding instead of the record.
    bool viaLibrary = false;
    std::string type;      // library: "mono", "stereo", or empty for the input's
    bool bypass = false;   // library: Master Bypass on
    std::string stateIn;   // library: session file to restore, or empty
    std::string stateOut;  // library: session file to save, or empty
};

// The options of `flmhost window` and `flmhost snapshot`.
struct WindowOptions {
    RenderOptions settings;  // plug-in, program, preset, values, export
    std::string play;        // a file to loop through the plug-in; empty: none
    bool input = false;      // the default sound input through the plug-in
    std::string snapshot;    // the PNG to write (snapshot only)
    bool more = false;       // the MORE panel shown (snapshot only)
};

// Parses the arguments after "render"; throws HostError on a bad argument.
RenderOptions parseRenderOptions(const std::vector<std::string>& args);
// Parses the arguments after "window" (snapshot false) or "snapshot".
WindowOptions parseWindowOptions(const std::vector<std::string>& args, bool snapshot);
// The module named by "--plugin FILE", the only option of the listing
// commands; throws HostError on anything else.
std::string parsePluginOnly(const char* command, const std::vector<std::string>& args);
// Takes "--plugin FILE" at args[k] into module and returns true; false for any
// other argument.
bool takePluginOption(const std::vector<std::string>& args, std::size_t& k, std::string& module);

// A parameter by its reported name, its preset key or its index, compared
// without regard to case; throws HostError when none matches.
int resolveParameter(PluginHost& plugin, const std::string& name);
// The same among count parameters whose reported names nameOf gives.
int resolveParameter(int count, const std::function<std::string(int)>& nameOf,
                     const std::string& name, bool presetKeys = true);
// A program by its number or its name (case-insensitive).
int resolveProgram(PluginHost& plugin, const std::string& name);
// A normalised value written as a finite decimal number.
float parseValue(const std::string& name, const std::string& text);

// Selects the program, applies the preset file, then sets each value in the
// order given. Throws HostError, changing nothing, when the preset file cannot
// be read or the export file could not be written.
void applySettings(PluginHost& plugin, const RenderOptions& options);
// Writes the plug-in's current values to the export file, if one was given.
void exportPreset(PluginHost& plugin, const RenderOptions& options);

}  // namespace flmhost
