// Hash and comparison functions of the hash map; the map itself is inline in
// the header.
#include <ombu/bl_map.h>

#include <cstdint>
#include <cstring>
#include <strings.h>

extern "C" {

// Adds the bytes as signed values, so the result does not depend on whether plain char is signed.
// "ab" sums to 97 + 98 = 195, which gives 3 for size 16. The size must not be 0.
BL_EXPORT unsigned int bl_map_hash_str(const char *key, unsigned int size) {
  uint32_t sum = 0;
  for (; *key; key++) {
    sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*key)));
  }
  return sum % size;
}

BL_EXPORT unsigned int bl_map_hash_int(unsigned int key, unsigned int size) { return key % size; }

// Equals the remainder only when size is a power of two: 37 with size 16 gives 5.
BL_EXPORT unsigned int bl_map_hash_int_fast(unsigned int key, unsigned int size) {
  return key & (size - 1);
}

BL_EXPORT int bl_map_compare_str(const char *key1, const char *key2) {
  return strcmp(key1, key2) == 0;
}

BL_EXPORT int bl_map_compare_str_nocase(const char *key1, const char *key2) {
  return strcasecmp(key1, key2) == 0;
}

BL_EXPORT int bl_map_compare_int(unsigned int key1, unsigned int key2) { return key1 == key2; }

// Steps to the following slot, wrapping to 0 after the last.
BL_EXPORT unsigned int bl_map_rehash(unsigned int index, unsigned int size) {
  return index + 1 < size ? index + 1 : 0;
}

}  // extern "C"
