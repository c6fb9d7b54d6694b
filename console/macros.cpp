// Macro substitution: tokens of session values, colours, screen control and actions.
#include "console/macros.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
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
using Session = session::Session;

// What replaces a token: its value, or nothing when none can be formed (the token then stays in
// the text, and each later pass finds it again).
using Made = std::optional<Value>;

template <std::size_t N>
Value trimmed(const support::PStr<N>& text) {
  return Value(support::trailing_trimmed(text.view()));
}
Value trimmed(std::string_view text) {
  return Value(support::trailing_trimmed(text));
}

// A text of the caller's records (PCBOARD.SYS, USERS): put in as it is written, never taken for
// a token, and with no control byte left to reach a screen or the caller log (see literal_text).
// A first name of "@WAIT@" is a name, not a pause before every prompt.
Value recorded(std::string_view text) {
  return Value(literal_text(text).view());
}
Value recorded_trimmed(std::string_view text) {
  return recorded(support::trailing_trimmed(text));
}

Value grouped(std::string_view digits) {
  return Value(support::group_thousands(digits).view());
}

// Numbers as signed 16-bit, unsigned 16-bit and 32-bit values, thousands grouped.
template <std::integral T>
Value int_number(T value) {
  return grouped(support::int_text(value).view());
}
template <std::integral T>
Value word_number(T value) {
  return grouped(support::word_text(value).view());
}
template <std::integral T>
Value long_number(T value) {
  return grouped(support::long_text(value).view());
}

// A count of kilobytes: its digits followed by "k", thousands grouped.
Value kilobytes(std::string_view digits) {
  support::PStr<12> text(digits);
  text += 'k';
  return grouped(text.view());
}

// A byte total as whole kilobytes.
Value kilobytes(const session::UserRecord::Mbf& bytes) {
  std::int32_t total = support::mbf_double_long(support::MbfDouble(bytes));
  return kilobytes(support::long_text(total / 1024).view());
}

// The download allowance is unlimited: no kilobyte count is shown.
bool unlimited(const Session& s) {
  return s.sys.kbytes_allowed() == 32767;
}

// A YYMMDD field as MM-DD-YY.
Value yymmdd_date(std::string_view field) {
  Value v;
  if (field.size() < 6) return recorded(field);
  v += field.substr(2, 2);
  v += '-';
  v += field.substr(4, 2);
  v += '-';
  v += field.substr(0, 2);
  return recorded(v.view());
}

// A PCBOARD.DAT text, trimmed; none when the line was never read.
Made configured(const support::HeapText& text) {
  if (!text) return std::nullopt;
  return trimmed(support::heap_view(text));
}

Value colour(Session& s, int number) {
  return Value(colour_sequence(s, number).view());
}

// A token that stands for an action: the action runs and the token is removed.
template <void (*run)(Session&)>
Made action(Session& s) {
  run(s);
  return Value();
}

