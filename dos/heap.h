// The program heap: allocations that can fail when its memory is spent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace dos {

class Heap {
 public:
  // About what DOS leaves a program in conventional memory.
  static constexpr std::size_t default_budget = 560 * 1024;

  void reset(std::size_t budget = default_budget);
  // A zero-filled block of `n` bytes, or nullptr when fewer than `n` bytes are left.
  void* allocate(std::size_t n);
  // Gives a block back; a pointer that this heap did not hand out is ignored.
  void release(void* p);

  std::size_t budget() const { return budget_; }
  std::size_t in_use() const { return in_use_; }
  std::size_t blocks() const { return blocks_.size(); }
  void set_budget(std::size_t budget) { budget_ = budget; }

 private:
  struct Block {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t size;
  };
  std::unordered_map<void*, Block> blocks_;
  std::size_t budget_ = default_budget;
  std::size_t in_use_ = 0;
};

// The running program's heap.
inline Heap the_heap;
inline Heap& heap() {
  return the_heap;
}

// The running program's heap, as the programs call it.
void* heap_alloc(std::size_t n);
void heap_free(void* p);

}  // namespace dos
