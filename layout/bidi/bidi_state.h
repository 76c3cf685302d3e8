// The bidirectional layout state that a line in bidirectional layout carries
// in its layout_state, shared by the plug-in and its tests.
#pragma once
#include <cstddef>
#include <cstdint>

namespace layout_bidi {

struct vt_bidi_state {
  uint16_t* visual_order;  // entry i: visual position of logical cell i
  uint16_t size;           // number of entries; 0: no reordering in effect
  uint8_t bidi_mode;       // mode of the last layout: 0 auto, 1 LTR, 2 RTL
  uint8_t rtl_state;       // bit 0: right-to-left text; bit 1: RTL base
};

constexpr uint8_t RTL_TEXT = 1;
constexpr uint8_t RTL_BASE = 2;

static_assert(offsetof(vt_bidi_state, visual_order) == 0);
static_assert(offsetof(vt_bidi_state, size) == sizeof(void*));
static_assert(offsetof(vt_bidi_state, bidi_mode) == sizeof(void*) + 2);
static_assert(offsetof(vt_bidi_state, rtl_state) == sizeof(void*) + 3);

}  // namespace layout_bidi
