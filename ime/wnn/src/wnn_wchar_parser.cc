// The Wnn wide-character parser.
#include "wnn_wchar_parser.h"

#include <stdlib.h>
#include <string.h>

namespace quillon_wnn {
namespace {

// Keeps the caller's pointer without copying, so the bytes must outlive the parsing.
void set_input(ef_parser *p, const unsigned char *bytes, size_t len) {
  p->cur = bytes;
  p->remaining = static_cast<uint32_t>(len);
  p->mark_remaining = 0;
  p->at_end = 0;
}

void destroy(ef_parser *p) { free(p); }

int next_char(ef_parser *p, ef_char *ch) {
  if (p->at_end) return 0;
  __ef_parser_mark(p);
  // A lone trailing byte cannot form a unit, so it ends the input just as an empty buffer does.
  if (p->remaining < 2) {
    p->at_end = 1;
    return 0;
  }
  unsigned short unit;
  // Copied rather than cast because the byte pointer may not be aligned for a 16-bit read.
  memcpy(&unit, p->cur, sizeof unit);
  if (unit >= 0x100) {
    // Only EUC-JP two-byte codes are wide characters here.
    if ((unit & 0x8080) != 0x8080) {
      // Returns 0 without setting at_end, which tells a bad unit such as 0x0141 from the end of
      // input.
      __ef_parser_reset(p);
      return 0;
    }
    // Clearing both high bits turns EUC-JP into the JIS code: 0xB4C1 gives 0x34, 0x41.
    unit &= 0x7F7F;
    ch->ch[0] = static_cast<unsigned char>(unit >> 8);
    ch->ch[1] = static_cast<unsigned char>(unit & 0xFF);
    ch->size = 2;
    ch->cs = JISX0208_1983;
  } else if (unit >= 0x80) {
    ch->ch[0] = static_cast<unsigned char>(unit & 0x7F);
    ch->size = 1;
    ch->cs = JISX0201_KATA;
  } else {
    ch->ch[0] = static_cast<unsigned char>(unit);
    ch->size = 1;
    ch->cs = US_ASCII;
  }
  ch->property = 0;
  __ef_parser_n_increment(p, 2);
  return 1;
}

}  // namespace

ef_parser *wchar_parser_new() {
  auto *p = static_cast<ef_parser *>(calloc(1, sizeof(ef_parser)));
  if (!p) return nullptr;
  p->init = ef_parser_init;
  p->set_input = set_input;
  p->destroy = destroy;
  p->next_char = next_char;
  return p;
}

}  // namespace quillon_wnn
