// The desktop's open and save dialogs for files of one type.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/vst/aeffect.h"

// One file type offered by a dialog. The type fields hold the extension
// without the dot ("xml"); empty fields are not used.
struct VstFileType {
    char name[128];
    char macType[8];
    char dosType[8];
    char unixType[8];
    char mimeType1[128];
    char mimeType2[128];
};

// What a file dialog is asked for and where it answers. Zero-fill it, then
// set the fields.
struct VstFileSelect {
    VstInt32 command;      // kVstFileLoad or kVstFileSave
    VstInt32 type;         // kVstFileType
    VstInt32 macCreator;   // unused here
    VstInt32 nbFileTypes;  // entries of fileTypes
    VstFileType* fileTypes;
    char title[1024];
    char* initialPath;  // folder the dialog starts in; "~/" stands for $HOME
    // The caller's buffer for the chosen path, sizeReturnPath bytes (1024
    // when 0), terminated.
    char* returnPath;
    VstInt32 sizeReturnPath;
    VstIntPtr reserved;
};

enum : VstInt32 {
    kVstFileLoad = 0,
    kVstFileSave = 1,
};
enum : VstInt32 {
    kVstFileType = 0,
};

namespace VSTGUI {

// What running a dialog program gave: whether it could be started, its exit
// status and what it wrote to its standard output (at most the limit it was
// given plus one byte, so that a longer answer is seen as too long).
struct DialogOutcome {
    bool started = false;
    int exitStatus = -1;
    std::string output;
};
// Runs argv (argv[0] the program, looked up on PATH) without a shell and
// collects its standard output, reading at most outputLimit + 1 bytes.
using DialogRunner = DialogOutcome (*)(const std::vector<std::string>& argv,
                                       std::size_t outputLimit);

// Runs the desktop's file dialog (zenity) for a VstFileSelect. Blocks the
// calling (window) thread while the dialog is up, as a modal dialog does.
class CFileSelector {
  public:
    // effect: the plug-in, or null; not used.
    explicit CFileSelector(void* effect);
    ~CFileSelector() = default;

    // Open dialog: answers 1 with the chosen path when it names an existing
    // regular file. Save dialog: answers 1 with the chosen path, the first
    // file type's extension added when the file name has none. 0 when the
    // dialog was cancelled or failed, zenity is missing, or the path does not
    // fit the return buffer; the buffer is then left empty.
    VstInt32 run(VstFileSelect* select);

    // Replaces the dialog program runner (tests script the dialog's answer);
    // null restores the real one.
    static void setDialogRunner(DialogRunner runner);
    // The X11 window dialogs are attached to (0: none); set by the frame.
    static void setParentWindow(unsigned long windowId);

    // The argument list run() hands to the runner for a request.
    static std::vector<std::string> buildArguments(const VstFileSelect& select,
                                                   unsigned long parentWindow);
    // The real runner: fork and execvp, standard output through a pipe.
    static DialogOutcome runProcess(const std::vector<std::string>& argv, std::size_t outputLimit);

  private:
    void* effect_;
};

}  // namespace VSTGUI
