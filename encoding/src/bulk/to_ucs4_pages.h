// Direct to-UCS-4 tables for the fused conversion paths: for a charset and
// a 16-bit code, the UCS-4 code ef_map_to_ucs4 gives, asked of
// ef_map_to_ucs4 itself the first time the code is met, so the result is
// the general path's by construction and a short conversion pays only for
// the codes it meets. Codes whose mapping fails or gives anything but one
// UCS-4 or ASCII character hold kNoFastMap: the caller leaves those
// characters to the general path. A page of 256 codes is made with every
// entry kNotAsked and published as core/lazy_pages.h publishes pages; an
// entry then changes once, from kNotAsked to its final value, stored with
// release and loaded with acquire (threads that fill the same entry store
// the same value). Freed by the library's teardown.
#ifndef TESSEL_TO_UCS4_PAGES_H
#define TESSEL_TO_UCS4_PAGES_H

#include <stdint.h>

#include "core/lazy_pages.h"

namespace tessel {

constexpr uint32_t kNoFastMap = 0xFFFFFFFFu;
// An entry not asked yet (every mapped code is at most 0x7FFFFFFF); each
// byte 0xFE, so that a page is made by memset.
constexpr uint32_t kNotAsked = 0xFEFEFEFEu;

struct fused_map_dir {
  int cs;
  page_table<uint32_t> pages;
  // Byte tables of the one-byte sets, 256 codes each, as pages 0 and 1 (by
  // layout): the UCS-4 code of each byte as a parser of that layout
  // delivers it, kNoFastMap for bytes left to the general path, kNotAsked
  // for bytes of the set not met yet (fused_map_byte_ask fills them).
  page_table<uint32_t> bytes;
};

// Layouts of fused_map_bytes.
enum fused_byte_layout {
  kBytesCodePage = 0,  // ASCII below 0x80 (VISCII's six letters excepted), the set above
  kBytesIso2022 = 1    // ASCII in GL but ESC, SO, SI; C1 controls but SS2, SS3; the 96/94-set in GR
};

// The byte table of d in the given layout, made on first use; null when
// memory runs out.
const uint32_t *fused_map_bytes(fused_map_dir *d, fused_byte_layout layout);

// Fills the entry of byte b in d's byte table of that layout, which exists
// and holds kNotAsked there, and returns it.
uint32_t fused_map_byte_ask(fused_map_dir *d, fused_byte_layout layout, unsigned b);

// The directory of charset cs (0..511), created on first use; null for
// other values, for ISO10646_UCS4, or when memory runs out.
fused_map_dir *fused_map_dir_of(int cs);

// Makes (or finds, when another thread was first) page hi of d, every
// entry kNotAsked; null when memory runs out.
const uint32_t *fused_map_build(fused_map_dir *d, unsigned hi);

// Fills the entry of code in its page of d, which exists and holds
// kNotAsked there, and returns it.
uint32_t fused_map_ask(fused_map_dir *d, unsigned code);

// An entry of a byte table or a page as it is read on the fused paths.
inline __attribute__((always_inline)) uint32_t fused_load(const uint32_t &entry) {
  return page_table<uint32_t>::load(entry);
}

// The entry of code in pg, page (code >> 8) of d.
inline __attribute__((always_inline)) uint32_t fused_map_in(fused_map_dir *d, const uint32_t *pg,
                                                            unsigned code) {
  uint32_t v = fused_load(pg[code & 0xFF]);
  // One test on the common path: kNoFastMap is above kNotAsked.
  if (__builtin_expect(v >= kNotAsked, 0) && v == kNotAsked) v = fused_map_ask(d, code);
  return v;
}

inline __attribute__((always_inline)) uint32_t fused_map(fused_map_dir *d, unsigned code) {
  const uint32_t *pg = d->pages.page((code >> 8) & 0xFF);
  if (__builtin_expect(pg == nullptr, 0)) {
    pg = fused_map_build(d, (code >> 8) & 0xFF);
    if (!pg) return kNoFastMap;
  }
  return fused_map_in(d, pg, code);
}

}  // namespace tessel

#endif
