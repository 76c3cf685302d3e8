/* Bookkeeping of a fixed-size ring of slots kept in the caller's array. */
#ifndef OMBU_BL_CYCLE_INDEX_H
#define OMBU_BL_CYCLE_INDEX_H

#include <ombu/bl_def.h>

BL_BEGIN_C

typedef struct bl_cycle_index {
  int start;         /* slot of the oldest entry */
  int next;          /* slot the next entry goes to */
  int is_init;       /* non-zero while nothing was put since creation or reset */
  unsigned int size; /* number of slots, never 0 */
} bl_cycle_index_t;

/* Null when size is 0 or memory runs out. */
BL_EXPORT bl_cycle_index_t *bl_cycle_index_new(unsigned int size);
BL_EXPORT int bl_cycle_index_delete(bl_cycle_index_t *cycle);
BL_EXPORT int bl_cycle_index_reset(bl_cycle_index_t *cycle);
/* The caller has moved its kept entries, oldest first, to slots 0 onwards. */
BL_EXPORT int bl_cycle_index_change_size(bl_cycle_index_t *cycle, unsigned int new_size);
BL_EXPORT unsigned int bl_get_cycle_index_size(bl_cycle_index_t *cycle);
BL_EXPORT unsigned int bl_get_filled_cycle_index(bl_cycle_index_t *cycle);
/* Slot of the n-th oldest entry, or -1. */
BL_EXPORT int bl_cycle_index_of(bl_cycle_index_t *cycle, int at);
/* The slot to fill now; overwrites the oldest entry when full. */
BL_EXPORT int bl_next_cycle_index(bl_cycle_index_t *cycle);

BL_END_C

#endif
