// Lazily built tables shared by every thread, and the one teardown that
// frees them. Every cache of the library that outlives a call is built
// from these pieces and follows one rule:
//
// - A table is 256 page slots of 256 entries, keyed by a 16-bit code. A
//   slot goes once from null to a page. The thread that needs the page
//   makes a fresh one (zeroed, or built completely by the caller) and
//   publishes it with a release compare-and-swap; a thread that loses the
//   race frees its copy and uses the winner's. Slots are read with acquire
//   loads. A page built completely before it is published is never written
//   again, so the caller may read it as a plain array.
// - An entry of a zeroed page is one word (at most 8 bytes) stored with
//   release and loaded with acquire, and it changes once, from zero ("not
//   known yet") to its final value. Threads that fill the same entry at the
//   same time compute the same value, so either store may land.
// - A single object (a cache's directory, the encode memo's pristine
//   converter) is published the same way as a page (lazy_publish).
// - Readers take no lock and hold no reference: nothing is freed while the
//   library is in use. Each cache enlists itself in one list when it first
//   holds memory, and the library's destructor frees everything in that
//   list (lazy_caches_release), so that a leak checker run at exit finds
//   nothing left. A program must not let other threads convert while it
//   exits or unloads the library.
#ifndef TESSEL_LAZY_PAGES_H
#define TESSEL_LAZY_PAGES_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string.h>

#include <atomic>
#include <type_traits>

namespace tessel {

// The unsigned word of a page entry's size, allowed to alias the entry.
// Entries are loaded and stored through it: a record such as ef_char is
// aligned to less than its size, and some compilers then leave its atomic
// access to a library call instead of one move.
template <size_t N>
struct entry_word;
template <>
struct entry_word<1> {
  typedef uint8_t __attribute__((may_alias)) type;
};
template <>
struct entry_word<2> {
  typedef uint16_t __attribute__((may_alias)) type;
};
template <>
struct entry_word<4> {
  typedef uint32_t __attribute__((may_alias)) type;
};
template <>
struct entry_word<8> {
  typedef uint64_t __attribute__((may_alias)) type;
};

// A cache in the teardown list: `release` frees what it holds and leaves
// it empty (it may fill and enlist again afterwards). A cache object is all
// zeros until first use, so that a static one sits in .bss, costing no
// relocation and no page until it is used.
class lazy_cache {
 public:
  constexpr lazy_cache() = default;
  lazy_cache(const lazy_cache &) = delete;
  lazy_cache &operator=(const lazy_cache &) = delete;

  // Puts the cache into the list once; cheap when it is there already.
  void enlist(void (*release)(lazy_cache *)) {
    if (!listed_.load(std::memory_order_acquire)) enlist_slow(release);
  }

 private:
  friend void lazy_caches_release();
  void enlist_slow(void (*release)(lazy_cache *));

  void (*release_)(lazy_cache *) = nullptr;
  lazy_cache *next_ = nullptr;
  std::atomic<bool> listed_{false};
};

// Frees every enlisted cache; runs as the library's destructor (at exit or
// unload), when no other thread may convert.
void lazy_caches_release();

// Publishes `fresh` in `slot` unless another thread was first; the loser's
// copy goes to `discard`. Returns what the slot holds.
template <typename P, typename Discard>
P *lazy_publish(std::atomic<P *> &slot, P *fresh, Discard discard) {
  P *expected = nullptr;
  if (slot.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel,
                                   std::memory_order_acquire))
    return fresh;
  discard(fresh);
  return expected;
}

