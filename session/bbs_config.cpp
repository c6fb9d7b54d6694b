// PCBOARD.DAT and its line-file reader.

#include "session/bbs_config.h"

#include <array>
#include <span>

#include "comm/local_console.h"
#include "session/failure.h"
#include "session/session.h"
#include "session/text_file.h"
#include "support/heap_text.h"
#include "support/number_text.h"
#include "support/paths.h"
#include "support/trim.h"

namespace session {

namespace {

// File lines count from 1. read_bbs_config consumes one line for each number up to this one, past
// the end of a short file too, and the warning about a short file compares against it.
constexpr int kLastLine = 150;

}  // namespace

// An empty path returns before anything changes, so a file already open stays open. A path that
// fails to open comes too late for the old file: it is closed by then, and dat_eof reports true
// until another open succeeds.
bool dat_open(Session& s, std::string_view path) {
  if (path.empty()) return false;
  DatFileState& d = s.state.dat;
  if (d.open) {
    // Built before d.path is overwritten, because the notice names both the new file and the old
    // one.
    support::PStr<128> notice("?READBAS: openfile ");
    notice += support::PStr<50>(path);
    notice += " during ";
    notice += d.path;
    notice += "!";
    show_and_log(s, notice.view(), true);
    dat_close(s);
  }
  d.path = path;
  session::assign_text_file(s, d.file, d.path.view());
  session::set_text_buffer(d.file, DatFileState::kBufferSize);
  if (session::open_text_read(s, d.file) != 0) return false;
  d.open = true;
  d.line_number = 1;
  return true;
}

// A reader with no open file counts as being at its end, so text_eof is asked only about an open
// file and dat_line then gives kEndMarker.
bool dat_eof(Session& s) {
  DatFileState& d = s.state.dat;
  return !d.open || session::text_eof(s, d.file);
}

// The line is taken from the file first and cut afterwards, so what the cut drops is gone and the
// next call starts on the next line. A max of 5 keeps four characters. The end marker is returned
// before the cut and leaves line_number as it was.
support::PStr<255> dat_line(Session& s, std::size_t max) {
  DatFileState& d = s.state.dat;
  if (dat_eof(s)) return kEndMarker;
  support::PStr<255> line;
  session::fast_read_line(s, d.file, 256, line);
  ++d.line_number;
  // With max at 0 the unsigned max - 1 would wrap to a huge length and cut nothing; 1 gives an
  // empty line instead.
  if (max == 0) max = 1;
  line.truncate(max - 1);
  return line;
}

// The cut comes before the trimming, so leading blanks use up part of max: "  value" with a max of
// 5 becomes "  va" and then "va".
support::PStr<255> dat_text(Session& s, std::size_t max) {
  support::PStr<255> line = dat_line(s, max);
  if (line == kEndMarker) return line;
  support::trim_leading(line);
  std::size_t hash = line.view().find('#');
  if (hash != std::string_view::npos) {
    line.truncate(hash);
    support::trim_trailing(line);
  }
  return line;
}

std::int16_t parse_dat_int(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  bool negative = false;
  // One sign is taken at most; in "--1" the second '-' reaches the digit loop and gives 0.
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  if (i == line.size()) return 0;
  std::int32_t value = 0;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Tested after each digit, so value never grows past 327689 before it is refused and cannot
    // overflow. 32768 itself passes here because -32768 is valid; without a minus sign it is
    // refused below.
    if (value > 32768) return 0;
  }
  if (negative) value = -value;
  if (value > INT16_MAX) return 0;
  return static_cast<std::int16_t>(value);
}

bool parse_dat_flag(std::string_view line) {
  return !line.empty() && (line[0] == '-' || line[0] == 'Y');
}

// The index is fixed, so "COM2" gives 2 and "COM12" gives 1. Leading blanks would shift it, so the
// caller passes trimmed text.
std::int16_t comm_port_from_line(std::string_view line) {
  if (line.size() < 4) return 0;
  char c = line[3];
  if (c >= '0' && c <= '9') return static_cast<std::int16_t>(c - '0');
  return 0;  // 'E' as in NONE, or anything that names no port
}

support::PStr<12> default_colour_from(std::string_view line111, std::string_view line110) {
  support::PStr<12> colour(line111 == "1" ? std::string_view("0;1") : line111);
  colour += ';';
  colour += line110;
  return colour;
}

// In "*** PCBoard Version 14.5" the "14" sits at indexes 20 and 21, which is why at least 22
// characters are needed.
bool version_line_tested(std::string_view line1) {
  std::string_view v = support::leading_trimmed(line1);
  return v.size() >= 22 && v[20] == '1' && v[21] == '4';
}

// The limit keeps nine characters, leading blanks included, so a digit after nine blanks is cut
// off and the result is 0.
std::int16_t dat_int(Session& s) {
  return parse_dat_int(dat_line(s, 10).view());
}

bool dat_flag(Session& s) {
  return parse_dat_flag(dat_line(s, 256).view());
}

// Going through dat_text leaves the scratch text trimmed and without its comment. Past the end of
// the file it becomes kEndMarker, and an n of 0 leaves it unchanged.
void dat_skip(Session& s, int n) {
  for (int i = 0; i < n; ++i) s.state.dat.scratch = dat_text(s, 255);
}

void dat_close(Session& s) {
  DatFileState& d = s.state.dat;
  if (d.open) session::text_close(s, d.file);
  d.open = false;
}

