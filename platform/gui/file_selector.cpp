#include "platform/gui/file_selector.h"

namespace VSTGUI {

CFileSelector::CFileSelector(void* effect) : effect_(effect) {}

VstInt32 CFileSelector::run(VstFileSelect*) {
    return 0;
}
void CFileSelector::setDialogRunner(DialogRunner) {}
void CFileSelector::setParentWindow(unsigned long) {}

}  // namespace VSTGUI
