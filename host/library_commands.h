// The host's commands that go through the host library binding.
#pragma once

#include <string>
#include <vector>

#include "host/render_options.h"

namespace flmhost {

// render IN OUT --via library [--type mono|stereo] [--bypass] [--state-in FILE]
//               [--state-out FILE] [--set NAME=VALUE]... [--block N]
int renderViaLibrary(const RenderOptions& options);
// window --via library [--type mono|stereo] [--state-in FILE] [--state-out FILE]
//        [--set NAME=VALUE]... [--plugin FILE]: the editor in the view's child
//        window, its idle driven through the binding.
int windowViaLibrary(const WindowOptions& options);
// pagetable: the module's control-surface page table, byte for byte.
int commandPageTable(const std::vector<std::string>& args);

}  // namespace flmhost
