// flmhost: drives the plug-in from the command line the way a plug-in host
// does, through its interface record only.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/commands.h"
#include "host/library_commands.h"
#include "host/plugin_host.h"
#include "host/validate.h"

namespace {

const char kUsage[] =
    "usage: flmhost render IN OUT [--program N|NAME] [--preset FILE] [--set NAME=VALUE]...\n"
    "                             [--block N] [--export FILE] [--plugin FILE]\n"
    "       flmhost params [--plugin FILE]\n"
    "       flmhost programs [--plugin FILE]\n"
    "       flmhost window [--play IN | --input] [--program N|NAME] [--preset FILE]\n"
    "                      [--set NAME=VALUE]... [--export FILE] [--plugin FILE]\n"
    "       flmhost snapshot OUT.png [--more] [--program N|NAME] [--preset FILE]\n"
    "                        [--set NAME=VALUE]... [--export FILE] [--plugin FILE]\n"
    "       flmhost render IN OUT --via library [--type mono|stereo] [--bypass]\n"
    "                             [--state-in FILE] [--state-out FILE] [--set NAME=VALUE]...\n"
    "                             [--block N] [--plugin FILE]\n"
    "       flmhost window --via library [--type mono|stereo] [--state-in FILE]\n"
    "                      [--state-out FILE] [--set NAME=VALUE]... [--plugin FILE]\n"
    "       flmhost pagetable\n"
    "       flmhost validate [--seed N] [--seconds S]\n"
    "--plugin loads another VST 2.4 plug-in module for Linux in place of this rig.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "render") {
            return flmhost::commandRender(args);
        }
        if (command == "params") {
            return flmhost::commandParams(args);
        }
        if (command == "programs") {
            return flmhost::commandPrograms(args);
        }
        if (command == "pagetable") {
            return flmhost::commandPageTable(args);
        }
        if (command == "window") {
            return flmhost::commandWindow(args);
        }
        if (command == "snapshot") {
            return flmhost::commandSnapshot(args);
        }
        if (command == "validate") {
            return flmhost::commandValidate(args);
        }
        if (command == "--help" || command == "-h" || command == "help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // One line, as every error: the usage is a --help away.
        std::fprintf(stderr, "flmhost: unknown command '%s' (flmhost --help lists the commands)\n",
                     command.c_str());
        return 2;
    } catch (const flmhost::HostError& e) {
        std::fprintf(stderr, "flmhost: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "flmhost: %s\n", e.what());
    }
    return 1;
}
