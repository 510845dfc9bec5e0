#include "memory.h"

#include <cstring>

#include "machine.h"

namespace pc {

void Memory::clear() {
  std::memset(bytes_.get(), 0, memory_size);
}

std::uint8_t* far(std::uint16_t seg, std::uint16_t off) {
  return machine().memory.at(linear(seg, off));
}

}  // namespace pc
