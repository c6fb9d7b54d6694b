// Little-endian numbers at an offset of a byte image. Every record the board shares with the door
// (PCBOARD.SYS, USERS, the hit record, the fast file index) keeps its numbers low byte first,
// whatever the byte order of the host the door runs on, so they are put together byte by byte
// and never read by copying a C++ integer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace support {

[[nodiscard]] constexpr std::uint16_t get_u16(std::span<const std::uint8_t> bytes,
                                              std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

[[nodiscard]] constexpr std::int16_t get_i16(std::span<const std::uint8_t> bytes,
                                             std::size_t offset) {
  return static_cast<std::int16_t>(get_u16(bytes, offset));
}

[[nodiscard]] constexpr std::uint32_t get_u32(std::span<const std::uint8_t> bytes,
                                              std::size_t offset) {
  return std::uint32_t{get_u16(bytes, offset)} | std::uint32_t{get_u16(bytes, offset + 2)} << 16;
}

constexpr void put_u16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr void put_i16(std::span<std::uint8_t> bytes, std::size_t offset, std::int16_t value) {
  put_u16(bytes, offset, static_cast<std::uint16_t>(value));
}

constexpr void put_u32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  put_u16(bytes, offset, static_cast<std::uint16_t>(value));
  put_u16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace support
