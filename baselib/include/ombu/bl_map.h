/* Open-addressing hash map with linear probing.
 *
 * BL_MAP_DEFINE(name, KEY, VALUE) declares the types name_pair_t and name_t
 * and the inline operations name_new(), name_get(), name_set(),
 * name_get_pairs() and name_destroy(). The hash and comparison functions are
 * chosen per map from the exported bl_map_hash_* and bl_map_compare_*
 * functions (or the caller's own of the same shape). Maps hashed with
 * bl_map_hash_int or bl_map_hash_int_fast must use unsigned int keys: they
 * switch between the two whenever the size changes. */
#ifndef OMBU_BL_MAP_H
#define OMBU_BL_MAP_H

#include <stdlib.h>
#include <string.h>
#include <ombu/bl_def.h>
#include <ombu/bl_debug.h>

/* Generates typed hash tables whose operations are compiled into each source file that expands the
   macro, while the hash and comparison functions are shared exports. A key is hashed to a starting
   slot and probing walks on from there: name_set() takes the first free slot, name_get() looks for
   an equal key. Callers get before they set, because name_set() does not look for duplicates.
   Growth replaces the slot array, so pair pointers obtained earlier must not be used after a
   name_set(). The filled_size count triggers growth, ends failed lookups and gives the length of
   the cached pair list. */
BL_BEGIN_C

/* Sum of the key's bytes as signed chars, modulo size. */
BL_EXPORT unsigned int bl_map_hash_str(const char *key, unsigned int size);
/* key % size. */
BL_EXPORT unsigned int bl_map_hash_int(unsigned int key, unsigned int size);
/* key & (size - 1); size must be a power of two. */
BL_EXPORT unsigned int bl_map_hash_int_fast(unsigned int key, unsigned int size);
/* Non-zero has to mean equal, the reverse of strcmp(), because name_get() returns a slot as soon
   as compare_func yields non-zero. A map stores the key pointer it is given and copies no text, so
   a string key must stay alive and unchanged while the map is in use, and name_destroy() frees
   neither keys nor values. Collisions are ordinary with the byte sum: "ab" and "ba" both give 195,
   which is slot 3 of 16. The second one set moves on to slot 4 if that is free, and the comparison
   tells them apart. */
BL_EXPORT int bl_map_compare_str(const char *key1, const char *key2);
/* Can be combined with a hash that distinguishes case, since name_get() does not stop at an empty
   slot but goes on until it has passed filled_size filled ones, which is all of them. With the
   byte sum, "ab" gives 195 and "Ab" gives 163. In 16 slots both start at 3, but in 48 slots they
   start at 3 and 19. A lookup of "Ab" then begins at 19, wraps from 47 to 0 and still meets "ab"
   at 3. Ending the search at the first empty slot would lose such keys. */
BL_EXPORT int bl_map_compare_str_nocase(const char *key1, const char *key2);
/* Goes with the two integer hashes, which alternate as a map grows. With 16 slots key 37 starts at
   37 & 15 = 5, and with 32 at 37 & 31 = 5. 48 is not a power of two, so the start becomes 37 % 48
   = 37, and 64 slots mask again. During growth name_set() therefore updates map_size first, then
   hash_func, and only then reinserts the pairs; another order would place them by the wrong hash.
   Keys must be unsigned int because hash_func is cast to the map's own type, and calling through a
   mismatched type is undefined in C. */
BL_EXPORT int bl_map_compare_int(unsigned int key1, unsigned int key2);
/* The next slot of a linear probe, wrapping to 0. */
BL_EXPORT unsigned int bl_map_rehash(unsigned int index, unsigned int size);

/* The generated code below keeps filled_size equal to the number of slots with is_filled set. The
   early return for an empty map in name_get() is needed because the loop ends by counting filled
   slots and would find none. Growth is checked before inserting: with 16 slots and 14 filled, the
   fifteenth key first moves everything to 32 slots. If that allocation fails, the old array stays
   in use and the key takes one of the two free slots. Each successful set also frees the list from
   name_get_pairs(), so callers must fetch it again and must not free it themselves. */
BL_END_C

/* Grows by this many slots when only two are left free. */
#define BL_MAP_GROW_BY 16

#define BL_MAP_FN_PTR_(f) ((void (*)(void))(f))

