// The 20 factory programs: each an embedded preset document and a name. The
// plug-in parses them into its program table when it is constructed.
#pragma once

namespace flm {

constexpr int kFactoryProgramCount = 20;

// Preset document text of program 0..19, or null for any other number.
const char* factoryProgramText(int program);
// Name of program 0..19, or null for any other number.
const char* factoryProgramName(int program);

}  // namespace flm
