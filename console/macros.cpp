// Macro substitution: tokens of session values, colours, screen control and actions.
#include "console/macros.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "console/colour.h"
#include "console/output.h"
#include "console/paging.h"
#include "session/session.h"
#include "session/time_limits.h"
#include "session/user_record.h"
#include "support/dates.h"
#include "support/edit.h"
#include "support/heap_text.h"
#include "support/mbf.h"
#include "support/number_text.h"
#include "support/trim.h"

namespace console {

namespace {

using support::Str255;
using Value = support::PStr<128>;

// The tokens in the order they are tried; the order decides which of two overlapping tokens
// wins and how many passes a late token gets.
constexpr std::array<std::string_view, 70> kTokens{
    "$2$",          "$3$",         "$4$",        "$5W$",         "$6W$",         "$7L$",
    "$8S$",         "$C$",         "$B$",        "$N$",          "$R$",          "$@$",
    "$FIRST$",      "$SCRATCH$",   "$MAIL$",     "$SYSOP$",      "$NAME$",       "$CONF$",
    "$TIME$",       "$NODE$",      "$CONFNUM$",  "@BOARDNAME@",  "@BYTELIMIT@",  "@BYTESLEFT@",
    "@CITY@",       "@DATAPHONE@", "@DAYBYTES@", "@DLBYTES@",    "@DLFILES@",    "@EXPDATE@",
    "@FIRST@",      "@HOMEPHONE@", "@INCONF@",   "@LASTDATEON@", "@LASTTIMEON@", "@NUMCALLS@",
    "@NUMTIMESON@", "@SECURITY@",  "@SYSDATE@",  "@SYSTIME@",    "@TIMELEFT@",   "@TIMELIMIT@",
    "@TIMEUSED@",   "@UPBYTES@",   "@UPFILES@",  "@USER@",       "$LASTMSGNO$",  "$MSGCOUNT$",
    "$YES$",        "$NO$",        "@EVENT@",    "$RED$",        "$GREEN$",      "$YELLOW$",
    "$BLUE$",       "$MAGENTA$",   "$CYAN$",     "$WHITE$",      "$GRAY$",       "$DEFAULT$",
    "@CLS@",        "$CLREOL$",    "$NONSTOP$",  "@MORE@",       "@WAIT@",       "$IFMEMBER-",
    "$PLAY$",       "@X",          "@BEEP@",     "@BPS@"};

// Table numbers (counted from 1) of the tokens with rules of their own.
constexpr int kFirstPassToken = 4;     // "$5W$": passes start here
constexpr int kFirstRestartToken = 5;  // tokens from here on start a new pass
constexpr int kMaxPasses = 20;
constexpr int kIfMemberToken = 66;
constexpr int kAttrCodeToken = 68;

constexpr std::string_view token(int number) {
  return kTokens[static_cast<std::size_t>(number - 1)];
}

template <std::size_t N>
Value trimmed(const support::PStr<N>& text) {
  return Value(support::trailing_trimmed(text.view()));
}
Value trimmed(std::string_view text) {
  return Value(support::trailing_trimmed(text));
}

Value grouped(std::string_view digits) {
  return Value(support::group_thousands(digits).view());
}

// A byte total as whole kilobytes with a "k".
Value kilobytes(const session::UserRecord::Mbf& bytes) {
  std::int32_t total = support::mbf_double_long(support::MbfDouble(bytes));
  support::PStr<12> text(support::long_text(total / 1024).view());
  text += 'k';
  return grouped(text.view());
}

// A YYMMDD field as MM-DD-YY.
Value yymmdd_date(std::string_view field) {
  Value v;
  if (field.size() < 6) return Value(field);
  v += field.substr(2, 2);
  v += '-';
  v += field.substr(4, 2);
  v += '-';
  v += field.substr(0, 2);
  return v;
}

Value kbytes_text(session::Session& s, std::uint16_t kbytes) {
  if (s.sys.kbytes_allowed() == 32767) return Value("Unlimited");
  support::PStr<8> text(support::word_text(kbytes).view());
  text += 'k';
  return grouped(text.view());
}

// The value of a token that is a plain replacement; false when none can be formed (the token
// then stays in the text).
bool token_value(session::Session& s, int number, Value& v) {
  const auto& p = s.console.macro_params;
  const auto& u = s.user;
  switch (number) {
    case 4:
      v = grouped(support::word_text(p.macro_word5).view());
      return true;
    case 5:
      v = grouped(support::word_text(p.macro_word6).view());
      return true;
    case 6:
      v = grouped(support::long_text(p.macro_long7).view());
      return true;
    case 7:
      v = grouped(support::mbf_single_text(support::MbfSingle(p.macro_single8)).view());
      return true;
    case 8:
      v = trimmed(s.sys.connect_speed());
      return true;
    case 9:
      v = trimmed(s.sys.port_speed());
      return true;
    case 10:
      v = grouped(support::int_text(s.state.local_mode ? 0 : s.config.comm_port).view());
      return true;
    case 11:
      v = s.state.door_res_path;
      return true;
    case 12:
      v = "@";
      v += s.state.system_dir;
      v += "\\$DOOR.NAM";
      return true;
    case 13:
      v = s.state.first_name;
      return true;
    case 14:
      v = s.state.scratch_name;
      return true;
    case 15:
      v = s.state.mail_name;
      return true;
    case 16:
      if (!s.config.sysop_name) return false;
      v = trimmed(support::heap_view(s.config.sysop_name));
      return true;
    case 17:
      v = s.state.user_name;
      return true;
    case 18:
      v = grouped(support::word_text(u.conference_byte()).view());
      return true;
    case 19:
      v = grouped(support::int_text(s.sys.minutes_left_field()).view());
      return true;
    case 20:
      if (!s.config.node_number) return false;
      v = trimmed(support::heap_view(s.config.node_number));
      return true;
    case 21:
      v = grouped(support::word_text(s.state.conference_number).view());
      return true;
    case 22:
      if (!s.config.board_name) return false;
      v = trimmed(support::heap_view(s.config.board_name));
      return true;
    case 23: {
      if (s.sys.kbytes_allowed() == 32767) {
        v = "Unlimited";
        return true;
      }
      support::PStr<8> text(support::int_text(s.sys.kbytes_allowed()).view());
      text += 'k';
      v = grouped(text.view());
      return true;
    }
    case 24:
      v = s.sys.kbytes_allowed() == 32767 ? Value("Unlimited")
                                          : kbytes_text(s, session::kbytes_left(s));
      return true;
    case 25:
      v = trimmed(u.city());
      return true;
    case 26:
      v = trimmed(u.data_phone());
      return true;
    case 27:
      v = kilobytes(u.daily_download_bytes());
      return true;
    case 28:
      v = kilobytes(u.download_bytes());
      return true;
    case 29:
      v = grouped(support::word_text(u.download_count()).view());
      return true;
    case 30:
      v = yymmdd_date(u.expiry_date());
      return true;
    case 31:
      v = s.state.first_name;
      return true;
    case 32:
      v = trimmed(u.home_phone());
      return true;
    case 33:
      v.clear();
      return true;  // no conference names are kept
    case 34:
      v = yymmdd_date(u.last_date_on());
      return true;
    case 35:
      v = u.last_time_on();
      return true;
    case 36:
      v = "-1";
      return true;  // no call counter is kept
    case 37:
      v = grouped(support::word_text(u.times_on()).view());
      return true;
    case 38:
      v = grouped(support::int_text(s.state.security_level).view());
      return true;
    case 39:
      v = support::date_text(s).view();
      return true;
    case 40:
      v = support::time_text(s).view();
      return true;
    case 41:
      v = grouped(support::int_text(s.sys.minutes_left_field()).view());
      return true;
    case 42:
      v = grouped(support::int_text(s.sys.time_allowed()).view());
      return true;
    case 43:
      v = grouped(support::int_text(session::minutes_used(s)).view());
      return true;
    case 44:
      v = kilobytes(u.upload_bytes());
      return true;
    case 45:
      v = grouped(support::word_text(u.upload_count()).view());
      return true;
    case 46:
      v = s.state.user_name;
      return true;
    case 47:
    case 48:
      v = "0";
      return true;
    case 49:
      v = "YES";
      return true;
    case 50:
      v = "NO";
      return true;
    case 51:
      v = s.config.event_time;
      return true;
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
      v = colour_sequence(s, number - 51).view();
      return true;
    case 60:
      v = colour_sequence(s, kDefaultColour).view();
      return true;
    case 61:
      v = "\x1b[2J\f";
      s.console.line_count = 1;
      return true;
    case 62:
      v = "\x1b[K";
      return true;
    case 63:
      v.clear();
      s.console.line_count = kNonStopLineCount;
      return true;
    case 64:
      v.clear();
      force_more(s);
      return true;
    case 65:
      v.clear();
      wait_for_enter(s);
      return true;
    case 67:
      v = s.state.start_dir;
      return true;
    case 69:
      v.clear();
      beep(s);
      return true;
    case 70:
      v = trimmed(s.sys.connect_speed());
      return true;
    default:
      return false;
  }
}

bool is_code_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The @X codes from the occurrence at pos on: each well-formed code is replaced wherever it
// occurs; the first ill-formed one is written "@x" and ends the handling.
void apply_attr_codes(session::Session& s, Str255& work, std::size_t pos) {
  while (pos != std::string_view::npos) {
    std::string_view w = work.view();
    if (pos + 3 < w.size() && is_code_digit(w[pos + 2]) && is_code_digit(w[pos + 3])) {
      support::PStr<4> code(w.substr(pos, 4));
      ColourText colour = attr_code_sequence(s, code.view());
      support::replace_all(work, code.view(), colour.view());
      pos = work.view().find("@X", pos);
    } else {
      work[pos + 1] = 'x';
      return;
    }
  }
}

// "$IFMEMBER-" followed by a conference number: the digits and the character after them go;
// conference 0, the main board every caller belongs to, gives "YES". Other numbers, and a
// token with no digits, leave the token in place.
void apply_if_member(Str255& work, std::size_t pos) {
  std::string_view w = work.view();
  std::size_t digits_at = pos + token(kIfMemberToken).size();
  std::size_t end = digits_at;
  std::int32_t number = 0;
  while (end < w.size() && w[end] >= '0' && w[end] <= '9') {
    if (number < 100000) number = number * 10 + (w[end] - '0');
    ++end;
  }
  if (end == digits_at) return;
  if (end < w.size()) ++end;  // the character after the digits
  Str255 out(w.substr(0, digits_at));
  out += w.substr(end);
  if (number == 0) {
    Str255 replaced(out.view().substr(0, pos));
    replaced += "YES";
    replaced += out.view().substr(digits_at);
    out = replaced;
  }
  work = out;
}

// Applies token number at its first occurrence pos.
void apply_token(session::Session& s, Str255& work, int number, std::size_t pos) {
  if (number == kAttrCodeToken) {
    apply_attr_codes(s, work, pos);
    return;
  }
  if (number == kIfMemberToken) {
    apply_if_member(work, pos);
    return;
  }
  Value v;
  if (token_value(s, number, v)) support::replace_all(work, token(number), v.view());
}

// The parameter texts go in last and in one scan from left to right, so that nothing in them,
// not even another parameter token, is taken for a token; each slot is put in at most 10 times.
void put_parameters(session::Session& s, Str255& work) {
  if (work.view().find('$') == std::string_view::npos) return;
  const auto& p = s.console.macro_params;
  const std::array<std::string_view, 3> values{p.macro_text2.view(), p.macro_text3.view(),
                                               p.macro_text4.view()};
  std::array<int, 3> used{};
  Str255 out;
  std::string_view w = work.view();
  std::size_t i = 0;
  while (i < w.size()) {
    bool put = false;
    for (std::size_t slot = 0; slot < values.size() && !put; ++slot) {
      std::string_view t = token(static_cast<int>(slot) + 1);
      if (used[slot] < 10 && w.substr(i).starts_with(t)) {
        out += values[slot];
        ++used[slot];
        i += t.size();
        put = true;
      }
    }
    if (!put) out += w[i++];
  }
  work = out;
}

}  // namespace

bool may_expand(std::string_view text) {
  for (const char c : text) {
    if (c == '$' || c == '@' || c == kLiteralDollar || c == kLiteralAt) return true;
  }
  return false;
}

void expand_macros(session::Session& s, Str255& text) {
  // One look at each character: most texts (a scan's progress dots) hold no token at all.
  bool tokens = false;
  bool marks = false;
  for (const char c : text.view()) {
    tokens = tokens || c == '$' || c == '@';
    marks = marks || c == kLiteralDollar || c == kLiteralAt;
  }
  if (!tokens) {
    if (marks) restore_literal_marks(text);
    return;
  }
  Str255 work(text);
  int passes = 1;
  int number = kFirstPassToken;
  while (number <= static_cast<int>(kTokens.size())) {
    std::size_t pos = work.view().find(token(number));
    if (pos != std::string_view::npos) {
      apply_token(s, work, number, pos);
      if (number >= kFirstRestartToken && passes < kMaxPasses) {
        ++passes;
        number = kFirstPassToken;
        continue;
      }
    }
    ++number;
  }
  put_parameters(s, work);
  restore_literal_marks(work);
  text = work;
}

Str255 literal_text(std::string_view outside_text) {
  Str255 out;
  for (char c : outside_text.substr(0, std::min<std::size_t>(outside_text.size(), 255))) {
    auto b = static_cast<unsigned char>(c);
    if (c == '$') {
      out += kLiteralDollar;
    } else if (c == '@') {
      out += kLiteralAt;
    } else if (b < 32 || b == 127) {
      out += '.';
    } else {
      out += c;
    }
  }
  return out;
}

void restore_literal_marks(Str255& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kLiteralDollar) text[i] = '$';
    if (text[i] == kLiteralAt) text[i] = '@';
  }
}

}  // namespace console
