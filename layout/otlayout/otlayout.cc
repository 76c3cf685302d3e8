// OpenType shaping plug-in: fonts opened from memory through FreeType,
// runs shaped by HarfBuzz into glyph ids, pixel offsets and advances.

#define OTLAYOUT_EXPORT __attribute__((visibility("default")))
#include "otlayout.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <ombu/bl_mem.h>
#include <ombu/bl_str.h>

namespace otlayout {
namespace {

// The FreeType library exists while at least one font is open.
FT_Library ft_library;
unsigned int num_open_fonts;

// The one shaping buffer, created on first use and reset for every call.
hb_buffer_t *shape_buffer;

// The parsed feature list and the contents of the string it came from.
// The contents are compared, not only the address: a host may free its
// string and place a different one at the same address.
struct feature_cache {
  bool valid;  // list and count belong to key
  char *key;   // copy of the parsed string; null for no string
  hb_feature_t *list;
  unsigned int count;
};
feature_cache features_cache;

// The face whose HarfBuzz font is being created, and whether HarfBuzz
// already destroyed it (it does so itself when creation fails).
FT_Face pending_face;
bool pending_face_destroyed;

void release_library_if_unused() {
  if (num_open_fonts == 0 && ft_library) {
    FT_Done_FreeType(ft_library);
    ft_library = nullptr;
  }
}

// Destroy function of the HarfBuzz face: the FreeType face, its font data
// and, with the last font, the library.
void destroy_face(void *user_data) {
  FT_Face face = static_cast<FT_Face>(user_data);
  if (face == pending_face) pending_face_destroyed = true;
  void *data = face->generic.data;
  face->generic.data = nullptr;
  FT_Done_Face(face);
  bl_free(data);
  if (num_open_fonts > 0) num_open_fonts--;
  release_library_if_unused();
}

hb_buffer_t *reset_buffer() {
  if (shape_buffer) {
    hb_buffer_reset(shape_buffer);
    return shape_buffer;
  }
  hb_buffer_t *buffer = hb_buffer_create();
  if (!hb_buffer_allocation_successful(buffer)) {
    hb_buffer_destroy(buffer);
    return nullptr;
  }
  return shape_buffer = buffer;
}

constexpr uint32_t tag_of(const char s[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// Scripts of the 128-code blocks from U+0900 to U+0D7F.
constexpr hb_script_t indic_block_scripts[] = {
    hb_script_t(tag_of("Deva")), hb_script_t(tag_of("Beng")), hb_script_t(tag_of("Guru")),
    hb_script_t(tag_of("Gujr")), hb_script_t(tag_of("Orya")), hb_script_t(tag_of("Taml")),
    hb_script_t(tag_of("Telu")), hb_script_t(tag_of("Knda")), hb_script_t(tag_of("Mlym")),
};
static_assert(HB_SCRIPT_DEVANAGARI == indic_block_scripts[0] &&
              HB_SCRIPT_MALAYALAM == indic_block_scripts[8]);

// The setting's four letters as a tag, first upper case and the rest lower
// ("latn" gives Latn); the last code of an Indic block overrides it.
hb_script_t script_of(const char *script, const uint32_t *codes, uint32_t len) {
  uint32_t tag = 0;
  bool terminated = script == nullptr;
  for (int i = 0; i < 4; i++) {
    uint8_t c = ' ';
    if (!terminated && script[i] == '\0') terminated = true;
    if (!terminated) c = uint8_t(script[i]);
    c = i == 0 ? uint8_t(c & ~0x20) : uint8_t(c | 0x20);
    tag = (tag << 8) | c;
  }
  hb_script_t result = hb_script_t(tag);
  for (uint32_t i = 0; i < len; i++) {
    if (codes[i] >= 0x0900 && codes[i] <= 0x0D7F) {
      result = indic_block_scripts[(codes[i] - 0x0900) >> 7];
    }
  }
  return result;
}

// Parses `features` into the cached list unless the cache already holds
// the same string. On allocation failure the previous list stays in use and
// the next call tries again.
void update_features(const char *features) {
  feature_cache &fc = features_cache;
  if (fc.valid && (features == nullptr ? fc.key == nullptr
                                       : fc.key != nullptr && strcmp(fc.key, features) == 0)) {
    return;
  }
  if (features == nullptr) {
    bl_free(fc.list);
    bl_free(fc.key);
    fc = feature_cache{true, nullptr, nullptr, 0};
    return;
  }
  size_t len = strlen(features);
  char *key = static_cast<char *>(bl_malloc(len + 1));
  if (key == nullptr) {
    fc.valid = false;
    return;
  }
  memcpy(key, features, len + 1);
  size_t capacity = size_t(bl_count_char_in_str(features, ',')) + 1;
  hb_feature_t *list =
      static_cast<hb_feature_t *>(bl_realloc(fc.list, capacity * sizeof(hb_feature_t)));
  if (list == nullptr) {
    bl_free(key);
    fc.valid = false;
    return;
  }
  unsigned int count = 0;
  const char *piece = key;
  for (;;) {
    const char *comma = strchr(piece, ',');
    size_t piece_len = comma ? size_t(comma - piece) : strlen(piece);
    if (piece_len > 0 && piece_len <= size_t(INT_MAX) &&
        hb_feature_from_string(piece, int(piece_len), &list[count])) {
      count++;
    }
    if (comma == nullptr) break;
    piece = comma + 1;
  }
  if (count == 0) {
    bl_free(list);
    list = nullptr;
  }
  bl_free(fc.key);
  fc = feature_cache{true, key, list, count};
}

void set_pixel_size(hb_font_t *font, uint32_t font_size) {
  if (font_size > 0xFFFF) font_size = 0xFFFF;
  FT_Face face = hb_ft_font_get_face(font);
  if (face == nullptr) return;
  // Setting a FreeType size is not free; skip it when it is already set.
  if (face->size == nullptr || face->size->metrics.x_ppem != font_size ||
      face->size->metrics.y_ppem != font_size) {
    FT_Set_Pixel_Sizes(face, font_size, font_size);
  }
  int scale = int(font_size) * 64;  // 26.6 fixed point
  int x_scale, y_scale;
  hb_font_get_scale(font, &x_scale, &y_scale);
  if (x_scale != scale || y_scale != scale) hb_font_set_scale(font, scale, scale);
}

bool is_offset(hb_position_t x_offset) { return x_offset >= 64 || x_offset <= -64; }

__attribute__((destructor)) void release_process_state() {
  if (shape_buffer) hb_buffer_destroy(shape_buffer);
  shape_buffer = nullptr;
  bl_free(features_cache.list);
  bl_free(features_cache.key);
  features_cache = feature_cache{};
}

}  // namespace
}  // namespace otlayout

using namespace otlayout;

extern "C" void *otlayout_open(void *font_data, uint32_t size) {
  if (ft_library == nullptr && FT_Init_FreeType(&ft_library) != 0) {
    ft_library = nullptr;
    bl_free(font_data);
    return nullptr;
  }
  FT_Face face = nullptr;
  if (font_data == nullptr ||
      FT_New_Memory_Face(ft_library, static_cast<const FT_Byte *>(font_data), FT_Long(size), 0,
                         &face) != 0) {
    bl_free(font_data);
    release_library_if_unused();
    return nullptr;
  }
  // From here on the face owns the data and counts as an open font, so
  // that destroy_face releases everything whoever calls it.
  face->generic.data = font_data;
  face->generic.finalizer = nullptr;
  num_open_fonts++;

  pending_face = face;
  pending_face_destroyed = false;
  hb_font_t *font = hb_ft_font_create(face, destroy_face);
  bool destroyed = pending_face_destroyed;
  pending_face = nullptr;
  if (font == nullptr || font == hb_font_get_empty() || destroyed) {
    // HarfBuzz could not wrap the face. It normally destroys the face
    // itself then; a font it made over an already destroyed face is unusable.
    if (font != nullptr) hb_font_destroy(font);
    if (!destroyed) destroy_face(face);
    return nullptr;
  }
  return font;
}

extern "C" void otlayout_close(void *font) {
  if (font != nullptr) hb_font_destroy(static_cast<hb_font_t *>(font));
}

extern "C" uint32_t otlayout_convert_text_to_glyphs(void *font_handle, uint32_t *shaped,
                                                    uint32_t shaped_len, int8_t *offsets,
                                                    uint8_t *widths, uint32_t *cmapped,
                                                    const uint32_t *src, uint32_t src_len,
                                                    const char *script, const char *features,
                                                    uint32_t font_size) {
  if (cmapped != nullptr && src != nullptr) {
    if (cmapped != src) memmove(cmapped, src, size_t(src_len) * sizeof(uint32_t));
    return src_len;
  }
  const uint32_t *input = cmapped != nullptr ? cmapped : src;
  hb_font_t *font = static_cast<hb_font_t *>(font_handle);
  if (font == nullptr || input == nullptr || src_len > uint32_t(INT_MAX)) return 0;

  if (font_size != 0) set_pixel_size(font, font_size);

  hb_buffer_t *buffer = reset_buffer();
  if (buffer == nullptr) return 0;
  hb_buffer_add_utf32(buffer, input, int(src_len), 0, int(src_len));

  hb_script_t tag = script_of(script, input, src_len);
  hb_buffer_set_script(buffer, tag);
  hb_buffer_set_direction(buffer, hb_script_get_horizontal_direction(tag));
  hb_buffer_set_language(buffer, hb_language_get_default());

  update_features(features);
  hb_shape(font, buffer, features_cache.list, features_cache.count);

  unsigned int n = 0;
  const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, nullptr);
  if (n == 0 || info == nullptr || pos == nullptr) return 0;

