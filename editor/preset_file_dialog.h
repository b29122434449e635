// The file dialog of preset import and export, and the path rules around it.
#pragma once

#include <cstddef>
#include <string>

class AudioEffect;

namespace flm {

// Size of the path buffers the dialog fills, terminator included.
constexpr std::size_t kPresetPathCapacity = 1024;

// Runs the open dialog (load nonzero) or the save dialog for preset files,
// starting in initialPath ("~/Desktop/" means the user's desktop folder).
// Nonzero when a file was chosen; its path is then in returnPath, a buffer of
// kPresetPathCapacity characters. The effect is accepted and not used.
int selectPresetFile(AudioEffect* effect, int load, const char* title, const char* initialPath,
                     char* returnPath);

// The folder a dialog opens in for initialPath: "~/Desktop/" is the desktop
// folder (the XDG desktop folder, else $HOME/Desktop when it exists, else the
// home folder); any other "~/" path is taken under the home folder; anything
// else stands as it is. Folder results end in '/'.
std::string resolveDialogFolder(const char* initialPath);

// The user's home folder, from $HOME or else the password database; "/" when
// neither gives one.
std::string homeFolder();

// Gives the file name of path the extension ".xml": whatever follows the last
// '.' of the file name is replaced (a dot in a folder name does not count),
// and a name without a dot gains it. False, with path untouched, when the
// result with its terminator would not fit into capacity characters.
bool forcePresetExtension(char* path, std::size_t capacity);

}  // namespace flm
