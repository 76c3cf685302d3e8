// Direct to-UCS-4 tables for the fused conversion paths: for a charset and
// a 16-bit code, the UCS-4 code ef_map_to_ucs4 gives, built lazily one page
// of 256 codes at a time by asking ef_map_to_ucs4 itself, so the result is
// the general path's by construction. Codes whose mapping fails or gives
// anything but one UCS-4 or ASCII character hold kNoFastMap: the caller
// leaves those characters to the general path. The pages follow the rule
// of core/lazy_pages.h: built completely, then published; read as plain
// arrays; freed by the library's teardown.
#ifndef TESSEL_TO_UCS4_PAGES_H
#define TESSEL_TO_UCS4_PAGES_H

#include <stdint.h>

#include "core/lazy_pages.h"

namespace tessel {

constexpr uint32_t kNoFastMap = 0xFFFFFFFFu;

struct fused_map_dir {
  int cs;
  page_table<uint32_t> pages;
  // Byte tables of the one-byte sets, 256 codes each, as pages 0 and 1 (by
  // layout): the UCS-4 code of each byte as a parser of that layout
  // delivers it, kNoFastMap for bytes left to the general path.
  page_table<uint32_t> bytes;
};

// Layouts of fused_map_bytes.
enum fused_byte_layout {
  kBytesCodePage = 0,  // ASCII below 0x80 (VISCII's six letters excepted), the set above
  kBytesIso2022 = 1    // ASCII in GL but ESC, SO, SI; C1 controls but SS2, SS3; the 96/94-set in GR
};

// The byte table of d in the given layout, built on first use; null when
// memory runs out.
const uint32_t *fused_map_bytes(fused_map_dir *d, fused_byte_layout layout);

// The directory of charset cs (0..511), created on first use; null for
// other values, for ISO10646_UCS4, or when memory runs out.
fused_map_dir *fused_map_dir_of(int cs);

// Builds (or finds, when another thread was first) page hi of d; null when
// memory runs out.
const uint32_t *fused_map_build(fused_map_dir *d, unsigned hi);

inline __attribute__((always_inline)) uint32_t fused_map(fused_map_dir *d, unsigned code) {
  const uint32_t *pg = d->pages.page((code >> 8) & 0xFF);
  if (__builtin_expect(pg == nullptr, 0)) {
    pg = fused_map_build(d, (code >> 8) & 0xFF);
    if (!pg) return kNoFastMap;
  }
  return pg[code & 0xFF];
}

}  // namespace tessel

#endif
