/*
 * Runs a curses screen on /dev/tty as a ConsoleDevice. Input flows from curses through
 * take_terminal_input() into a queue of key words, which read_key() hands out one at a time.
 * Output flows from show(), which compares each frame with a copy of the last drawn cells and
 * sends curses only the differences. The two sides meet in full_redraw_: a resize is noticed while
 * reading keys and acted on by the next show(), so a caller has to keep doing both.
 */
#include "platform/host/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/host/terminal_colour.h"
#include "platform/host/terminal_cp437.h"
#include "platform/host/terminal_keys.h"
#include "platform/host/terminal_window.h"

namespace host {

namespace {

// A frame that follows the last drawn one sooner than this waits for a later call, so a burst of
// small writes costs one redraw of the terminal.
constexpr auto kMinFrameGap = std::chrono::milliseconds(20);

// Reads the codeset of the current locale, so setlocale() has to run first; until then the program
// is in the "C" locale.
bool utf8_locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// Owns the curses screen and both streams from construction on. Methods select screen_ with
// set_term() before using stdscr, since curses works on whichever screen is current.
class TerminalConsole : public ConsoleDevice {
 public:
  TerminalConsole(SCREEN* screen, FILE* in, FILE* out, bool unicode)
      : screen_(screen), in_(in), out_(out), unicode_(unicode) {
    set_term(screen_);
    raw();  // Ctrl-C, Ctrl-S and Ctrl-K are keys for the door, not signals or flow control
    noecho();
    // Enter then arrives as carriage return, 13, instead of being turned into a newline.
    nonl();
    keypad(stdscr, TRUE);
    // Makes a read return ERR when no key is waiting, which is what ends the loop in
    // take_terminal_input().
    nodelay(stdscr, TRUE);
    meta(stdscr, TRUE);
    // Milliseconds curses waits after ESC for the rest of a function key sequence; a longer wait
    // would delay a plain Esc key.
    set_escdelay(25);
    if (has_colors()) {
      start_color();
      // COLORS and COLOR_PAIRS have their values only after start_color().
      depth_ = colour_depth(true, COLORS, COLOR_PAIRS);
      // Eight colours leave no pair to spare: pair 0 is the PC's light grey on black.
      if (depth_ == ColourDepth::eight) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    }
  }

  ~TerminalConsole() override {
    set_term(screen_);
    // Curses still writes to out_ here to restore the terminal, so the streams are closed last.
    endwin();
    delscreen(screen_);
    std::fclose(in_);
    std::fclose(out_);
  }

  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Readiness covers only bytes still in the terminal. One read_key() moves all waiting input into
  // keys_, so call it until it returns false before waiting on this descriptor.
  int wait_fd() const override { return fileno(in_); }

  bool read_key(std::uint16_t& key_word) override {
    take_terminal_input();
    if (keys_.empty()) return false;
    key_word = keys_.front();
    keys_.pop_front();
    return true;
  }

  bool discard_typed_keys() override {
    set_term(screen_);
    // Pulls in what is still waiting at the terminal first, so that clearing the queue drops those
    // keys too.
    take_terminal_input();
    keys_.clear();
    return true;
  }

  bool input_ended() const override { return false; }
  void write_output(std::string_view) override {}
  void show(const ScreenFrame& frame) override;

 private:
  void take_terminal_input();
  attr_t attributes_of(std::uint8_t pc_attr, short& pair);
  void draw_cell(int row, int column, std::uint16_t cell);
  void ring_new_bells(std::uint32_t bells);
  void show_notice(const WindowView& view);

