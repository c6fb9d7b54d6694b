// loggen: writes a sample PCBoard transfer log of a given size, one transfer per line, e.g.
//   ZD ,JOHN SMITH,01-15-1992,12:30,PKZ204G.EXE,Z,1,2400
// The same seed and options always give the same bytes, so benchmarks and tests can regenerate
// a big log instead of keeping it.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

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

// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
struct Rng {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>((next() >> 32) * n >> 32);
  }
  template <std::size_t N>
  std::string_view pick(const std::string_view (&table)[N]) {
    return table[below(static_cast<std::uint32_t>(N))];
  }
};

constexpr std::string_view kFirstNames[] = {
    "JOHN",     "MARY",     "JAMES",    "PATRICIA",  "ROBERT",  "LINDA",     "MICHAEL",
    "BARBARA",  "DAVID",    "SUSAN",    "WILLIAM",   "KAREN",   "RICHARD",   "NANCY",
    "JOSEPH",   "LISA",     "THOMAS",   "BETTY",     "CHARLES", "DOROTHY",   "CHRISTOPHER",
    "SANDRA",   "DANIEL",   "ASHLEY",   "MATTHEW",   "DONNA",   "ANTHONY",   "CAROL",
    "MARK",     "MICHELLE", "DONALD",   "EMILY",     "STEVEN",  "HELEN",     "PAUL",
    "AMANDA",   "ANDREW",   "MELISSA",  "JOSHUA",    "DEBORAH", "KENNETH",   "STEPHANIE",
    "KEVIN",    "REBECCA",  "BRIAN",    "LAURA",     "GEORGE",  "SHARON",    "EDWARD",
    "CYNTHIA",  "RONALD",   "KATHLEEN", "TIMOTHY",   "AMY",     "JASON",     "SHIRLEY",
    "JEFFREY",  "ANGELA",   "RYAN",     "ANNA",      "GARY",    "RUTH",      "JACOB",
    "BRENDA",   "NICHOLAS", "PAMELA",   "ERIC",      "NICOLE",  "STEPHEN",   "KATHERINE",
    "JONATHAN", "VIRGINIA", "LARRY",    "CATHERINE", "FRANK",   "CHRISTINE", "SCOTT",
    "DEBRA",    "RAYMOND",  "JANET",
};

constexpr std::string_view kLastNames[] = {
    "SMITH",    "JOHNSON",   "WILLIAMS", "BROWN",      "JONES",    "GARCIA",   "MILLER",
    "DAVIS",    "RODRIGUEZ", "MARTINEZ", "HERNANDEZ",  "LOPEZ",    "GONZALEZ", "WILSON",
    "ANDERSON", "THOMAS",    "TAYLOR",   "MOORE",      "JACKSON",  "MARTIN",   "LEE",
    "PEREZ",    "THOMPSON",  "WHITE",    "HARRIS",     "SANCHEZ",  "CLARK",    "RAMIREZ",
    "LEWIS",    "ROBINSON",  "WALKER",   "YOUNG",      "ALLEN",    "KING",     "WRIGHT",
    "SCOTT",    "TORRES",    "NGUYEN",   "HILL",       "FLORES",   "GREEN",    "ADAMS",
    "NELSON",   "BAKER",     "HALL",     "RIVERA",     "CAMPBELL", "MITCHELL", "CARTER",
    "ROBERTS",  "O'BRIEN",   "VAN DYKE", "MCALLISTER", "KOWALSKI", "SCHMIDT",  "MUELLER",
    "FISCHER",  "WEBER",     "NOVAK",    "DUBOIS",     "LAURENT",  "ROSSI",    "BIANCHI",
};

