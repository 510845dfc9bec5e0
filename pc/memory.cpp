/*
 * Zeroes the whole emulated address space, which all Memory objects share.
 */
#include "pc/memory.h"

#include <cstring>

namespace pc {

void Memory::clear() {
  std::memset(detail::address_space, 0, memory_size);
}

}  // namespace pc
