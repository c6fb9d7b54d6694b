#include "comm/ansi.h"

#include <algorithm>

#include "platform/pc/screen.h"

namespace comm {

namespace {

void start_sequence(LocalAnsiState& st) {
  // Assigned whole: fill(1) would call memset for these ten bytes at every sequence.
  st.params = LocalAnsiState{}.params;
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
  switch (letter) {
    case 'A':
      ansi_goto(screen, screen.where_x(), screen.where_y() - p1);
      return true;
    case 'B':
      ansi_goto(screen, screen.where_x(), screen.where_y() + p1);
      return true;
    case 'C':
      ansi_goto(screen, screen.where_x() + p1, screen.where_y());
      return true;
    case 'D':
      ansi_goto(screen, screen.where_x() - p1, screen.where_y());
      return true;
    case 'H':
    case 'f':
      ansi_goto(screen, st.params[1], p1);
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
      st.saved_column = to_byte(screen.where_x());
      st.saved_row = to_byte(screen.where_y());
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

// Reads the open sequence on from p; returns where it stopped, with the letter that ended it in
// letter (none: the sequence goes on in the next write).
const char* read_sequence(LocalAnsiState& st, const char* p, const char* end, char& letter) {
  if (st.skip_next) {
    // The character after ESC (normally "[") is passed over unseen.
    if (p == end) return p;
    st.skip_next = false;
    ++p;
  }
  while (p != end) {
    const char c = *p++;
    if (is_letter(c)) {
      if (st.digit_seen && st.param_count < st.params.size()) {
        ++st.param_count;
        st.params[st.param_count - 1u] = st.param_value;
      }
      st.in_sequence = false;
      letter = c;
      return p;
    }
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
    }
  }
  return p;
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
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p != end) {
    if (!st.in_sequence) {
      p += screen.write_to_escape(std::string_view(p, static_cast<std::size_t>(end - p)));
      if (p == end) break;
      start_sequence(st);
      ++p;
    }
    char letter = 0;
    p = read_sequence(st, p, end, letter);
    if (letter != 0 && run_command(st, screen, letter)) moved = true;
  }
  return moved;
}

}  // namespace comm
