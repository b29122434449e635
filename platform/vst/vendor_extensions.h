// Our own vendor-specific dispatcher calls (effVendorSpecific, opcode 50),
// shared by the plug-in's editor and our host: the host draws the window
// without a display and switches the MORE panel for its snapshots.
//
// Offscreen use: the host opens the editor with a null parent (effEditOpen,
// ptr null), which opens it without a window; then
//   dispatcher(effVendorSpecific, kFlmSnapshotId, 0, &snapshot, 0)
// draws everything dirty, fills the FlmFrameSnapshot and answers 1 (0 when
// there is no open editor). The pixels belong to the plug-in and stay valid
// until the next dispatcher call or until the editor closes.
//   dispatcher(effVendorSpecific, kFlmMorePanelId, 1 or 0, nullptr, 0)
// shows (1) or hides (0) the MORE panel and answers 1.
// Any other index of opcode 50 answers 0, as unknown vendor calls must.
#pragma once

#include <cstdint>

#include "platform/vst/aeffect.h"

// index of effVendorSpecific: fill an FlmFrameSnapshot passed in ptr.
constexpr VstInt32 kFlmSnapshotId = fourCharId("FLMs");
// index of effVendorSpecific: value 1 shows the MORE panel, 0 hides it.
constexpr VstInt32 kFlmMorePanelId = fourCharId("FLMm");

// The editor's frame buffer as it stands after drawing.
struct FlmFrameSnapshot {
    std::int32_t width;
    std::int32_t height;
    std::int32_t stride;          // bytes from one row's start to the next
    const std::uint32_t* pixels;  // rows of 0xAARRGGBB, top row first
};