constexpr std::string_view kFileStems[] = {
    "PKZ",    "ARJ",    "LHA",     "QMODEM", "TELIX",    "PROCOMM", "DOOM",  "WOLF3D",  "KEEN",
    "SCAN",   "CLEAN",  "VSHIELD", "4DOS",   "QEDIT",    "LIST",    "SHEZ",  "PCBTOOL", "QWKMAIL",
    "BWAVE",  "OLX",    "DSZ",     "GSZ",    "HSLINK",   "PUMA",    "MPT",   "THEDRAW", "FONTS",
    "GIF",    "VPIC",   "CSHOW",   "PAINT",  "MUSIC",    "MODPLAY", "SOUND", "UTIL",    "DISK",
    "DEFRAG", "NORTON", "PCTOOLS", "TREE",   "DIRMAGIC", "EDITOR",  "BASIC", "TURBO",   "ASM",
    "LIBS",   "CHESS",  "TETRIS",  "EMPIRE", "TRADEWAR", "LORD",    "DOORS", "BBSLIST", "NODELIST",
};

constexpr std::string_view kExtensions[] = {".ZIP", ".ZIP", ".ZIP", ".ZIP", ".ARJ", ".LZH",
                                            ".EXE", ".GIF", ".TXT", ".COM", ".ARC", ".PAK"};

// Transfer codes: protocol letter, then U for an upload or D for a download, then a blank.
constexpr char kProtocols[] = {'Z', 'Z', 'Z', 'Z', 'Y', 'X', 'G', 'K', 'H', 'S'};

struct Options {
  std::string output;
  std::uint64_t size = 1024 * 1024;
  std::uint64_t lines = 0;
  std::uint64_t seed = 1;
  int start_month = 1, start_day = 1, start_year = 1991;
  std::uint32_t per_day = 400;
  std::uint32_t users = 600;
  std::uint32_t files = 5000;
  bool lf_only = false;
  bool ctrl_z = false;
};

bool parse_number(std::string_view text, std::uint64_t& out, bool allow_suffix) {
  if (text.empty()) return false;
  std::uint64_t v = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  if (i == 0) return false;
  if (i < text.size()) {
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
    if (v > (UINT64_MAX >> shift)) return false;
    v <<= shift;
  }
  out = v;
  return true;
}

