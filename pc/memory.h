// The real-mode address space of the emulated PC.
#pragma once

#include <cstdint>
#include <memory>

namespace pc {

// 1 MiB, plus the 64 KiB less 16 bytes that segment FFFF reaches with the A20 line on, so that
// every seg:off pair names a byte of the array and no pointer formed from one runs off its end.
inline constexpr std::uint32_t memory_size = 0x10FFF0;

constexpr std::uint32_t linear(std::uint16_t seg, std::uint16_t off) {
  return (static_cast<std::uint32_t>(seg) << 4) + off;
}

class Memory {
 public:
  Memory() : bytes_(std::make_unique<std::uint8_t[]>(memory_size)) {}

  std::uint8_t* at(std::uint32_t address) { return bytes_.get() + address; }
  const std::uint8_t* at(std::uint32_t address) const { return bytes_.get() + address; }
  std::uint8_t* data() { return bytes_.get(); }
  void clear();

  std::uint8_t byte(std::uint32_t address) const { return bytes_[address]; }
  void set_byte(std::uint32_t address, std::uint8_t v) { bytes_[address] = v; }
  std::uint16_t word(std::uint32_t address) const {
    return static_cast<std::uint16_t>(bytes_[address] | bytes_[address + 1] << 8);
  }
  void set_word(std::uint32_t address, std::uint16_t v) {
    bytes_[address] = static_cast<std::uint8_t>(v);
    bytes_[address + 1] = static_cast<std::uint8_t>(v >> 8);
  }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
};

// A pointer to seg:off of the running machine's memory, as a far pointer was on the PC.
std::uint8_t* far(std::uint16_t seg, std::uint16_t off);

}  // namespace pc
