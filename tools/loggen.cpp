// loggen: writes a sample PCBoard transfer log of a given size, one transfer per line, e.g.
//   ZD ,JOHN SMITH,01-15-1992,12:30,PKZ204G.EXE,Z,1,2400
// with boardgen's log generator: the same seed and options always give the same bytes, so
// benchmarks and tests can regenerate a big log instead of keeping it.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/boardgen/log_generator.h"

namespace {

// The suffixes and the 1 to 1000000 range are enforced by parse_number and main; change the text
// and the checks together.
constexpr std::string_view kUsage =
    "Usage: loggen [options]\n"
    "Writes a PCBoard transfer log: lines of transfer code, user name, date (mm-dd-yyyy),\n"
    "time (hh:mm), file name, protocol letter, error count and CPS, joined by commas.\n"
    "\n"
    "  -o, --output FILE     write to FILE (default: standard output)\n"
    "  -s, --size BYTES      stop after the line that reaches BYTES; suffixes K, M, G\n"
    "                        (powers of 1024); default 1M\n"
    "  -n, --lines N         write exactly N lines instead (overrides --size)\n"
    "      --seed N          seed of the generator (default 1); same seed, same log\n"
    "      --start DATE      date of the first line, mm-dd-yyyy (default 01-01-1991)\n"
    "      --per-day N       transfers per day on average (default 400)\n"
    "      --users N         number of distinct callers (default 600)\n"
    "      --files N         number of distinct file names (default 5000)\n"
    "      --lf              end lines with LF only (default CR LF)\n"
    "      --ctrl-z          end the file with a Ctrl-Z\n"
    "  -h, --help            show this text\n";

// An empty output name selects standard output.
struct Options {
  std::string output;
  boardgen::LogOptions log;
};

// Reads an unsigned decimal, with an optional K, M or G when allow_suffix is set: "1M" gives
// 1048576. No sign or blank is accepted, and out is written only on success, so a default held
// there survives a bad text.
bool parse_number(std::string_view text, std::uint64_t& out, bool allow_suffix) {
  if (text.empty()) return false;
  std::uint64_t v = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    // Tests before multiplying, because unsigned overflow would wrap silently. With v =
    // 1844674407370955161 a further digit 5 just fits in 64 bits, and a 6 is refused.
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  // At least one digit is needed, so "K" alone fails.
  if (i == 0) return false;
  if (i < text.size()) {
    // The suffix must be the last character: "10MB" is refused.
    if (!allow_suffix || i + 1 != text.size()) return false;
    int shift = 0;
    switch (text[i]) {
      case 'k':
      case 'K':
        shift = 10;
        break;
      case 'm':
      case 'M':
        shift = 20;
        break;
      case 'g':
      case 'G':
        shift = 30;
        break;
      default:
        return false;
    }
    // Checks that the shift loses no high bits; 17179869183G is the largest G value that passes.
    if (v > (UINT64_MAX >> shift)) return false;
    v <<= shift;
  }
  out = v;
  return true;
}

// Takes exactly mm-dd-yyyy, with digits in all three parts. Days stop at 28, which exists in every
// month, so no month lengths or leap years are needed: 02-29-1992 is refused. The start fields are
// set together, after all checks have passed.
bool parse_date(std::string_view text, boardgen::LogOptions& o) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
  std::uint64_t m = 0, d = 0, y = 0;
  if (!parse_number(text.substr(0, 2), m, false) || !parse_number(text.substr(3, 2), d, false) ||
      !parse_number(text.substr(6, 4), y, false))
    return false;
  if (m < 1 || m > 12 || d < 1 || d > 28 || y < 1900 || y > 9999) return false;
  o.start_month = static_cast<int>(m);
  o.start_day = static_cast<int>(d);
  o.start_year = static_cast<int>(y);
  return true;
}

// Streams the log piece by piece to the file or standard output and returns the exit code: 0, or 1
// when creating or writing fails.
int write_log(const Options& o) {
  std::FILE* out = stdout;
  if (!o.output.empty()) {
    // Binary mode keeps the line ends as generated, whether CR LF or LF only.
    out = std::fopen(o.output.c_str(), "wb");
    if (out == nullptr) {
      std::fprintf(stderr, "loggen: cannot create %s: %s\n", o.output.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  // A short write is reported to the generator as false.
  bool ok = boardgen::generate_log(o.log, [&](std::string_view piece) {
    return std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
  });
  // Buffered bytes may fail only when they are flushed, so the result of the close or flush counts
  // as well. It stands to the left of && so that the file is closed even after an earlier failure.
  if (out != stdout)
    ok = (std::fclose(out) == 0) && ok;
  else
    ok = (std::fflush(out) == 0) && ok;
  if (!ok) {
    std::fprintf(stderr, "loggen: write failed: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

// The whole command line is parsed before write_log opens the output, so a bad option cannot
// truncate an existing file. Bad usage returns 2, and a repeated option takes its last value.
int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Steps i past the value, so the loop does not read it as an option; a value may thus begin
    // with a dash. The message uses argv[i] before the step, while it still names the option.
    auto value = [&](std::string_view& v) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "loggen: %s needs a value\n", argv[i]);
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string_view v;
    std::uint64_t n = 0;
    if (a == "-h" || a == "--help") {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return 0;
    } else if (a == "-o" || a == "--output") {
      if (!value(v)) return 2;
      o.output = v;
    } else if (a == "-s" || a == "--size") {
      // The comma expression prints the message and then yields 2 as the exit code.
      if (!value(v) || !parse_number(v, o.log.size, true))
        return std::fprintf(stderr, "loggen: bad size\n"), 2;
    } else if (a == "-n" || a == "--lines") {
      if (!value(v) || !parse_number(v, o.log.lines, false))
        return std::fprintf(stderr, "loggen: bad line count\n"), 2;
    } else if (a == "--seed") {
      if (!value(v) || !parse_number(v, o.log.seed, false))
        return std::fprintf(stderr, "loggen: bad seed\n"), 2;
    } else if (a == "--start") {
      if (!value(v) || !parse_date(v, o.log))
        return std::fprintf(stderr, "loggen: bad date (mm-dd-yyyy, day 1-28)\n"), 2;
    } else if (a == "--per-day" || a == "--users" || a == "--files") {
      // The range check comes before the cast to 32 bits, so nothing is cut off. The conditional
      // below yields the chosen field itself, which is why it can be assigned to.
      if (!value(v) || !parse_number(v, n, false) || n < 1 || n > 1000000) {
        // a.data() can be printed with %s because the view covers a whole argv string, which ends
        // in a NUL.
        std::fprintf(stderr, "loggen: %s takes 1 to 1000000\n", a.data());
        return 2;
      }
      (a == "--per-day" ? o.log.per_day
       : a == "--users" ? o.log.users
                        : o.log.files) = static_cast<std::uint32_t>(n);
    } else if (a == "--lf") {
      o.log.lf_only = true;
    } else if (a == "--ctrl-z") {
      o.log.ctrl_z = true;
    } else {
      std::fprintf(stderr, "loggen: unknown option %s (try --help)\n", argv[i]);
      return 2;
    }
  }
  return write_log(o);
}
