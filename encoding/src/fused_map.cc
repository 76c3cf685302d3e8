// Lazily built direct to-UCS-4 tables (see fused_map.h).
#include "fused_map.h"

#include <stdlib.h>

#include <tessel/ef_char.h>
#include <tessel/ef_ucs4_map.h>

namespace tessel {
namespace {

// Keeps one directory per charset, each pointing to pages of 256 UCS-4 values that are built on
// first use. Both levels are published without a lock: a thread builds its own copy, tries to swap
// it in for null, and on losing frees it and uses the winner's. Published memory is not freed
// here, so returned pointers stay usable.
std::atomic<fused_map_dir *> dirs[512];

}  // namespace

fused_map_dir *fused_map_dir_of(int cs) {
  if (cs < 0 || cs >= 512 || cs == ISO10646_UCS4) return nullptr;
  fused_map_dir *d = dirs[cs].load(std::memory_order_acquire);
  if (d) return d;
  auto *fresh = static_cast<fused_map_dir *>(calloc(1, sizeof(fused_map_dir)));
  if (!fresh) return nullptr;
  fresh->cs = cs;
  for (auto &p : fresh->page) p.store(nullptr, std::memory_order_relaxed);
  if (dirs[cs].compare_exchange_strong(d, fresh, std::memory_order_acq_rel)) return fresh;
  free(fresh);
  // The failed exchange has loaded the winner's directory into d.
  return d;
}

const uint32_t *fused_map_build(fused_map_dir *d, unsigned hi) {
  auto *fresh = static_cast<uint32_t *>(malloc(256 * sizeof(uint32_t)));
  if (!fresh) return nullptr;
  for (unsigned lo = 0; lo < 256; lo++) {
    ef_char src{}, u{};
    // Row 0 holds the one-byte codes: hi 0, lo 0x41 looks up the single byte 41, while hi 0x30, lo
    // 0x21 looks up 30 21.
    if (hi) {
      src.ch[0] = static_cast<unsigned char>(hi);
      src.ch[1] = static_cast<unsigned char>(lo);
      src.size = 2;
    } else {
      src.ch[0] = static_cast<unsigned char>(lo);
      src.size = 1;
    }
    src.cs = static_cast<int16_t>(d->cs);
    // Stays for codes with no mapping or a result of another form.
    uint32_t v = kNoFastMap;
    if (ef_map_to_ucs4(&u, &src)) {
      if (u.cs == ISO10646_UCS4 && u.size == 4) {
        uint32_t c = (uint32_t(u.ch[0]) << 24) | (uint32_t(u.ch[1]) << 16) | (uint32_t(u.ch[2]) << 8) | u.ch[3];
        if (c <= 0x7FFFFFFF) v = c;
      } else if (u.cs == US_ASCII && u.size == 1) {
        v = u.ch[0];
      }
    }
    fresh[lo] = v;
  }
  const uint32_t *expected = nullptr;
  if (d->page[hi].compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return fresh;
  free(fresh);
  return expected;
}

}  // namespace tessel