  if (cmapped != nullptr) {
    // Count mode: glyphs attached to the previous one take no position.
    uint32_t count = n;
    for (unsigned int i = 1; i < n; i++) {
      if (is_offset(pos[i].x_offset)) count--;
    }
    return count;
  }

  // Full mode, bounded by the caller's capacity.
  if (shaped == nullptr || offsets == nullptr || widths == nullptr) return 0;
  uint32_t written = n < shaped_len ? n : shaped_len;
  if (written == 0) return 0;
  shaped[0] = info[0].codepoint;
  offsets[0] = 0;
  widths[0] = 0;
  // An attached glyph's offset is its position relative to the last glyph
  // that had a position of its own: the advances since that glyph plus its
  // own offset (HarfBuzz offsets are relative to the glyph's pen position).
  int64_t pen = 0;
  for (uint32_t i = 1; i < written; i++) {
    shaped[i] = info[i].codepoint;
    if (is_offset(pos[i].x_offset)) {
      pen += pos[i - 1].x_advance;
      int64_t rel = pen + pos[i].x_offset;
      uint8_t offset = uint8_t(rel >> 6);
      offset = rel < 0 ? uint8_t(offset | 0x80) : uint8_t(offset & 0x7F);
      uint8_t width = uint8_t(pos[i].x_advance / 64);
      if (offset == 0 && width == 0) offset = 0xFF;  // still reads as attached
      offsets[i] = int8_t(offset);
      widths[i] = width;
    } else {
      offsets[i] = 0;
      widths[i] = 0;
      pen = 0;
    }
  }
  return written;
}
