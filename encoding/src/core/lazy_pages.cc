// The teardown list of the lazily built caches (see lazy_pages.h).
#include "core/lazy_pages.h"

namespace tessel {
namespace {

std::atomic<lazy_cache *> enlisted{nullptr};

// At exit or unload, after the program's own destructors.
__attribute__((destructor)) void release_at_unload() { lazy_caches_release(); }

}  // namespace

void lazy_cache::enlist_slow(void (*release)(lazy_cache *)) {
  if (listed_.exchange(true, std::memory_order_acq_rel)) return;
  release_ = release;
  lazy_cache *head = enlisted.load(std::memory_order_acquire);
  do {
    next_ = head;
  } while (!enlisted.compare_exchange_weak(head, this, std::memory_order_acq_rel,
                                           std::memory_order_acquire));
}

void lazy_caches_release() {
  lazy_cache *c = enlisted.exchange(nullptr, std::memory_order_acq_rel);
  while (c) {
    lazy_cache *next = c->next_;
    c->next_ = nullptr;
    c->listed_.store(false, std::memory_order_release);
    c->release_(c);
    c = next;
  }
}

#if defined(QUILLON_MEM_DEBUG) && QUILLON_MEM_DEBUG
thread_local int unregistered_scope::depth_ = 0;
#endif

}  // namespace tessel
