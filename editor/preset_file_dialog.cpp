#include "editor/preset_file_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gui/file_selector.h"

namespace flm {

int selectPresetFile(AudioEffect*, int load, const char* title, const char* initialPath,
                     char* returnPath) {
    VstFileType presetType;
    std::memset(&presetType, 0, sizeof presetType);
    std::snprintf(presetType.macType, sizeof presetType.macType, "xml");
    std::snprintf(presetType.dosType, sizeof presetType.dosType, "xml");
    std::snprintf(presetType.unixType, sizeof presetType.unixType, "xml");
    std::snprintf(presetType.mimeType1, sizeof presetType.mimeType1, "xml");

    // The dialog takes the folder as it is, so "~/Desktop/" is resolved here.
    std::string folder = resolveDialogFolder(initialPath);

    VstFileSelect select;
    std::memset(&select, 0, sizeof select);
    select.command = load != 0 ? kVstFileLoad : kVstFileSave;
    select.type = kVstFileType;
    select.nbFileTypes = 1;
    select.fileTypes = &presetType;
    std::snprintf(select.title, sizeof select.title, "%s", title != nullptr ? title : "");
    select.initialPath = folder.data();
    select.returnPath = returnPath;
    select.sizeReturnPath = static_cast<VstInt32>(kPresetPathCapacity);

    VSTGUI::CFileSelector selector(nullptr);
    return static_cast<int>(selector.run(&select));
}

}  // namespace flm
