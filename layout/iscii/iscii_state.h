// The Indic layout state a line in Indic layout carries in its layout_state,
// shared by the plug-in and its tests.
#pragma once
#include <cstddef>
#include <cstdint>

namespace layout_iscii {

struct vt_iscii_state {
  uint8_t* num_chars_array;  // per glyph position: cells it covers (0: extra glyph)
  uint16_t size;             // number of entries
  uint8_t has_iscii;         // the last layout found ISCII text
};

static_assert(offsetof(vt_iscii_state, num_chars_array) == 0);
static_assert(offsetof(vt_iscii_state, size) == sizeof(void*));
static_assert(offsetof(vt_iscii_state, has_iscii) == sizeof(void*) + 2);

}  // namespace layout_iscii
