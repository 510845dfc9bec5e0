// The real-mode address space of the emulated PC.
#pragma once

#include <cstdint>

namespace pc {

// 1 MiB, plus the 64 KiB less 16 bytes that segment FFFF reaches with the A20 line on, so that
// every seg:off pair names a byte of the array and no pointer formed from one runs off its end.
inline constexpr std::uint32_t memory_size = 0x10FFF0;

constexpr std::uint32_t linear(std::uint16_t seg, std::uint16_t off) {
  return (static_cast<std::uint32_t>(seg) << 4) + off;
}

namespace detail {
// The one address space, zeroed before anything runs, so that a far pointer may be taken while
// a program's globals are initialised.
inline std::uint8_t address_space[memory_size];
}  // namespace detail

class Memory {
 public:
  std::uint8_t* at(std::uint32_t address) { return detail::address_space + address; }
  const std::uint8_t* at(std::uint32_t address) const { return detail::address_space + address; }
  std::uint8_t* data() { return detail::address_space; }
  void clear();

  std::uint8_t byte(std::uint32_t address) const { return detail::address_space[address]; }
  void set_byte(std::uint32_t address, std::uint8_t v) { detail::address_space[address] = v; }
  std::uint16_t word(std::uint32_t address) const {
    return static_cast<std::uint16_t>(detail::address_space[address] |
                                      detail::address_space[address + 1] << 8);
  }
  void set_word(std::uint32_t address, std::uint16_t v) {
    detail::address_space[address] = static_cast<std::uint8_t>(v);
    detail::address_space[address + 1] = static_cast<std::uint8_t>(v >> 8);
  }
};

// A pointer to seg:off of the machine's memory, as a far pointer was on the PC.
inline std::uint8_t* far(std::uint16_t seg, std::uint16_t off) {
  return detail::address_space + linear(seg, off);
}

}  // namespace pc