  SCREEN* screen_;
  FILE* in_;
  FILE* out_;
  bool unicode_;
  ColourDepth depth_ = ColourDepth::mono;
  // Indexed by pair number; the highest that cell_look() gives is 128. True once init_pair() has
  // run for that number.
  std::array<bool, 256> pair_ready_{};
  bool notice_shown_ = false;
  std::deque<std::uint16_t> keys_;
  // The cells last handed to curses, row by row, in the same layout as ScreenFrame::cells.
  std::vector<std::uint16_t> drawn_;
  int drawn_rows_ = 0;
  int drawn_cursor_col_ = -1;
  int drawn_cursor_row_ = -1;
  // Starts true so that the first show() skips the frame gap and paints everything.
  bool full_redraw_ = true;
  std::uint32_t bells_rung_ = 0;
  bool bells_known_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

void TerminalConsole::take_terminal_input() {
  set_term(screen_);
  for (;;) {
    wint_t ch = 0;
    const int r = wget_wch(stdscr, &ch);
    if (r == ERR) return;
    if (r == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        // A resize is not a key. It is only noted here, and show() repaints later.
        full_redraw_ = true;
        continue;
      }
      if (auto w = curses_key_word(static_cast<int>(ch))) keys_.push_back(*w);
      continue;
    }
    if (ch == 27) {
      // ESC with a letter right behind it is how terminals send Alt and the letter.
      wint_t next = 0;
      const int r2 = wget_wch(stdscr, &next);
      if (r2 == OK) {
        if (auto alt = alt_key_word(static_cast<char32_t>(next))) {
          keys_.push_back(*alt);
          continue;
        }
        // No Alt word exists for this character, so the ESC and the character count as two
        // separate keys.
        keys_.push_back(27);
        if (auto w = typed_char_word(static_cast<char32_t>(next))) keys_.push_back(*w);
        continue;
      }
      if (r2 == KEY_CODE_YES) {
        keys_.push_back(27);
        if (auto w = curses_key_word(static_cast<int>(next))) keys_.push_back(*w);
        continue;
      }
      // Nothing followed in time: this is the Esc key itself.
      keys_.push_back(27);
      continue;
    }
    if (auto w = typed_char_word(static_cast<char32_t>(ch))) keys_.push_back(*w);
  }
}

attr_t TerminalConsole::attributes_of(std::uint8_t pc_attr, short& pair) {
  const CellLook look = cell_look(pc_attr, depth_);
  pair = look.pair;
  const auto n = static_cast<std::size_t>(look.pair);
  // Pairs are defined on first use and never again, which relies on a pair number standing for the
  // same colours each time. Pair 0 is not init_pair()'s to set. For example, 0x1E at sixteen
  // colours gives pair 31, bright yellow on blue.
  if (n != 0 && !pair_ready_[n]) {
    init_pair(look.pair, look.foreground, look.background);
    pair_ready_[n] = true;
  }
  attr_t a = A_NORMAL;
  if (look.bold) a |= A_BOLD;
  if (look.blink) a |= A_BLINK;
  if (look.reverse) a |= A_REVERSE;
  return a;
}

void TerminalConsole::draw_cell(int row, int column, std::uint16_t cell) {
  short pair = 0;
  // The high byte is the PC attribute and the low byte the CP437 character: 0x1E41 is an A with
  // attribute 0x1E.
  const attr_t a = attributes_of(static_cast<std::uint8_t>(cell >> 8), pair);
  const auto byte = static_cast<std::uint8_t>(cell);
  if (unicode_) {
    wchar_t wch[2] = {static_cast<wchar_t>(cp437_to_unicode(byte)), 0};
    cchar_t cc;
    setcchar(&cc, wch, a, pair, nullptr);
    mvwadd_wch(stdscr, row, column, &cc);
    return;
  }
  const NarrowGlyph glyph = cp437_to_narrow(byte);
  // The cast to unsigned char stops a negative char from spreading ones into the attribute bits of
  // chtype.
  const chtype ch = glyph.alternate ? NCURSES_ACS(glyph.ch)
                                    : static_cast<chtype>(static_cast<unsigned char>(glyph.ch));
  mvwaddch(stdscr, row, column, ch | a | static_cast<chtype>(COLOR_PAIR(pair)));
}

void TerminalConsole::show_notice(const WindowView& view) {
  // A notice already up is left alone until a resize sets full_redraw_.
  if (notice_shown_ && !full_redraw_) return;
  werase(stdscr);
  for (const PlacedLine& line : view.notice) {
    mvwaddnstr(stdscr, line.row, line.column, line.text.c_str(),
               static_cast<int>(line.text.size()));
  }
  curs_set(0);
  wrefresh(stdscr);
  notice_shown_ = true;
  full_redraw_ = false;
  // Once the window holds the screen again, all of it is drawn afresh.
  drawn_.clear();
  drawn_cursor_row_ = -1;
  drawn_cursor_col_ = -1;
}

void TerminalConsole::show(const ScreenFrame& frame) {
  const auto now = std::chrono::steady_clock::now();
  // A frame that comes too soon is dropped, not stored. Nothing is lost if the caller shows again
  // later, because cells and bells are compared with what was last drawn and rung.
  if (!full_redraw_ && now - last_draw_ < kMinFrameGap) return;
  set_term(screen_);
  ring_new_bells(frame.bells);
  last_draw_ = now;

  const WindowView view = window_view(LINES, COLS, frame.rows, frame.columns);
  if (!view.shows_screen) {
    show_notice(view);
    return;
  }
  if (notice_shown_) {
    notice_shown_ = false;
    full_redraw_ = true;
  }

  const std::size_t n = frame.cells.size();
  // The row count matters as well as the size: 25 rows of 80 and 50 rows of 40 both hold 2000
  // cells.
  if (drawn_.size() != n || drawn_rows_ != frame.rows) {
    drawn_.assign(n, 0);
    drawn_rows_ = frame.rows;
    full_redraw_ = true;
  }
  // Makes the next refresh repaint the whole terminal instead of trusting what curses believes is
  // on it.
  if (full_redraw_) clearok(curscr, TRUE);

  bool changed = false;
  for (int r = 0; r < frame.rows; ++r) {
    for (int c = 0; c < frame.columns; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * frame.columns + c);
      // Guards against a frame with fewer cells than rows times columns.
      if (i >= n) break;
      const std::uint16_t cell = frame.cells[i];
      if (!full_redraw_ && drawn_[i] == cell) continue;
      drawn_[i] = cell;
      changed = true;
      draw_cell(r, c, cell);
    }
  }