// 256 pages of 256 entries of T, without a place in the teardown list: for
// tables inside another cache, whose release calls free_pages.
template <typename T>
class page_table {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8 &&
                    (sizeof(T) & (sizeof(T) - 1)) == 0,
                "entries are single words");

 public:
  constexpr page_table() = default;
  page_table(const page_table &) = delete;
  page_table &operator=(const page_table &) = delete;

  // Page hi, or null while it has not been made.
  __attribute__((always_inline)) const T *page(unsigned hi) const {
    return slot_[hi].load(std::memory_order_acquire);
  }

  // The entry of a zeroed page; T{} (all zero) while it is not known.
  __attribute__((always_inline)) T get(unsigned code) const {
    const T *pg = page((code >> 8) & 0xFF);
    return pg ? load(pg[code & 0xFF]) : T{};
  }

  // Page hi, made zeroed on first use; null when memory runs out.
  T *zeroed_page(unsigned hi) {
    T *pg = slot_[hi].load(std::memory_order_acquire);
    if (pg) return pg;
    auto *fresh = static_cast<T *>(calloc(256, sizeof(T)));
    if (!fresh) return nullptr;
    return lazy_publish(slot_[hi], fresh, free);
  }

  // Page hi, made on first use by build(T *page), which sets all 256
  // entries; null when memory runs out.
  template <typename Build>
  const T *built_page(unsigned hi, Build build) {
    const T *pg = page(hi);
    if (pg) return pg;
    auto *fresh = static_cast<T *>(malloc(256 * sizeof(T)));
    if (!fresh) return nullptr;
    build(fresh);
    return lazy_publish(slot_[hi], fresh, free);
  }

  // Sets the entry of `code` in its zeroed page; false when memory runs out.
  bool put(unsigned code, T value) {
    T *pg = zeroed_page((code >> 8) & 0xFF);
    if (!pg) return false;
    store(pg[code & 0xFF], value);
    return true;
  }

  // Frees every page (no reader may be running).
  void free_pages() {
    for (auto &s : slot_) free(s.exchange(nullptr, std::memory_order_acq_rel));
  }

  // Entries live in pages from calloc/malloc, so each is aligned to its
  // size (power of two, at most 8) and its word access is one move.
  __attribute__((always_inline)) static T load(const T &entry) {
    typedef typename entry_word<sizeof(T)>::type word;
    word w = __atomic_load_n(reinterpret_cast<const word *>(&entry), __ATOMIC_ACQUIRE);
    T value;
    memcpy(&value, &w, sizeof value);
    return value;
  }

  __attribute__((always_inline)) static void store(T &entry, T value) {
    typedef typename entry_word<sizeof(T)>::type word;
    word w;
    memcpy(&w, &value, sizeof w);
    __atomic_store_n(reinterpret_cast<word *>(&entry), w, __ATOMIC_RELEASE);
  }

 private:
  std::atomic<T *> slot_[256] = {};
};

// A page_table of static storage in the teardown list: declare it at
// namespace scope or as a static member (all zeros, in .bss). The table
// comes first and the list link last, so the fast paths index the page
// slots from the object's address as they would a bare array.
template <typename T>
class lazy_pages {
 public:
  constexpr lazy_pages() = default;

  __attribute__((always_inline)) const T *page(unsigned hi) const { return table_.page(hi); }
  __attribute__((always_inline)) T get(unsigned code) const { return table_.get(code); }
  T *zeroed_page(unsigned hi) {
    link_.enlist(release);
    return table_.zeroed_page(hi);
  }
  template <typename Build>
  const T *built_page(unsigned hi, Build build) {
    link_.enlist(release);
    return table_.built_page(hi, build);
  }
  bool put(unsigned code, T value) {
    link_.enlist(release);
    return table_.put(code, value);
  }

 private:
  static void release(lazy_cache *c) {
    auto *self =
        reinterpret_cast<lazy_pages *>(reinterpret_cast<char *>(c) - offsetof(lazy_pages, link_));
    self->table_.free_pages();
  }
  page_table<T> table_;
  lazy_cache link_;
};

// Objects the library makes for its own caches (the encode memo's
// converters and the parsers it feeds them) are made through the exported
// constructors but live until the teardown, after any bl_mem_free_all a
// program makes. With the debugging allocator they are made inside this
// scope, which gives them plain unregistered blocks (bl_free of such a
// block is a plain free): the registry then holds only what the caller
// made, and bl_mem_free_all never frees a block a cache still points to.
// Without QUILLON_MEM_DEBUG the scope does nothing.
#if defined(QUILLON_MEM_DEBUG) && QUILLON_MEM_DEBUG
class unregistered_scope {
 public:
  unregistered_scope() { depth_++; }
  ~unregistered_scope() { depth_--; }
  unregistered_scope(const unregistered_scope &) = delete;
  unregistered_scope &operator=(const unregistered_scope &) = delete;
  static bool active() { return depth_ != 0; }

 private:
  static thread_local int depth_;
};
#else
class unregistered_scope {
 public:
  unregistered_scope() {}
  unregistered_scope(const unregistered_scope &) = delete;
  unregistered_scope &operator=(const unregistered_scope &) = delete;
  static constexpr bool active() { return false; }
};
#endif

}  // namespace tessel

#endif