bool parse_date(std::string_view text, Options& o) {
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

// Days since 1970-01-01 and back (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  std::int64_t yoe = y - era * 400;
  std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

void put2(std::string& out, int v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

struct Population {
  std::string names;  // "FIRST LAST" entries, each ended by '\0'
  std::string files;
  std::string_view nth(const std::string& pool, std::uint32_t i) const {
    // Entries are fixed-width slots of 32 bytes, NUL-padded.
    std::string_view slot(pool.data() + i * 32, 32);
    return slot.substr(0, slot.find('\0'));
  }
};

void fill_slot(std::string& pool, std::uint32_t i, std::string_view text) {
  std::memcpy(pool.data() + i * 32, text.data(), text.size() < 31 ? text.size() : 31);
}

Population make_population(Rng& rng, const Options& o) {
  Population p;
  p.names.assign(static_cast<std::size_t>(o.users) * 32, '\0');
  p.files.assign(static_cast<std::size_t>(o.files) * 32, '\0');
  std::string t;
  for (std::uint32_t i = 0; i < o.users; ++i) {
    t.assign(rng.pick(kFirstNames));
    t += ' ';
    t += rng.pick(kLastNames);
    if (t.size() > 25) t.resize(25);
    fill_slot(p.names, i, t);
  }
  for (std::uint32_t i = 0; i < o.files; ++i) {
    t.assign(rng.pick(kFileStems));
    if (t.size() > 6) t.resize(6);
    // Version digits or a letter, as archive names carried them.
    std::uint32_t tail = rng.below(4);
    if (tail != 0) t += std::to_string(rng.below(tail == 1 ? 10 : 400));
    if (t.size() < 8 && rng.below(3) == 0) t += static_cast<char>('A' + rng.below(26));
    if (t.size() > 8) t.resize(8);
    t += rng.pick(kExtensions);
    fill_slot(p.files, i, t);
  }
  return p;
}

int generate(const Options& o) {
  std::FILE* out = stdout;
  if (!o.output.empty()) {
    out = std::fopen(o.output.c_str(), "wb");
    if (out == nullptr) {
      std::fprintf(stderr, "loggen: cannot create %s: %s\n", o.output.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  Rng rng{o.seed};
  Population pop = make_population(rng, o);

  std::int64_t day = days_from_civil(o.start_year, o.start_month, o.start_day);
  int minute_of_day = 0;
  std::uint64_t written = 0, lines = 0;
  std::string buf;
  buf.reserve(1 << 20);
  std::string line;
  // Mean gap between transfers in minutes, times 16 for resolution.
  std::uint32_t gap16 = o.per_day == 0 ? 16 * 1440 : (16 * 1440) / o.per_day;
  if (gap16 == 0) gap16 = 1;

  bool ok = true;
  while (o.lines != 0 ? lines < o.lines : written < o.size) {
    minute_of_day += static_cast<int>(rng.below(2 * gap16 + 1) / 16);
    while (minute_of_day >= 1440) {
      minute_of_day -= 1440;
      ++day;
    }
    int y = 0, m = 0, d = 0;
    civil_from_days(day, y, m, d);

    bool upload = rng.below(8) == 0;
    line.clear();
    line += kProtocols[rng.below(sizeof kProtocols)];
    line += upload ? 'U' : 'D';
    line += ' ';
    line += ',';
    // A few callers do most of the downloading.
    std::uint32_t u =
        rng.below(4) == 0 ? rng.below(o.users < 20 ? o.users : 20) : rng.below(o.users);
    line += pop.nth(pop.names, u);
    line += ',';
    put2(line, m);
    line += '-';
    put2(line, d);
    line += '-';
    put2(line, y / 100);
    put2(line, y % 100);
    line += ',';
    put2(line, minute_of_day / 60);
    line += ':';
    put2(line, minute_of_day % 60);
    line += ',';
    std::uint32_t f =
        rng.below(3) == 0 ? rng.below(o.files < 50 ? o.files : 50) : rng.below(o.files);
    line += pop.nth(pop.files, f);
    line += ',';
    line += line[0];
    line += ',';
    line += static_cast<char>('0' + (rng.below(6) == 0 ? rng.below(10) : 0));
    line += ',';
    static constexpr std::uint32_t kSpeeds[] = {230, 1100, 1650, 2300, 1400, 3200, 5600};
    std::uint32_t cps = kSpeeds[rng.below(7)] + rng.below(200);
    line += std::to_string(cps);
    if (!o.lf_only) line += '\r';
    line += '\n';

    buf += line;
    written += line.size();
    ++lines;
    if (buf.size() >= (1 << 20) - 128) {
      ok = ok && std::fwrite(buf.data(), 1, buf.size(), out) == buf.size();
      buf.clear();
      if (!ok) break;
    }
  }
  if (o.ctrl_z) buf += '\x1a';
  if (ok && !buf.empty()) ok = std::fwrite(buf.data(), 1, buf.size(), out) == buf.size();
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

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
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
      if (!value(v) || !parse_number(v, o.size, true))
        return std::fprintf(stderr, "loggen: bad size\n"), 2;
    } else if (a == "-n" || a == "--lines") {
      if (!value(v) || !parse_number(v, o.lines, false))
        return std::fprintf(stderr, "loggen: bad line count\n"), 2;
    } else if (a == "--seed") {
      if (!value(v) || !parse_number(v, o.seed, false))
        return std::fprintf(stderr, "loggen: bad seed\n"), 2;
    } else if (a == "--start") {
      if (!value(v) || !parse_date(v, o))
        return std::fprintf(stderr, "loggen: bad date (mm-dd-yyyy, day 1-28)\n"), 2;
    } else if (a == "--per-day" || a == "--users" || a == "--files") {
      if (!value(v) || !parse_number(v, n, false) || n < 1 || n > 1000000) {
        std::fprintf(stderr, "loggen: %s takes 1 to 1000000\n", a.data());
        return 2;
      }
      (a == "--per-day" ? o.per_day
       : a == "--users" ? o.users
                        : o.files) = static_cast<std::uint32_t>(n);
    } else if (a == "--lf") {
      o.lf_only = true;
    } else if (a == "--ctrl-z") {
      o.ctrl_z = true;
    } else {
      std::fprintf(stderr, "loggen: unknown option %s (try --help)\n", argv[i]);
      return 2;
    }
  }
  return generate(o);
}
