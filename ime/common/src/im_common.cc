// The pieces every input-method plug-in shares: API check, im_info,
// preedit painting, status window and committing.
#include "im_common.h"

#include <stdlib.h>
#include <string.h>

#include <ombu/bl_debug.h>

namespace imcommon {

// Compares the full 64-bit value, so a magic that agrees only in its low 32 bits is refused. A
// constructor calls this first, before it uses anything from the host table.
bool im_api_is_compatible(uint64_t magic) {
  if (magic == IM_API_MAGIC) return true;
  bl_error_printf("Incompatible input method API.\n");
  return false;
}

namespace {

// Gives all n copies or null, never a partly filled array. A null entry in src is copied as an
// empty string. Callers leave out n == 0, because calloc may answer a zero size with null, which
// would read as a failure.
char **copy_strings(const char *const *src, uint32_t n) {
  char **dst = static_cast<char **>(calloc(n, sizeof(char *)));
  if (!dst) return nullptr;
  for (uint32_t i = 0; i < n; i++) {
    if (!(dst[i] = strdup(src[i] ? src[i] : ""))) {
      // Entries i and up hold no copy, so only the i strings made before the failure are freed.
      for (uint32_t j = 0; j < i; j++) free(dst[j]);
      free(dst);
      return nullptr;
    }
  }
  return dst;
}

void free_strings(char **strs, uint32_t n) {
  if (!strs) return;
  for (uint32_t i = 0; i < n; i++) free(strs[i]);
  free(strs);
}

// Full width by property, else by charset (94^n sets, the non-ISO 2022
// multi-byte sets).
bool is_fullwidth(const ef_char &ch) {
  // Characters of ambiguous width count as full width here, whatever their charset.
  if (ch.property & (EF_PROP_FULL_WIDTH | EF_PROP_AMBIGUOUS_WIDTH)) return true;
  // The low byte catches the range in any charset plane. A charset such as 0x1E0 has low byte 0xE0
  // and slips past this test, so the last line checks that range on the whole value.
  int low = ch.cs & 0xFF;
  if (low >= 0x80 && low <= 0x9F) return true;
  return ch.cs >= 0x1E0 && ch.cs <= 0x1FF;
}

}  // namespace

im_info *im_info_new(const char *id, const char *name, uint32_t num_args, const char *const *args,
                     const char *const *readable_args) {
  // Zeroed memory lets im_info_delete run at any stage below: fields not reached yet are null, and
  // num_args is 0.
  im_info *info = static_cast<im_info *>(calloc(1, sizeof(im_info)));
  if (!info) return nullptr;
  info->id = strdup(id);
  info->name = strdup(name);
  if (!info->id || !info->name) {
    im_info_delete(info);
    return nullptr;
  }
  if (num_args > 0) {
    info->args = copy_strings(args, num_args);
    info->readable_args = copy_strings(readable_args, num_args);
    // Set before the arrays are checked: when only one of the two copies succeeded, im_info_delete
    // needs the count to free that array's strings.
    info->num_args = num_args;
    if (!info->args || !info->readable_args) {
      im_info_delete(info);
      return nullptr;
    }
  }
  return info;
}

void im_info_delete(im_info *info) {
  if (!info) return;
  free(info->id);
  free(info->name);
  free_strings(info->args, info->num_args);
  free_strings(info->readable_args, info->num_args);
  free(info);
}

int im_paint_preedit(ui_im *im, const ui_im_export_syms *syms, int term_encoding,
                     const im_preedit_text &text) {
  size_t annotation_len = text.annotation ? strlen(text.annotation) : 0;
  // One cell per character is the upper bound. Skipped characters and combined ones leave spare
  // cells at the end, so pe.used can finish below pe.capacity.
  size_t want = text.count + annotation_len;
  if (want == 0) {
    im_clear_preedit(im);
    return 1;
  }
  ui_im_preedit &pe = im->preedit;
  // Runs over the capacity, not the used count, because vt_str_init was applied to every cell. It
  // must come before realloc and the new vt_str_init, which would lose what the old cells hold.
  if (pe.cells && syms->vt_str_final) syms->vt_str_final(pe.cells, pe.capacity);
  if (want > pe.capacity) {
    void *p = realloc(pe.cells, want * sizeof(vt_char));
    if (!p) {
      // The old cells were released above; keep them valid and empty.
      if (pe.cells) syms->vt_str_init(pe.cells, pe.capacity);
      pe.used = 0;
      return 0;
    }
    pe.cells = static_cast<vt_char *>(p);
  }
  // Capacity is the number of initialised cells and may go down while the block stays larger.
  // After 9 cells, a painting of 2 sets it to 2, and a later one of 3 goes through realloc again.
  pe.capacity = static_cast<unsigned int>(want);
  syms->vt_str_init(pe.cells, pe.capacity);
  pe.used = 0;

  int flags = im->listener->unicode_policy(im->listener->self);
  flags |= term_encoding == UI_IM_ENCODING_UTF8 ? 2 : 1;

  int cursor = -1, segment = -1;
  for (unsigned int i = 0; i < text.count; i++) {
    // Both indexes are taken before the character is converted, so if that character is skipped
    // they point at the next cell painted.
    if (i == text.cursor) cursor = static_cast<int>(pe.used);
    if (i == text.segment_start) segment = static_cast<int>(pe.used);
    ef_char ch = text.chars[i];
    if (syms->host_to_internal_char(&ch, flags, US_ASCII) <= 0) continue;
    bool full = is_fullwidth(ch);
    bool comb = (ch.property & EF_PROP_COMBINING) != 0;
    bool lit = i >= text.highlight_begin && i < text.highlight_end;
    // Reversing is done by swapping the two colours, not by an attribute.
    vt_color_t fg = lit ? VT_BG_COLOR : VT_FG_COLOR;
    vt_color_t bg = lit ? VT_FG_COLOR : VT_BG_COLOR;
    uint32_t code = ef_bytes_to_int(ch.ch, ch.size);
    ef_charset cs = static_cast<ef_charset>(ch.cs);
    // Without a previous cell there is nothing to attach to, so a leading combining character
    // falls through to vt_char_set. When combining succeeds, pe.used stays as it is.
    if (comb && pe.used > 0 &&
        syms->vt_char_combine(&pe.cells[pe.used - 1], code, cs, full, 1, fg, bg, 0, 0, 1, 0, 0)) {
      continue;
    }
    syms->vt_char_set(&pe.cells[pe.used], code, cs, full, comb, fg, bg, 0, 0, 1, 0, 0);
    pe.used++;
  }
  // A position at or past text.count never matches in the loop. It becomes the cell after the last
  // character, which is where the annotation begins.
  if (cursor < 0) cursor = static_cast<int>(pe.used);
  if (segment < 0) segment = static_cast<int>(pe.used);
  for (size_t i = 0; i < annotation_len; i++) {
    syms->vt_char_set(&pe.cells[pe.used], static_cast<unsigned char>(text.annotation[i]), US_ASCII,
                      0, 0, VT_FG_COLOR, VT_BG_COLOR, 0, 0, 1, 0, 0);
    pe.used++;
  }
  pe.cursor = cursor;
  pe.segment_start = segment;
  im->listener->paint_preedit(im->listener->self, pe.cells, pe.used, pe.cursor);
  return 1;
}

void im_clear_preedit(ui_im *im) {
  // The cells and their capacity are kept, and the next painting releases and reuses them.
  im->preedit.used = 0;
  im->preedit.cursor = 0;
  im->preedit.segment_start = 0;
  im->listener->paint_preedit(im->listener->self, im->preedit.cells, 0, 0);
}

int im_status_set_text(ui_im *im, const ui_im_export_syms *syms, ef_parser *parser,
                       const unsigned char *text, im_status_spot spot) {
  if (!text || !*text) {
    im_status_close(im);
    return 1;
  }
  ui_im_event_listener *l = im->listener;
  int x = 0, y = 0;
  if (spot == im_status_spot::fixed) {
    l->query_spot(l->self, nullptr, 0, &x, &y);
  } else {
    // Uses the cells of the last painting, so a plug-in that wants the window at the new segment
    // paints the preedit before calling this.
    l->query_spot(l->self, im->preedit.cells, im->preedit.segment_start, &x, &y);
  }
  if (!im->status_window) {
    im->status_window =
        syms->host_status_window_new(im->display, im->font_cache, im->palette,
                                     l->status_arg_a(l->self), l->status_arg_b(l->self), x, y);
    if (!im->status_window) return 0;
  } else if (spot == im_status_spot::preedit_segment) {
    im->status_window->show(im->status_window);
    im->status_window->move_to(im->status_window, x, y);
  }
  im->status_window->set_text(im->status_window, parser, text);
  return 1;
}

void im_status_close(ui_im *im) {
  if (!im->status_window) return;
  im->status_window->close(im->status_window);
  im->status_window = nullptr;
}

void im_status_show(ui_im *im, bool show) {
  ui_im_status_window *w = im->status_window;
  if (!w) return;
  if (show) {
    w->show(w);
  } else {
    w->hide(w);
  }
}

void im_candidate_show(ui_im *im, bool show) {
  ui_im_candidate_window *w = im->candidate_window;
  if (!w) return;
  if (show) {
    w->show(w);
  } else {
    w->hide(w);
  }
}

size_t im_commit(ui_im *im, ef_conv *conv, ef_parser *parser) {
  size_t total = 0;
  while (!parser->at_end) {
    unsigned char buf[10];
    size_t n = conv->convert(conv, buf, sizeof(buf), parser);
    // An empty piece ends the loop even when the parser has input left, since another round might
    // never advance.
    if (n == 0) break;
    im->listener->commit_bytes(im->listener->self, buf, n);
    total += n;
  }
  return total;
}

namespace {
im_lost g_lost;

size_t count_lost(ef_conv *, unsigned char *, size_t, int *, const ef_char *ch) {
  // The old count is tested, so only the first lost character is stored. im_commit resets the
  // count alone, so `first` has meaning only when count is above 0.
  if (g_lost.count++ == 0) g_lost.first = *ch;
  return 0;
}
}  // namespace

void im_count_lost(ef_conv *conv) {
  // A converter that already carries count_lost is left alone too, so calling this twice does no
  // harm.
  if (conv && !conv->illegal_char) conv->illegal_char = count_lost;
}

size_t im_commit(ui_im *im, ef_conv *conv, ef_parser *parser, im_lost *lost) {
  g_lost.count = 0;
  size_t n = im_commit(im, conv, parser);
  *lost = g_lost;
  return n;
}

}  // namespace imcommon
