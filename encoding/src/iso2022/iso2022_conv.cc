// The ISO 2022 converter record's shared operations and the
// illegal-character hook that writes a character under a designation of
// its own.
#include <stdlib.h>
#include <string.h>

#include <tessel/ef_iso2022_conv.h>

#include "iso2022/iso2022_conv_internal.h"

// Resets a converter's designation slots, builds designation escapes, and writes a single
// character under a designation made just for it. The hook assembles shift, designation, character
// and restoring sequences in a local buffer and copies them out only if all fit. It reads the
// converter's slots to know what to restore but leaves the record unchanged.
static_assert(offsetof(ef_iso2022_conv, conv) == 0, "ef_iso2022_conv layout");
static_assert(offsetof(ef_iso2022_conv, gl) == sizeof(ef_conv), "ef_iso2022_conv layout");
static_assert(offsetof(ef_iso2022_conv, gr) == sizeof(ef_conv) + sizeof(void *),
              "ef_iso2022_conv layout");
static_assert(offsetof(ef_iso2022_conv, g0) == sizeof(ef_conv) + 2 * sizeof(void *),
              "ef_iso2022_conv layout");
static_assert(offsetof(ef_iso2022_conv, g3) == offsetof(ef_iso2022_conv, g0) + 12,
              "ef_iso2022_conv layout");

namespace tessel {

// gl and gr point at slots inside this same record, so a later designation shows through them; a
// bytewise copy would still point into the original.
void iso2022_conv_reset(ef_iso2022_conv *c, const iso2022_conv_initial &init) {
  c->g0 = init.g0;
  c->g1 = init.g1;
  c->g2 = init.g2;
  c->g3 = init.g3;
  c->gl = init.gl < 0 ? nullptr : conv_slot(c, init.gl);
  c->gr = init.gr < 0 ? nullptr : conv_slot(c, init.gr);
}

// Only the low byte picks the form, so revision bits are dropped: 0x12 in slot 0 gives ESC ( B,
// 0x82 in slot 1 gives ESC $ ) B. On 0, esc may already hold an ESC, so go by the length.
size_t designation_escape(int32_t cs, int slot, unsigned char *esc) {
  int low = cs & 0xFF;
  if (cs == CS_UNKNOWN || low == 0x4F || low > 0x9F) return 0;
  size_t n = 0;
  esc[n++] = 0x1B;
  if (low <= 0x4E) {
    esc[n++] = static_cast<unsigned char>('(' + slot);
    esc[n++] = static_cast<unsigned char>(low + 0x30);
  } else if (low <= 0x7F) {
    if (slot == 0) return 0;  // a 96-set cannot go to G0
    esc[n++] = static_cast<unsigned char>(',' + slot);
    esc[n++] = static_cast<unsigned char>(low - 0x10);
  } else {
    esc[n++] = '$';
    esc[n++] = static_cast<unsigned char>('(' + slot);
    esc[n++] = static_cast<unsigned char>(low - 0x40);
  }
  return n;
}

}  // namespace tessel

EF_EXPORT size_t ef_iso2022_illegal_char(ef_conv *conv, unsigned char *dst, size_t dst_size,
                                         int *is_full, const ef_char *ch) {
  using namespace tessel;
  auto *c = reinterpret_cast<ef_iso2022_conv *>(conv);
  *is_full = 0;
  if (!is_iso2022_cs(ch->cs)) return 0;

  // The longest sequence is 18 bytes: 1 + 3 + 4 + 4 + 2 + 4, for a 96-set.
  unsigned char seq[32];
  size_t n = 0;
  if (c->gl != &c->g0) seq[n++] = 0x0F;  // SI

  bool is96 = EF_CS_IS_96SB(ch->cs);
  size_t esc = designation_escape(ch->cs, is96 ? 1 : 0, seq + n);
  if (esc == 0) return 0;
  n += esc;

  for (unsigned i = 0; i < ch->size && i < 4; i++) seq[n++] = is96 ? (ch->ch[i] | 0x80) : ch->ch[i];

  // The temporary designation replaced what the converter keeps in G1;
  // put it back so the bytes that follow keep their meaning.
  if (is96 && c->g1 != ch->cs) n += designation_escape(c->g1, 1, seq + n);

  if (c->gl == &c->g1) {
    seq[n++] = 0x0E;  // SO
  } else if (c->gl == &c->g2) {
    seq[n++] = 0x1B;
    seq[n++] = 'n';
  } else if (c->gl == &c->g3) {
    seq[n++] = 0x1B;
    seq[n++] = 'o';
  }
  n += designation_escape(c->g0, 0, seq + n);

  // A return of 0 with is_full set means too little room; with it clear, the set cannot be
  // designated.
  if (n > dst_size) {
    *is_full = 1;
    return 0;
  }
  memcpy(dst, seq, n);
  return n;
}
