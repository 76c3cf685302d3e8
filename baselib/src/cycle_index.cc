// Ring index bookkeeping: oldest entry, next slot, filled count.
#include <ombu/bl_cycle_index.h>

#include <cstdlib>

namespace ombu {
namespace {
// An empty ring and a full one both have next equal to start, so is_init is what tells them apart.
bool is_full(const bl_cycle_index_t *c) { return !c->is_init && c->next == c->start; }
int advance(const bl_cycle_index_t *c, int i) {
  return static_cast<unsigned int>(i + 1) >= c->size ? 0 : i + 1;
}
}  // namespace
}  // namespace ombu

using namespace ombu;

extern "C" {

BL_EXPORT bl_cycle_index_t *bl_cycle_index_new(unsigned int size) {
  if (size == 0) {
    return nullptr;
  }
  auto *c = static_cast<bl_cycle_index_t *>(malloc(sizeof(bl_cycle_index_t)));
  if (c) {
    *c = bl_cycle_index_t{0, 0, 1, size};
  }
  return c;
}

BL_EXPORT int bl_cycle_index_delete(bl_cycle_index_t *cycle) {
  free(cycle);
  return 1;
}

BL_EXPORT int bl_cycle_index_reset(bl_cycle_index_t *cycle) {
  cycle->start = 0;
  cycle->next = 0;
  cycle->is_init = 1;
  return 1;
}

// Renumbers the ring so that the oldest entry sits in slot 0; it moves no entries, so the caller's
// storage has to match that order. With 3 filled slots, a new size of 8 gives next 3, while a new
// size of 3 or 2 gives next 0, a full ring.
BL_EXPORT int bl_cycle_index_change_size(bl_cycle_index_t *cycle, unsigned int new_size) {
  // Must be counted before size changes, because a full ring reports its size as the count.
  unsigned int filled = bl_get_filled_cycle_index(cycle);
  if (new_size == 0) {
    return 1;  // a ring has at least one slot
  }
  if (cycle->is_init || filled == 0) {
    cycle->size = new_size;
    return bl_cycle_index_reset(cycle);
  }
  cycle->size = new_size;
  cycle->start = 0;
  cycle->next = filled < new_size ? static_cast<int>(filled) : 0;
  return 1;
}

BL_EXPORT unsigned int bl_get_cycle_index_size(bl_cycle_index_t *cycle) { return cycle->size; }

BL_EXPORT unsigned int bl_get_filled_cycle_index(bl_cycle_index_t *cycle) {
  if (cycle->is_init) {
    return 0;
  }
  if (cycle->next > cycle->start) {
    return static_cast<unsigned int>(cycle->next - cycle->start);
  }
  // next == start: full (start only moves in a full ring).
  return cycle->size;
}

// Turns a position counted from the oldest entry into a slot: with size 4 and start 3, position 2
// gives 5 - 4 = 1. The position is not compared with the filled count.
BL_EXPORT int bl_cycle_index_of(bl_cycle_index_t *cycle, int at) {
  if (at < 0) {
    return -1;
  }
  // The wider type keeps the sum from overflowing int.
  long long i = static_cast<long long>(cycle->start) + at;
  if (i < cycle->size) {
    return static_cast<int>(i);
  }
  i -= cycle->size;
  return i < cycle->size ? static_cast<int>(i) : -1;
}

// Claims the slot for a new entry. With size 3 the calls return 0, 1, 2, 0; the fourth also moves
// start to 1, since the oldest entry is about to be overwritten.
BL_EXPORT int bl_next_cycle_index(bl_cycle_index_t *cycle) {
  int current = cycle->next;
  if (cycle->is_init) {
    cycle->is_init = 0;
  } else if (is_full(cycle)) {
    cycle->start = advance(cycle, cycle->start);
  }
  cycle->next = advance(cycle, cycle->next);
  return current;
}

}  // extern "C"
