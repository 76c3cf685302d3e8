// Per-call scratch arrays: on the stack for ordinary rows, on the heap for
// very long ones.
#pragma once
#include <cstddef>
#include <cstdlib>

namespace cellcore {

template <typename T, size_t N>
class scratch {
 public:
  explicit scratch(size_t n)
      : ptr_(n <= N ? local_ : static_cast<T*>(std::malloc((n ? n : 1) * sizeof(T)))) {}
  ~scratch() {
    if (ptr_ != local_) std::free(ptr_);
  }
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;
  T* get() { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  T& operator[](size_t i) { return ptr_[i]; }

 private:
  T local_[N];
  T* ptr_;
};

}  // namespace cellcore
