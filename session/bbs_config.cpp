// PCBOARD.DAT and its line-file reader.

#include "session/bbs_config.h"

#include "comm/local_console.h"
#include "session/failure.h"
#include "session/session.h"
#include "support/heap_text.h"
#include "support/number_text.h"
#include "support/paths.h"
#include "session/text_file.h"
#include "support/trim.h"

namespace session {

namespace {

constexpr int kLastLine = 150;

}  // namespace

bool dat_open(Session& s, std::string_view path) {
  if (path.empty()) return false;
  DatFileState& d = s.state.dat;
  if (d.open) {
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

bool dat_eof(Session& s) {
  DatFileState& d = s.state.dat;
  return !d.open || session::text_eof(s, d.file);
}

support::PStr<255> dat_line(Session& s, std::size_t max) {
  DatFileState& d = s.state.dat;
  if (dat_eof(s)) return kEndMarker;
  support::PStr<255> line;
  session::fast_read_line(s, d.file, 256, line);
  ++d.line_number;
  if (max == 0) max = 1;
  line.truncate(max - 1);
  return line;
}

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
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  if (i == line.size()) return 0;
  std::int32_t value = 0;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > 32768) return 0;
  }
  if (negative) value = -value;
  if (value > INT16_MAX) return 0;
  return static_cast<std::int16_t>(value);
}

bool parse_dat_flag(std::string_view line) {
  return !line.empty() && (line[0] == '-' || line[0] == 'Y');
}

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

bool version_line_tested(std::string_view line1) {
  std::string_view v = support::leading_trimmed(line1);
  return v.size() >= 22 && v[20] == '1' && v[21] == '4';
}

std::int16_t dat_int(Session& s) {
  return parse_dat_int(dat_line(s, 10).view());
}

bool dat_flag(Session& s) {
  return parse_dat_flag(dat_line(s, 256).view());
}

std::string dat_string(Session& s) {
  return dat_line(s, 255).str();
}

void dat_skip(Session& s, int n) {
  for (int i = 0; i < n; ++i) s.state.dat.scratch = dat_text(s, 255);
}

void dat_close(Session& s) {
  DatFileState& d = s.state.dat;
  if (d.open) session::text_close(s, d.file);
  d.open = false;
}

namespace {

void read_string(Session& s, support::HeapText& field) {
  support::savestr(s, field, dat_line(s, 255).view());
}

}  // namespace

void read_bbs_config(Session& s) {
  BbsConfig& c = s.config;
  if (!dat_open(s, support::join_path(s.state.system_dir, "PCBOARD.DAT").view())) {
    fatal_cant_open(s, kCodePcboardDat);
  }

  int last_read = dat_eof(s) ? 0 : 1;  // the last line the file really held
  support::PStr<255> version = dat_text(s, 256);
  c.version_tested = version_line_tested(version.view());
  if (!c.version_tested) {
    comm::local_write(s, "Warning: not tested with this version of PCBoard!\r\n");
  }

  support::PStr<10> colour_second;
  for (int line = 2; line <= kLastLine; ++line) {
    if (!dat_eof(s)) last_read = line;
    switch (line) {
      case 2:
        read_string(s, c.sysop_name);
        break;
      case 5:
        c.local_graphics = dat_flag(s);
        break;
      case 29:
        read_string(s, c.users_path);
        break;
      case 30:
        read_string(s, c.caller_log_path);
        break;
      case 46:
        read_string(s, c.transfer_log_path);
        break;
      case 47:
        read_string(s, c.logoff_file);
        break;
      case 52:
        dat_skip(s, 1);
        c.comm_port = comm_port_from_line(s.state.dat.scratch.view());
        break;
      case 56:
        read_string(s, c.offhook_command);
        break;
      case 57:
        c.ignore_cts = dat_flag(s);
        break;
      case 61:
        c.offhook_after_drop = dat_flag(s);
        break;
      case 71:
        c.allow_all_input = dat_flag(s);
        break;
      case 78:
        c.end_after_abnormal = dat_flag(s);
        break;
      case 81:
        c.check_expiry = dat_flag(s);
        break;
      case 82:
        c.esc_key_option = dat_flag(s);
        break;
      case 89:
        c.idle_timeout_minutes = dat_int(s);
        break;
      case 90:
        c.networked = dat_flag(s);
        break;
      case 91:
        read_string(s, c.node_number);
        break;
      case 94:
        read_string(s, c.board_name);
        break;
      case 96:
        c.archive_ext = dat_line(s, 5);
        break;
      case 110:
        colour_second = dat_line(s, 11);
        break;
      case 111: {
        support::PStr<4> first = dat_line(s, 5);
        c.default_colour = default_colour_from(first.view(), colour_second.view());
        support::PStr<20> sgr("\x1b[");
        sgr += c.default_colour;
        sgr += 'm';
        comm::local_write(s, sgr.view());
        break;
      }
      case 112:
        c.event_active = dat_flag(s);
        break;
      case 113:
        c.event_time = dat_text(s, 8);
        break;
      case 114:
        c.event_margin = dat_int(s);
        break;
      case 116:
        c.event_no_reduction = dat_flag(s);
        break;
      case 119:
        c.printer_port = dat_int(s);
        break;
      default:
        dat_skip(s, 1);
        break;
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
