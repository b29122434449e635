// flmhost validate: drives the plug-in the way demanding hosts do and checks
// that it survives them.
#pragma once

#include <string>
#include <vector>

namespace flmhost {

// validate [--seed N] [--seconds S]: prints what it checked; exit code 0 when
// nothing failed, 1 on the first fault (with the seed that reproduces it).
// S (default 50) bounds the run beyond its least: a few blocks of every
// combination on both ways in, a few openings of the window, the saved state
// round trip and a few instances in a row always run.
int commandValidate(const std::vector<std::string>& args);

}  // namespace flmhost
