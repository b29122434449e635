#include "platform/pluginlib/module_entry.h"

#include "platform/pluginlib/effect_group.h"

namespace {

const PIRoutineDescriptor kOpenDescriptor = {kPIRoutineOpen, WinPlugInOpen, nullptr};
const PIRoutineDescriptor kCloseDescriptor = {kPIRoutineClose, nullptr, WinPlugInClose};

}  // namespace

extern "C" const PIRoutineDescriptor* _PI_GetRoutineDescriptor(std::int32_t selector) {
    switch (selector) {
        case kPIRoutineOpen:
            return &kOpenDescriptor;
        case kPIRoutineClose:
            return &kCloseDescriptor;
        default:
            return nullptr;
    }
}

extern "C" std::int32_t WinPlugInOpen(CEffectGroup** group) {
    if (group == nullptr) {
        return kPIBadArgument;
    }
    *group = nullptr;
    CEffectGroup* made = nullptr;
    std::int32_t result = kPIOutOfMemory;
    try {
        result = NewPlugIn(&made);
        if (result == kPINoError && made != nullptr) {
            made->initialize();
        }
    } catch (...) {
        delete made;
        return kPIOutOfMemory;
    }
    if (result != kPINoError || made == nullptr) {
        delete made;
        return result != kPINoError ? result : kPIOutOfMemory;
    }
    *group = made;
    return kPINoError;
}

extern "C" void WinPlugInClose(CEffectGroup* group) {
    delete group;
}
