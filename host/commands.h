// The host's commands. Each takes the arguments after its name, prints its
// result and returns the process exit code; failures throw HostError.
#pragma once

#include <string>
#include <vector>

namespace flmhost {

// render IN OUT [--program N|NAME] [--preset FILE] [--set NAME=VALUE]... [--block N]
//               [--export FILE]
int commandRender(const std::vector<std::string>& args);
// params: index, name, label, display text and value of every parameter.
int commandParams(const std::vector<std::string>& args);
// programs: number and name of every program.
int commandPrograms(const std::vector<std::string>& args);
// window [--play IN | --input] [settings...] [--export FILE]: the editor in a
// top-level X11 window until it is closed.
int commandWindow(const std::vector<std::string>& args);
// snapshot OUT.png [--more] [settings...]: the window drawn offscreen.
int commandSnapshot(const std::vector<std::string>& args);

}  // namespace flmhost
