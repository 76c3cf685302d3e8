// Lazily built direct to-UCS-4 tables (see to_ucs4_pages.h).
#include "bulk/to_ucs4_pages.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include <tessel/ef_char.h>
#include <tessel/ef_ucs4_map.h>

#include "iso2022/iso2022_plain_step.h"
#include "sbcs/sbcs_step.h"

namespace tessel {
namespace {

void free_dir(fused_map_dir *d) {
  d->pages.free_pages();
  d->bytes.free_pages();
  d->~fused_map_dir();
  free(d);
}

// The directory of each charset, made on first use.
struct dir_cache : lazy_cache {
  std::atomic<fused_map_dir *> dir[512] = {};

  static void release(lazy_cache *c) {
    for (auto &d : static_cast<dir_cache *>(c)->dir) {
      if (fused_map_dir *old = d.exchange(nullptr, std::memory_order_acq_rel)) free_dir(old);
    }
  }
};
dir_cache dirs;

// What ef_map_to_ucs4 gives for code (one byte when it is below 0x100) of
// charset cs, as a page entry.
uint32_t lookup(int cs, unsigned code) {
  ef_char src{}, u{};
  unsigned hi = (code >> 8) & 0xFF;
  if (hi) {
    src.ch[0] = static_cast<unsigned char>(hi);
    src.ch[1] = static_cast<unsigned char>(code);
    src.size = 2;
  } else {
    src.ch[0] = static_cast<unsigned char>(code);
    src.size = 1;
  }
  src.cs = static_cast<int16_t>(cs);
  if (!ef_map_to_ucs4(&u, &src)) return kNoFastMap;
  if (u.cs == ISO10646_UCS4 && u.size == 4) {
    uint32_t c =
        (uint32_t(u.ch[0]) << 24) | (uint32_t(u.ch[1]) << 16) | (uint32_t(u.ch[2]) << 8) | u.ch[3];
    if (c <= 0x7FFFFFFF) return c;
  } else if (u.cs == US_ASCII && u.size == 1) {
    return u.ch[0];
  }
  return kNoFastMap;
}

// Stores the final value of an entry that held kNotAsked.
void settle(const uint32_t &entry, uint32_t v) {
  std::atomic_ref<uint32_t>(const_cast<uint32_t &>(entry)).store(v, std::memory_order_release);
}

void fill_bytes(const fused_map_dir *d, fused_byte_layout layout, uint32_t *fresh) {
  for (unsigned b = 0; b < 256; b++) {
    uint32_t v;
    if (layout == kBytesCodePage) {
      // The byte as the code-page parser reads it: ASCII, or the set's.
      const unsigned char byte = static_cast<unsigned char>(b);
      step_char c;
      sbcs_step(&byte, d->cs, &c);
      v = c.cs == US_ASCII ? b : kNotAsked;
    } else {
      // The byte as the ISO 2022 plain step reads it: ASCII, the set's, or
      // left to the parser.
      int k = iso2022_ascii_gr_byte(b);
      v = k == 0 ? kNoFastMap : k == 1 ? b : kNotAsked;
    }
    fresh[b] = v;
  }
}

}  // namespace

fused_map_dir *fused_map_dir_of(int cs) {
  if (cs < 0 || cs >= 512 || cs == ISO10646_UCS4) return nullptr;
  fused_map_dir *d = dirs.dir[cs].load(std::memory_order_acquire);
  if (d) return d;
  dirs.enlist(dir_cache::release);
  void *block = calloc(1, sizeof(fused_map_dir));
  if (!block) return nullptr;
  auto *fresh = new (block) fused_map_dir();
  fresh->cs = cs;
  return lazy_publish(dirs.dir[cs], fresh, free_dir);
}

const uint32_t *fused_map_build(fused_map_dir *d, unsigned hi) {
  return d->pages.built_page(hi, [](uint32_t *fresh) { memset(fresh, 0xFE, 256 * sizeof *fresh); });
}

uint32_t fused_map_ask(fused_map_dir *d, unsigned code) {
  uint32_t v = lookup(d->cs, code & 0xFFFF);
  settle(d->pages.page((code >> 8) & 0xFF)[code & 0xFF], v);
  return v;
}

const uint32_t *fused_map_bytes(fused_map_dir *d, fused_byte_layout layout) {
  const uint32_t *t = d->bytes.page(layout);
  if (t) return t;
  return d->bytes.built_page(layout, [&](uint32_t *fresh) { fill_bytes(d, layout, fresh); });
}

uint32_t fused_map_byte_ask(fused_map_dir *d, fused_byte_layout layout, unsigned b) {
  uint32_t v = fused_map(d, layout == kBytesCodePage ? b : b & 0x7F);
  settle(d->bytes.page(layout)[b], v);
  return v;
}

}  // namespace tessel