namespace {

// A PCBOARD.DAT line being read, with line 110 held until line 111 joins it into the default
// colour.
struct DatReading {
  Session& s;
  support::PStr<10> colour_second;
};

// A line the configuration keeps, and how it is read into its field.
struct DatLine {
  int number;
  // Must consume exactly one file line; otherwise every later entry would be read from the wrong
  // position.
  void (*read)(DatReading& r);
};

// Uses dat_line rather than dat_text, so blanks and '#' stay part of the value, up to 254
// characters. The field is a template argument, which gives the table a plain function pointer for
// each field.
template <support::HeapText BbsConfig::*field>
void string_line(DatReading& r) {
  support::savestr(r.s, r.s.config.*field, dat_line(r.s, 255).view());
}
template <bool BbsConfig::*field>
void flag_line(DatReading& r) {
  r.s.config.*field = dat_flag(r.s);
}
template <std::int16_t BbsConfig::*field>
void int_line(DatReading& r) {
  r.s.config.*field = dat_int(r.s);
}

// The port line is passed over as a text line, as the lines before it are; the port is the
// fourth character of what it held.
void comm_port_line(DatReading& r) {
  dat_skip(r.s, 1);
  r.s.config.comm_port = comm_port_from_line(r.s.state.dat.scratch.view());
}

// The default colour takes effect on the local screen at once.
void default_colour_line(DatReading& r) {
  support::PStr<4> first = dat_line(r.s, 5);
  r.s.config.default_colour = default_colour_from(first.view(), r.colour_second.view());
  // A colour of "0;37" goes out as ESC[0;37m. The 12 characters a colour can hold, the two before
  // them and the 'm' fit in 20.
  support::PStr<20> sgr("\x1b[");
  sgr += r.s.config.default_colour;
  sgr += 'm';
  comm::local_write(r.s, sgr.view());
}

// The lines after the version line that the configuration keeps, in file order; every other
// line up to kLastLine is passed over.
constexpr auto kDatLines = std::to_array<DatLine>({
    {2, string_line<&BbsConfig::sysop_name>},
    {5, flag_line<&BbsConfig::local_graphics>},
    {29, string_line<&BbsConfig::users_path>},
    {30, string_line<&BbsConfig::caller_log_path>},
    {46, string_line<&BbsConfig::transfer_log_path>},
    {47, string_line<&BbsConfig::logoff_file>},
    {52, comm_port_line},
    {56, string_line<&BbsConfig::offhook_command>},
    {57, flag_line<&BbsConfig::ignore_cts>},
    {61, flag_line<&BbsConfig::offhook_after_drop>},
    {71, flag_line<&BbsConfig::allow_all_input>},
    {78, flag_line<&BbsConfig::end_after_abnormal>},
    {81, flag_line<&BbsConfig::check_expiry>},
    {82, flag_line<&BbsConfig::esc_key_option>},
    {89, int_line<&BbsConfig::idle_timeout_minutes>},
    {90, flag_line<&BbsConfig::networked>},
    {91, string_line<&BbsConfig::node_number>},
    {94, string_line<&BbsConfig::board_name>},
    {96, [](DatReading& r) { r.s.config.archive_ext = dat_line(r.s, 5); }},
    {110, [](DatReading& r) { r.colour_second = dat_line(r.s, 11); }},
    {111, default_colour_line},
    {112, flag_line<&BbsConfig::event_active>},
    {113, [](DatReading& r) { r.s.config.event_time = dat_text(r.s, 8); }},
    {114, int_line<&BbsConfig::event_margin>},
    {116, flag_line<&BbsConfig::event_no_reduction>},
    {119, int_line<&BbsConfig::printer_port>},
});

// Numbers must rise strictly from 2 and stay within kLastLine. read_bbs_config walks the table
// once with a single iterator, so a repeated or misplaced entry would never match and would block
// all entries after it.
constexpr bool in_file_order(std::span<const DatLine> lines) {
  int after = 1;  // the version line
  for (const DatLine& l : lines) {
    if (l.number <= after) return false;
    after = l.number;
  }
  return after <= kLastLine;
}
static_assert(in_file_order(kDatLines));

}  // namespace

void read_bbs_config(Session& s) {
  BbsConfig& c = s.config;
  if (!dat_open(s, support::join_path(s.state.system_dir, "PCBOARD.DAT").view())) {
    fatal_cant_open(s, kCodePcboardDat);
  }

  // Asked before the read, because a read at the end still returns text, the end marker. An empty
  // file leaves 0 here.
  int last_read = dat_eof(s) ? 0 : 1;  // the last line the file really held
  support::PStr<255> version = dat_text(s, 256);
  c.version_tested = version_line_tested(version.view());
  if (!c.version_tested) {
    comm::local_write(s, "Warning: not tested with this version of PCBoard!\r\n");
  }

  DatReading reading{s, {}};
  auto next = kDatLines.begin();
  // Both branches consume one line, which keeps the counter in step with the file.
  for (int line = 2; line <= kLastLine; ++line) {
    if (!dat_eof(s)) last_read = line;
    if (next != kDatLines.end() && next->number == line) {
      (next++)->read(reading);
    } else {
      dat_skip(s, 1);
    }
  }
  dat_close(s);
  if (last_read < kLastLine) {
    // The missing lines read as end markers; the sysop learns why paths and switches are odd.
    support::PStr<80> warning("Warning: PCBOARD.DAT ends after line ");
    warning += support::int_text(last_read);
    warning += "!\r\n";
    comm::local_write(s, warning.view());
  }

  if (c.networked) support::append_saved(s, c.caller_log_path, support::heap_view(c.node_number));
  s.state.seven_bit = s.sys.graphics() == '7';
}

}  // namespace session