bool is_code_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The @X codes from the occurrence at pos on: each well-formed code is replaced wherever it
// occurs; the first ill-formed one is written "@x" and ends the handling.
void apply_attr_codes(Session& s, Str255& work, std::size_t pos) {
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

constexpr std::string_view kIfMember = "$IFMEMBER-";

// "$IFMEMBER-" followed by a conference number: the digits and the character after them go;
// conference 0, the main board every caller belongs to, gives "YES". Other numbers, and a
// token with no digits, leave the token in place.
void apply_if_member(Session&, Str255& work, std::size_t pos) {
  std::string_view w = work.view();
  std::size_t digits_at = pos + kIfMember.size();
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

struct Token {
  std::string_view text;
  // The value that replaces every occurrence; actions run while it is made, before the text
  // they stand in is shown.
  Made (*value)(Session& s) = nullptr;
  // A token with a rule of its own, applied from the first occurrence found.
  void (*rule)(Session& s, Str255& work, std::size_t pos) = nullptr;
};

// The tokens in the order they are tried; the order decides which of two overlapping tokens
// wins and how many passes a late token gets. The parameter tokens are not among them: they go
// in after all of these (put_parameters).
constexpr auto kTokens = std::to_array<Token>({
    {"$5W$", [](Session& s) -> Made { return word_number(s.console.macro_params.macro_word5); }},
    {"$6W$", [](Session& s) -> Made { return word_number(s.console.macro_params.macro_word6); }},
    {"$7L$", [](Session& s) -> Made { return long_number(s.console.macro_params.macro_long7); }},
    {"$8S$",
     [](Session& s) -> Made {
       const auto& single = s.console.macro_params.macro_single8;
       return grouped(support::mbf_single_text(support::MbfSingle(single)).view());
     }},
    {"$C$", [](Session& s) -> Made { return recorded_trimmed(s.sys.connect_speed()); }},
    {"$B$", [](Session& s) -> Made { return recorded_trimmed(s.sys.port_speed()); }},
    {"$N$",
     [](Session& s) -> Made { return int_number(s.state.local_mode ? 0 : s.config.comm_port); }},
    {"$R$", [](Session& s) -> Made { return s.state.door_res_path; }},
    {"$@$",
     [](Session& s) -> Made {
       Value v = "@";
       v += s.state.system_dir;
       v += "\\$DOOR.NAM";
       return v;
     }},
    {"$FIRST$", [](Session& s) -> Made { return recorded(s.state.first_name.view()); }},
    {"$SCRATCH$", [](Session& s) -> Made { return s.state.scratch_name; }},
    {"$MAIL$", [](Session& s) -> Made { return s.state.mail_name; }},
    {"$SYSOP$", [](Session& s) -> Made { return configured(s.config.sysop_name); }},
    {"$NAME$", [](Session& s) -> Made { return recorded(s.state.user_name.view()); }},
    {"$CONF$", [](Session& s) -> Made { return word_number(s.user.conference_byte()); }},
    {"$TIME$", [](Session& s) -> Made { return int_number(s.sys.minutes_left_field()); }},
    {"$NODE$", [](Session& s) -> Made { return configured(s.config.node_number); }},
    {"$CONFNUM$", [](Session& s) -> Made { return word_number(s.state.conference_number); }},
    {"@BOARDNAME@", [](Session& s) -> Made { return configured(s.config.board_name); }},
    {"@BYTELIMIT@",
     [](Session& s) -> Made {
       if (unlimited(s)) return Value("Unlimited");
       return kilobytes(support::int_text(s.sys.kbytes_allowed()).view());
     }},
    {"@BYTESLEFT@",
     [](Session& s) -> Made {
       if (unlimited(s)) return Value("Unlimited");
       return kilobytes(support::word_text(session::kbytes_left(s)).view());
     }},
    {"@CITY@", [](Session& s) -> Made { return recorded_trimmed(s.user.city()); }},
    {"@DATAPHONE@", [](Session& s) -> Made { return recorded_trimmed(s.user.data_phone()); }},
    {"@DAYBYTES@", [](Session& s) -> Made { return kilobytes(s.user.daily_download_bytes()); }},
    {"@DLBYTES@", [](Session& s) -> Made { return kilobytes(s.user.download_bytes()); }},
    {"@DLFILES@", [](Session& s) -> Made { return word_number(s.user.download_count()); }},
    {"@EXPDATE@", [](Session& s) -> Made { return yymmdd_date(s.user.expiry_date()); }},
    {"@FIRST@", [](Session& s) -> Made { return recorded(s.state.first_name.view()); }},
    {"@HOMEPHONE@", [](Session& s) -> Made { return recorded_trimmed(s.user.home_phone()); }},
    {"@INCONF@", [](Session&) -> Made { return Value(); }},  // no conference names are kept
    {"@LASTDATEON@", [](Session& s) -> Made { return yymmdd_date(s.user.last_date_on()); }},
    {"@LASTTIMEON@", [](Session& s) -> Made { return recorded(s.user.last_time_on()); }},
    {"@NUMCALLS@", [](Session&) -> Made { return Value("-1"); }},  // no call counter is kept
    {"@NUMTIMESON@", [](Session& s) -> Made { return word_number(s.user.times_on()); }},
    {"@SECURITY@", [](Session& s) -> Made { return int_number(s.state.security_level); }},
    {"@SYSDATE@", [](Session& s) -> Made { return Value(support::date_text(s).view()); }},
    {"@SYSTIME@", [](Session& s) -> Made { return Value(support::time_text(s).view()); }},
    {"@TIMELEFT@", [](Session& s) -> Made { return int_number(s.sys.minutes_left_field()); }},
    {"@TIMELIMIT@", [](Session& s) -> Made { return int_number(s.sys.time_allowed()); }},
    {"@TIMEUSED@", [](Session& s) -> Made { return int_number(session::minutes_used(s)); }},
    {"@UPBYTES@", [](Session& s) -> Made { return kilobytes(s.user.upload_bytes()); }},
    {"@UPFILES@", [](Session& s) -> Made { return word_number(s.user.upload_count()); }},
    {"@USER@", [](Session& s) -> Made { return recorded(s.state.user_name.view()); }},
    {"$LASTMSGNO$", [](Session&) -> Made { return Value("0"); }},
    {"$MSGCOUNT$", [](Session&) -> Made { return Value("0"); }},
    {"$YES$", [](Session&) -> Made { return Value("YES"); }},
    {"$NO$", [](Session&) -> Made { return Value("NO"); }},
    {"@EVENT@", [](Session& s) -> Made { return s.config.event_time; }},
    {"$RED$", [](Session& s) -> Made { return colour(s, kRed); }},
    {"$GREEN$", [](Session& s) -> Made { return colour(s, kGreen); }},
    {"$YELLOW$", [](Session& s) -> Made { return colour(s, kYellow); }},
    {"$BLUE$", [](Session& s) -> Made { return colour(s, kBlue); }},
    {"$MAGENTA$", [](Session& s) -> Made { return colour(s, kMagenta); }},
    {"$CYAN$", [](Session& s) -> Made { return colour(s, kCyan); }},
    {"$WHITE$", [](Session& s) -> Made { return colour(s, kWhite); }},
    {"$GRAY$", [](Session& s) -> Made { return colour(s, kGray); }},
    {"$DEFAULT$", [](Session& s) -> Made { return colour(s, kDefaultColour); }},
    {"@CLS@",
     [](Session& s) -> Made {
       s.console.line_count = 1;
       return Value("\x1b[2J\f");
     }},
    {"$CLREOL$", [](Session&) -> Made { return Value("\x1b[K"); }},
    {"$NONSTOP$",
     [](Session& s) -> Made {
       s.console.line_count = kNonStopLineCount;
       return Value();
     }},
    {"@MORE@", action<force_more>},
    {"@WAIT@", action<wait_for_enter>},
    {.text = kIfMember, .rule = apply_if_member},
    {"$PLAY$", [](Session& s) -> Made { return s.state.start_dir; }},
    {.text = "@X", .rule = apply_attr_codes},
    {"@BEEP@", action<beep>},
    {"@BPS@", [](Session& s) -> Made { return recorded_trimmed(s.sys.connect_speed()); }},
});

// Any token found from here on in the table starts a new pass; "$5W$", tried first, does not.
constexpr std::size_t kFirstRestartToken = 1;
constexpr int kMaxPasses = 20;

// The parameter texts' tokens: "$2$" stands for macro_text2, and so on.
constexpr std::array<std::string_view, 3> kParameterTokens{"$2$", "$3$", "$4$"};

// Applies the token at its first occurrence pos.
void apply_token(Session& s, Str255& work, const Token& token, std::size_t pos) {
  if (token.rule != nullptr) {
    token.rule(s, work, pos);
    return;
  }
  if (const Made v = token.value(s)) support::replace_all(work, token.text, v->view());
}

// The parameter texts go in last and in one scan from left to right, so that nothing in them,
// not even another parameter token, is taken for a token; each slot is put in at most 10 times.
void put_parameters(Session& s, Str255& work) {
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
      std::string_view t = kParameterTokens[slot];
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
  std::size_t i = 0;
  while (i < kTokens.size()) {
    std::size_t pos = work.view().find(kTokens[i].text);
    if (pos != std::string_view::npos) {
      apply_token(s, work, kTokens[i], pos);
      if (i >= kFirstRestartToken && passes < kMaxPasses) {
        ++passes;
        i = 0;
        continue;
      }
    }
    ++i;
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
