// The PC character set as the terminal shows it: every CP437 byte has its Unicode character,
// the control codes included (the PC screen shows them as small pictures).
#pragma once

#include <cstdint>
#include <optional>

namespace host {

char32_t cp437_to_unicode(std::uint8_t byte);

// The CP437 byte of a Unicode character typed at the terminal; nothing when the PC set lacks it.
std::optional<std::uint8_t> unicode_to_cp437(char32_t ch);

}  // namespace host