  const bool cursor_on_screen = frame.cursor_row >= 0 && frame.cursor_row < frame.rows &&
                                frame.cursor_column >= 0 && frame.cursor_column < frame.columns;
  // Moving the cursor alone also needs a refresh, even when no cell differs.
  if (frame.cursor_row != drawn_cursor_row_ || frame.cursor_column != drawn_cursor_col_) {
    changed = true;
    drawn_cursor_row_ = frame.cursor_row;
    drawn_cursor_col_ = frame.cursor_column;
  }
  if (cursor_on_screen) {
    curs_set(1);
    // Comes after the drawing, since each cell written moves the curses cursor.
    wmove(stdscr, frame.cursor_row, frame.cursor_column);
  } else {
    curs_set(0);
  }

  if (changed || full_redraw_) wrefresh(stdscr);
  full_redraw_ = false;
}

void TerminalConsole::ring_new_bells(std::uint32_t bells) {
  // The first count is only a starting point, so bells from before this console are not rung.
  // After that any difference gives one beep: going from 5 to 8 beeps once.
  if (!bells_known_) {
    bells_rung_ = bells;
    bells_known_ = true;
  } else if (bells != bells_rung_) {
    bells_rung_ = bells;
    beep();
  }
}

}  // namespace

std::unique_ptr<ConsoleDevice> open_terminal_console(std::string& error) {
  // Curses shows the PC characters as Unicode only in a UTF-8 locale; in any other the terminal
  // is taken to show none, and gets its own line drawing and ASCII.
  std::setlocale(LC_CTYPE, "");
  const bool unicode = utf8_locale();

  FILE* out = std::fopen("/dev/tty", "w");
  FILE* in = out != nullptr ? std::fopen("/dev/tty", "r") : nullptr;
  if (out == nullptr || in == nullptr) {
    // Here out may be open while in is not; the reverse cannot happen, as in is opened only after
    // out.
    if (out != nullptr) std::fclose(out);
    error = "no controlling terminal for the local console";
    return nullptr;
  }
  // Unlike initscr(), newterm() returns null for an unknown terminal instead of ending the
  // program.
  SCREEN* screen = newterm(nullptr, out, in);
  if (screen == nullptr) {
    std::fclose(in);
    std::fclose(out);
    error = "the terminal type (TERM) is not known to curses";
    return nullptr;
  }
  return std::make_unique<TerminalConsole>(screen, in, out, unicode);
}

}  // namespace host
