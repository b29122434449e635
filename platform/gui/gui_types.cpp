#include "platform/gui/gui_types.h"

namespace VSTGUI {

int32 fontSize(CFont font) {
    switch (font) {
        case kSystemFont:
            return 12;
        case kNormalFontVeryBig:
            return 18;
        case kNormalFontBig:
            return 14;
        case kNormalFont:
            return 12;
        case kNormalFontSmall:
            return 11;
        case kNormalFontSmaller:
            return 10;
        case kNormalFontVerySmall:
            return 9;
        case kSymbolFont:
            return 13;
    }
    return 12;
}

}  // namespace VSTGUI