#define BL_MAP_DEFINE(name, KEY, VALUE)                                                           \
  typedef struct name##_pair {                                                                    \
    int is_filled;                                                                                \
    KEY key;                                                                                      \
    VALUE value;                                                                                  \
  } name##_pair_t;                                                                                \
                                                                                                  \
  typedef struct name {                                                                           \
    name##_pair_t *pairs;                                                                         \
    name##_pair_t **pairs_array;                                                                  \
    unsigned int map_size;                                                                        \
    unsigned int filled_size;                                                                     \
    unsigned int (*hash_func)(KEY, unsigned int);                                                 \
    int (*compare_func)(KEY, KEY);                                                                \
  } name##_t;                                                                                     \
                                                                                                  \
  /* Integer-hashed maps mask when the size is a power of two. */                                 \
  static inline void name##_size_changed_(name##_t *map) {                                        \
    if (BL_MAP_FN_PTR_(map->hash_func) == BL_MAP_FN_PTR_(bl_map_hash_int) ||                      \
        BL_MAP_FN_PTR_(map->hash_func) == BL_MAP_FN_PTR_(bl_map_hash_int_fast)) {                 \
      if ((map->map_size & (map->map_size - 1)) == 0) {                                           \
        map->hash_func =                                                                          \
            (unsigned int (*)(KEY, unsigned int))BL_MAP_FN_PTR_(bl_map_hash_int_fast);            \
      } else {                                                                                    \
        map->hash_func = (unsigned int (*)(KEY, unsigned int))BL_MAP_FN_PTR_(bl_map_hash_int);    \
      }                                                                                           \
    }                                                                                             \
  }                                                                                               \
                                                                                                  \
  /* Aborts after a message when memory runs out. */                                              \
  static inline name##_t *name##_new(unsigned int size,                                           \
                                     unsigned int (*hash_func)(KEY, unsigned int),                \
                                     int (*compare_func)(KEY, KEY)) {                             \
    name##_t *map = (name##_t *)malloc(sizeof(name##_t));                                         \
    if (map == NULL || size == 0 ||                                                               \
        (map->pairs = (name##_pair_t *)calloc(size, sizeof(name##_pair_t))) == NULL) {            \
      bl_error_printf("malloc() failed in bl_map_new().\n");                                      \
      abort();                                                                                    \
    }                                                                                             \
    map->pairs_array = NULL;                                                                      \
    map->map_size = size;                                                                         \
    map->filled_size = 0;                                                                         \
    map->hash_func = hash_func;                                                                   \
    map->compare_func = compare_func;                                                             \
    name##_size_changed_(map);                                                                    \
    return map;                                                                                   \
  }                                                                                               \
                                                                                                  \
  static inline void name##_destroy(name##_t *map) {                                              \
    free(map->pairs);                                                                             \
    free(map->pairs_array);                                                                       \
    free(map);                                                                                    \
  }                                                                                               \
                                                                                                  \
  /* The filled slot whose key equals key, or null. */                                            \
  static inline name##_pair_t *name##_get(name##_t *map, KEY key) {                               \
    unsigned int idx, count = 0;                                                                  \
    if (map->filled_size == 0) {                                                                  \
      return NULL;                                                                                \
    }                                                                                             \
    idx = map->hash_func(key, map->map_size);                                                     \
    for (;;) {                                                                                    \
      if (map->pairs[idx].is_filled) {                                                            \
        if (map->compare_func(key, map->pairs[idx].key)) {                                        \
          return &map->pairs[idx];                                                                \
        }                                                                                         \
        if (++count >= map->filled_size) {                                                        \
          return NULL;                                                                            \
        }                                                                                         \
      }                                                                                           \
      idx = bl_map_rehash(idx, map->map_size);                                                    \
    }                                                                                             \
  }                                                                                               \
                                                                                                  \
  static inline int name##_put_(name##_pair_t *pairs, unsigned int size,                          \
                                unsigned int (*hash_func)(KEY, unsigned int), KEY key,            \
                                VALUE value) {                                                    \
    unsigned int idx = hash_func(key, size), tried;                                               \
    for (tried = 0; tried < size; tried++) {                                                      \
      if (!pairs[idx].is_filled) {                                                                \
        pairs[idx].is_filled = 1;                                                                 \
        pairs[idx].key = key;                                                                     \
        pairs[idx].value = value;                                                                 \
        return 1;                                                                                 \
      }                                                                                           \
      idx = bl_map_rehash(idx, size);                                                             \
    }                                                                                             \
    return 0;                                                                                     \
  }                                                                                               \
                                                                                                  \
  /* Fills a new slot; the caller has checked with get that key is absent.                        \
   * 0 when no slot is free (the map could not grow). */                                          \
  static inline int name##_set(name##_t *map, KEY key, VALUE value) {                             \
    if (map->map_size == map->filled_size + 2) {                                                  \
      unsigned int new_size = map->map_size + BL_MAP_GROW_BY, i;                                  \
      name##_pair_t *pairs = (name##_pair_t *)calloc(new_size, sizeof(name##_pair_t));            \
      if (pairs) {                                                                                \
        unsigned int old_size = map->map_size;                                                    \
        map->map_size = new_size;                                                                 \
        name##_size_changed_(map);                                                                \
        for (i = 0; i < old_size; i++) {                                                          \
          if (map->pairs[i].is_filled) {                                                          \
            name##_put_(pairs, new_size, map->hash_func, map->pairs[i].key, map->pairs[i].value); \
          }                                                                                       \
        }                                                                                         \
        free(map->pairs);                                                                         \
        map->pairs = pairs;                                                                       \
      }                                                                                           \
    }                                                                                             \
    if (!name##_put_(map->pairs, map->map_size, map->hash_func, key, value)) {                    \
      return 0;                                                                                   \
    }                                                                                             \
    map->filled_size++;                                                                           \
    free(map->pairs_array);                                                                       \
    map->pairs_array = NULL;                                                                      \
    return 1;                                                                                     \
  }                                                                                               \
                                                                                                  \
  /* The filled slots in slot order; *size receives their number (0 when the                      \
   * cache cannot be allocated). */                                                               \
  static inline name##_pair_t **name##_get_pairs(name##_t *map, unsigned int *size) {             \
    if (map->pairs_array == NULL) {                                                               \
      unsigned int i, n = 0;                                                                      \
      if (map->filled_size == 0 || (map->pairs_array = (name##_pair_t **)malloc(                  \
                                        sizeof(name##_pair_t *) * map->filled_size)) == NULL) {   \
        *size = 0;                                                                                \
        return NULL;                                                                              \
      }                                                                                           \
      for (i = 0; i < map->map_size; i++) {                                                       \
        if (map->pairs[i].is_filled) {                                                            \
          map->pairs_array[n++] = &map->pairs[i];                                                 \
        }                                                                                         \
      }                                                                                           \
    }                                                                                             \
    *size = map->filled_size;                                                                     \
    return map->pairs_array;                                                                      \
  }

#endif
