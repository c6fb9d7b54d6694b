#include "comm/ansi.h"

#include <algorithm>

#include "platform/pc/screen.h"

namespace comm {

namespace {

constexpr char kEsc = 27;

void start_sequence(LocalAnsiState& st) {
  st.params.fill(1);
  st.param_count = 0;
  st.param_value = 0;
  st.digit_seen = false;
  st.in_sequence = true;
  st.skip_next = true;
}

std::uint8_t to_byte(int v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Carries out the command letter that ended a sequence; true when it positioned the cursor.
bool run_command(LocalAnsiState& st, pc::Screen& screen, char letter) {
  const int p1 = st.params[0];
  const int p2 = st.params[1];
  const int x = screen.where_x();
  const int y = screen.where_y();
  switch (letter) {
    case 'A':
      ansi_goto(screen, x, y - p1);
      return true;
    case 'B':
      ansi_goto(screen, x, y + p1);
      return true;
    case 'C':
      ansi_goto(screen, x + p1, y);
      return true;
    case 'D':
      ansi_goto(screen, x - p1, y);
      return true;
    case 'H':
    case 'f':
      ansi_goto(screen, p2, p1);
      return true;
    case 'J':
      screen.clear_window();
      return false;
    case 'K':
      screen.clear_eol();
      return false;
    case 'm':
      ansi_select_rendition(st, screen);
      return false;
    case 's':
      st.saved_column = to_byte(x);
      st.saved_row = to_byte(y);
      return false;
    case 'u':
      ansi_goto(screen, st.saved_column, st.saved_row);
      return true;
    default:
      return false;
  }
}

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void ansi_goto(pc::Screen& screen, int column, int row) {
  screen.go_to(std::max(column, 1), std::max(row, 1));
}

void ansi_select_rendition(LocalAnsiState& st, pc::Screen& screen) {
  const std::uint8_t current = screen.attribute();
  bool bold = (current & 0x08) != 0;
  bool blink = (current & 0x80) != 0;
  for (std::size_t k = 0; k < st.param_count && k < st.params.size(); ++k) {
    const std::uint8_t v = st.params[k];
    if (v == 0) {
      st.ansi_fg = 7;
      st.ansi_bg = 0;
      bold = false;
      blink = false;
    } else if (v == 1) {
      bold = true;
    } else if (v == 5) {
      blink = true;
    } else if (v >= 30 && v <= 37) {
      st.ansi_fg = kAnsiColourMap[v - 30];
    } else if (v >= 40 && v <= 47) {
      st.ansi_bg = kAnsiColourMap[v - 40];
    }
  }
  int attr = (st.ansi_fg & 7) + 16 * (st.ansi_bg & 7);
  // A monochrome screen shows any background as reverse video; a foreground colour on it would
  // make the text vanish.
  if (st.ansi_bg != 0 && screen.monochrome()) attr &= 0xF0;
  if (bold) attr += 8;
  if (blink) attr += 128;
  screen.set_attribute(static_cast<std::uint8_t>(attr));
}

bool ansi_write(LocalAnsiState& st, pc::Screen& screen, std::string_view bytes) {
  bool moved = false;
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    if (!st.in_sequence) {
      // A plain loop: texts are short (a progress dot is one character), and a library search
      // costs more than the text.
      std::size_t esc = i;
      while (esc < n && bytes[esc] != kEsc) ++esc;
      if (esc == n) {
        screen.write(bytes.substr(i));
        return moved;
      }
      screen.write(bytes.substr(i, esc - i));
      start_sequence(st);
      i = esc + 1;
      continue;
    }
    if (st.skip_next) {
      // The character after ESC (normally "[") is passed over unseen.
      st.skip_next = false;
      ++i;
      continue;
    }
    const char c = bytes[i++];
    if (c >= '0' && c <= '9') {
      // Values stop at 255 so a long run of digits cannot wrap round to a small number.
      st.param_value = to_byte(st.param_value * 10 + (c - '0'));
      st.digit_seen = true;
    } else if (c == ';') {
      if (st.param_count < st.params.size()) {
        ++st.param_count;
        if (st.digit_seen) {
          st.params[st.param_count - 1u] = st.param_value;
          st.digit_seen = false;
        }
        st.param_value = 0;
      }
    } else if (is_letter(c)) {
      if (st.param_count < st.params.size() && st.digit_seen) {
        ++st.param_count;
        st.params[st.param_count - 1u] = st.param_value;
      }
      st.in_sequence = false;
      if (run_command(st, screen, c)) moved = true;
    }
  }
  return moved;
}

}  // namespace comm
