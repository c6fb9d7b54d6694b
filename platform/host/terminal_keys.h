// Keys read from the terminal (curses key codes and typed characters) as BIOS key words.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

// A curses function-key code (KEY_F(1), KEY_UP, ...) as the PC's extended key word, or the
// word of the ordinary key it stands for (KEY_BACKSPACE, KEY_ENTER); nothing for keys the PC
// keyboard has no counterpart for.
std::optional<std::uint16_t> curses_key_word(int key_code);

// A typed character: the PC character (DEL as backspace), nothing when CP437 has no such
// character.
std::optional<std::uint16_t> typed_char_word(char32_t ch);

// ESC followed at once by a letter is the Alt key with that letter.
std::optional<std::uint16_t> alt_key_word(char32_t ch);

}  // namespace host
