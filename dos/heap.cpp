#include "dos/heap.h"

namespace dos {

void Heap::reset(std::size_t budget) {
  blocks_.clear();
  budget_ = budget;
  in_use_ = 0;
}

void* Heap::allocate(std::size_t n) {
  if (n > budget_ - in_use_ || n > budget_) return nullptr;
  // A zero-length request still gets a distinct block, as malloc(0) may.
  auto bytes = std::make_unique<std::byte[]>(n == 0 ? 1 : n);
  void* p = bytes.get();
  blocks_.emplace(p, Block{std::move(bytes), n});
  // Counts the size asked for, so a zero-length block costs nothing.
  in_use_ += n;
  return p;
}

void Heap::release(void* p) {
  const auto it = blocks_.find(p);
  if (it == blocks_.end()) return;
  in_use_ -= it->second.size;
  blocks_.erase(it);
}

void* heap_alloc(std::size_t n) {
  return heap().allocate(n);
}
void heap_free(void* p) {
  heap().release(p);
}

}  // namespace dos
