// The whole window toolkit in one include.
#pragma once

#include "platform/gui/bitmap.h"
#include "platform/gui/controls.h"
#include "platform/gui/draw_context.h"
#include "platform/gui/file_selector.h"
#include "platform/gui/frame.h"
#include "platform/gui/gui_editor.h"
#include "platform/gui/gui_types.h"
#include "platform/gui/pixel_buffer.h"
#include "platform/gui/reference_counter.h"
#include "platform/gui/view.h"
