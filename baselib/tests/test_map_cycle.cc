// Hash map growth and probing, and the ring index.
#include <gtest/gtest.h>

#include <ombu/bl_cycle_index.h>
#include <ombu/bl_map.h>

namespace {

BL_MAP_DEFINE(int_map, unsigned int, int)
BL_MAP_DEFINE(str_map, const char *, int)

using hash_int_t = unsigned int (*)(unsigned int, unsigned int);

TEST(Map, GrowthAndHashSwitch) {
  int_map_t *m = int_map_new(16, bl_map_hash_int, bl_map_compare_int);
  EXPECT_EQ(m->hash_func, static_cast<hash_int_t>(bl_map_hash_int_fast));  // 16: power of two
  for (unsigned int k = 0; k < 14; k++) ASSERT_TRUE(int_map_set(m, k * 7, static_cast<int>(k)));
  EXPECT_EQ(m->map_size, 16u);
  ASSERT_TRUE(int_map_set(m, 1000, 14));  // 15th key: 16 == 14 + 2
  EXPECT_EQ(m->map_size, 32u);
  EXPECT_EQ(m->hash_func, static_cast<hash_int_t>(bl_map_hash_int_fast));
  for (unsigned int k = 15; m->map_size == 32; k++) ASSERT_TRUE(int_map_set(m, k * 7, 0));
  EXPECT_EQ(m->map_size, 48u);
  EXPECT_EQ(m->hash_func, static_cast<hash_int_t>(bl_map_hash_int));  // back to modulo
  EXPECT_EQ(m->filled_size, 31u);
  // Every key survived both rehashes.
  for (unsigned int k = 0; k < 14; k++) {
    int_map_pair_t *p = int_map_get(m, k * 7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->value, static_cast<int>(k));
  }
  EXPECT_EQ(int_map_get(m, 1000)->value, 14);
  EXPECT_EQ(int_map_get(m, 3), nullptr);

  unsigned int n;
  int_map_pair_t **pairs = int_map_get_pairs(m, &n);
  EXPECT_EQ(n, 31u);
  for (unsigned int i = 1; i < n; i++) EXPECT_LT(pairs[i - 1], pairs[i]);  // slot order
  ASSERT_TRUE(int_map_set(m, 5000, 1));                                    // drops the cache
  EXPECT_EQ(m->pairs_array, nullptr);
  int_map_get_pairs(m, &n);
  EXPECT_EQ(n, 32u);
  int_map_destroy(m);

  int_map_t *odd = int_map_new(10, bl_map_hash_int, bl_map_compare_int);
  EXPECT_EQ(odd->hash_func, static_cast<hash_int_t>(bl_map_hash_int));
  int_map_destroy(odd);
}

TEST(Map, GetProbesPastEmptySlots) {
  str_map_t *m = str_map_new(16, bl_map_hash_str, bl_map_compare_str_nocase);
  // "a" hashes to 97 % 16 = 1; put the only filled slot far from there.
  m->pairs[9].is_filled = 1;
  m->pairs[9].key = "A";
  m->pairs[9].value = 42;
  m->filled_size = 1;
  str_map_pair_t *p = str_map_get(m, "a");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->value, 42);
  EXPECT_EQ(str_map_get(m, "b"), nullptr);
  str_map_destroy(m);

  // Colliding keys probe linearly and wrap around the end.
  str_map_t *c = str_map_new(4, bl_map_hash_str, bl_map_compare_str);
  ASSERT_TRUE(str_map_set(c, "c", 1));  // 99 % 4 = 3
  ASSERT_TRUE(str_map_set(c, "g", 2));  // 103 % 4 = 3 -> wraps to 0
  EXPECT_EQ(c->map_size, 4u);
  EXPECT_EQ(c->pairs[0].value, 2);
  EXPECT_EQ(str_map_get(c, "g")->value, 2);
  EXPECT_EQ(str_map_get(c, "G"), nullptr);  // case-sensitive compare
  str_map_destroy(c);
}

TEST(Map, HashAndCompareFunctions) {
  EXPECT_EQ(bl_map_hash_str("", 7), 0u);
  EXPECT_EQ(bl_map_hash_str("ab", 100), 95u);  // 97 + 98 = 195
  // 0xff and 0xfe are -1 and -2: sum -3, reduced as unsigned 0xfffffffd.
  EXPECT_EQ(bl_map_hash_str("\xff\xfe", 1000), 0xfffffffdu % 1000u);
  EXPECT_EQ(bl_map_hash_int(37, 16), 5u);
  EXPECT_EQ(bl_map_hash_int_fast(37, 16), 5u);
  EXPECT_EQ(bl_map_rehash(3, 4), 0u);
  EXPECT_EQ(bl_map_rehash(2, 4), 3u);
  EXPECT_EQ(bl_map_compare_str_nocase("FontSize", "fontsize"), 1);
  EXPECT_EQ(bl_map_compare_str("FontSize", "fontsize"), 0);
  EXPECT_EQ(bl_map_compare_int(3, 3), 1);
}

TEST(CycleIndex, FillWrapAndResize) {
  EXPECT_EQ(bl_cycle_index_new(0), nullptr);
  bl_cycle_index_t *c = bl_cycle_index_new(3);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(bl_get_filled_cycle_index(c), 0u);
  EXPECT_EQ(bl_next_cycle_index(c), 0);
  EXPECT_EQ(bl_get_filled_cycle_index(c), 1u);
  EXPECT_EQ(bl_next_cycle_index(c), 1);
  EXPECT_EQ(bl_next_cycle_index(c), 2);
  EXPECT_EQ(bl_get_filled_cycle_index(c), 3u);
  EXPECT_EQ(bl_next_cycle_index(c), 0);  // overwrites the oldest
  EXPECT_EQ(c->start, 1);
  EXPECT_EQ(bl_cycle_index_of(c, 0), 1);
  EXPECT_EQ(bl_cycle_index_of(c, 2), 0);
  EXPECT_EQ(bl_cycle_index_of(c, 5), -1);  // start + n at least twice the size
  EXPECT_EQ(bl_get_filled_cycle_index(c), 3u);
  bl_cycle_index_reset(c);
  EXPECT_EQ(bl_get_filled_cycle_index(c), 0u);
  EXPECT_EQ(bl_next_cycle_index(c), 0);
  bl_cycle_index_delete(c);

  struct Case {
    unsigned int size, puts, new_size;
    int next, start;
    unsigned int filled;
  } cases[] = {
      {5, 5, 3, 0, 0, 3},  // full ring shrunk stays full
      {5, 2, 8, 2, 0, 2},  // enlarged ring keeps its entries
      {5, 0, 2, 0, 0, 0},  // empty ring
      {4, 6, 4, 0, 0, 4},  // wrapped full ring renumbered from 0
      {4, 3, 3, 0, 0, 3},  // exactly fits: full
  };
  for (auto &k : cases) {
    bl_cycle_index_t *r = bl_cycle_index_new(k.size);
    for (unsigned int i = 0; i < k.puts; i++) bl_next_cycle_index(r);
    bl_cycle_index_change_size(r, k.new_size);
    EXPECT_EQ(bl_get_cycle_index_size(r), k.new_size);
    EXPECT_EQ(r->next, k.next) << k.size << "/" << k.puts << "/" << k.new_size;
    EXPECT_EQ(r->start, k.start);
    EXPECT_EQ(bl_get_filled_cycle_index(r), k.filled);
    bl_cycle_index_delete(r);
  }
}

}  // namespace
