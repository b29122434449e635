// The entry points a host finds in a plug-in module built on this library
// (dlsym by name; C linkage). A host asks _PI_GetRoutineDescriptor for the
// module's open and close routines, opens the module to get its plug-in
// group, makes instances through the group, and closes the module with the
// group it got. Resources (the control-surface page table) are looked up by
// type and name.
#pragma once

#include <cstddef>
#include <cstdint>

class CEffectGroup;

// Results of the entry points.
enum : std::int32_t {
    kPINoError = 0,
    kPIOutOfMemory = -108,  // the group could not be made
    kPIBadArgument = -50,
    kPINotFound = -192,  // no such routine or resource
};

// Routine selectors for _PI_GetRoutineDescriptor.
enum : std::int32_t {
    kPIRoutineOpen = 1,
    kPIRoutineClose = 2,
};

// Opens the module: makes and initialises the plug-in group (*group; null on
// failure). Closes it again: destroys a group the open routine made.
using PIOpenRoutine = std::int32_t (*)(CEffectGroup** group);
using PICloseRoutine = void (*)(CEffectGroup* group);

struct PIRoutineDescriptor {
    std::int32_t selector;
    PIOpenRoutine open;    // set for kPIRoutineOpen
    PICloseRoutine close;  // set for kPIRoutineClose
};

extern "C" {

// The descriptor of one routine, or null for an unknown selector.
const PIRoutineDescriptor* _PI_GetRoutineDescriptor(std::int32_t selector);
// The open and close routines.
std::int32_t WinPlugInOpen(CEffectGroup** group);
void WinPlugInClose(CEffectGroup* group);
// Made by the plug-in: its group, with its identity, not yet initialised.
// kPIOutOfMemory (and a null group) when it cannot be made.
std::int32_t NewPlugIn(CEffectGroup** group);
// A resource embedded in the module, by type and name (language 1033, or 0
// for any): its bytes stay valid while the module is loaded.
std::int32_t PI_FindResource(const char* type, const char* name, std::int32_t language,
                             const void** data, std::size_t* size);

}  // extern "C"

// Signatures by name, for a host's dlsym.
using PIGetRoutineDescriptorEntry = const PIRoutineDescriptor* (*)(std::int32_t);
using PIFindResourceEntry = std::int32_t (*)(const char*, const char*, std::int32_t, const void**,
                                             std::size_t*);
