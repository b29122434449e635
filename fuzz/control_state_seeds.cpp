// Writes seed chunks for the control state fuzz target into a folder: one
// laid out like the plug-in's 53 continuous controls, and one with every
// entry type.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pluginlib/control_state.h"

namespace {

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: control_state_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<ControlStateEntry> plugin;
    for (int i = 0; i < 53; ++i) {
        ControlStateEntry e;
        e.name = fourCharText(fourCharCode(" ld ") + static_cast<OSType>(i));
        e.continuous = i / 52.0;
        plugin.push_back(e);
    }
    std::vector<ControlStateEntry> mixed(4);
    mixed[0] = {'d', " ld ", 0.25, 0};
    mixed[1] = {'l', "swch", 0.0, 1};
    mixed[2] = {'f', " ld!", 0.75, 0};
    mixed[3] = {'s', "bypa", 0.0, 1};
    if (!writeFile(folder + "/plugin_state.chunk", writeControlState(plugin)) ||
        !writeFile(folder + "/mixed_types.chunk", writeControlState(mixed))) {
        std::fprintf(stderr, "control_state_seeds: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
