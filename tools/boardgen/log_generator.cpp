// The big transfer logs: a population of callers and file names drawn first, then one transfer
// per line in time order, a few callers and files taking most of the downloads.

#include "tools/boardgen/log_generator.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "tools/boardgen/random.h"

namespace boardgen {

namespace {

// Builds a transfer log from one seeded random stream. generate_log first draws the pools of
// caller and file names, then moves a running day and minute forward, turns each step into one
// comma-separated line, and hands the lines on in large buffered pieces; generated_log joins those
// pieces into one string. The pools and the lines share the same Random, so adding, removing or
// moving a draw, or resizing a table, changes the bytes that a seed gives from that point on.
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

// A comma in a name would shift the fields of the log line; blanks and apostrophes, as in VAN DYKE
// and O'BRIEN, do no harm to them.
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

// pick gives each entry the same chance, so the repeats are the weights: four of the twelve are
// .ZIP, about one file in three.
constexpr std::string_view kExtensions[] = {".ZIP", ".ZIP", ".ZIP", ".ZIP", ".ARJ", ".LZH",
                                            ".EXE", ".GIF", ".TXT", ".COM", ".ARC", ".PAK"};

// Transfer codes: protocol letter, then U for an upload or D for a download, then a blank.
constexpr char kProtocols[] = {'Z', 'Z', 'Z', 'Z', 'Y', 'X', 'G', 'K', 'H', 'S'};

// Days since 1970-01-01 and back (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
  // Years run from March here, which puts the leap day last. 1991-01-01 is counted as day 306 of
  // the year begun in March 1990 and comes out as 7670.
  y -= m <= 2;
  // Division rounds toward zero, so a negative year is lowered first to land in the 400-year block
  // below it.
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  std::int64_t yoe = y - era * 400;
  // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 306
  // for January.
  std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365, so the last day of a leap year does not spill
  // into the next one.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts from March, so 10 and 11 are January and February, which belong to the next calendar
  // year; the year below adds one for them.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Keeps only the last two digits, so a year goes out in two calls: 1991 as 19 and then 91.
void put2(std::string& out, int v) {
  out += static_cast<char>('0' + v / 10 % 10);
  out += static_cast<char>('0' + v % 10);
}

struct Population {
  std::string names;  // "FIRST LAST" entries, each ended by '\0'
  std::string files;
  // The answer is a view into the pool, good only while the pool stays unchanged; i must be below
  // the number of slots.
  std::string_view nth(const std::string& pool, std::uint32_t i) const {
    // Entries are fixed-width slots of 32 bytes, NUL-padded.
    std::string_view slot(pool.data() + i * 32, 32);
    return slot.substr(0, slot.find('\0'));
  }
};

void fill_slot(std::string& pool, std::uint32_t i, std::string_view text) {
  // At most 31 bytes are copied, so the last byte of the slot keeps its NUL and nth finds an end.
  std::memcpy(pool.data() + i * 32, text.data(), text.size() < 31 ? text.size() : 31);
}

Population make_population(Random& rng, const LogOptions& o) {
  Population p;
  p.names.assign(static_cast<std::size_t>(o.users) * 32, '\0');
  p.files.assign(static_cast<std::size_t>(o.files) * 32, '\0');
  std::string t;
  for (std::uint32_t i = 0; i < o.users; ++i) {
    t.assign(rng.pick(kFirstNames));
    t += ' ';
    t += rng.pick(kLastNames);
    // The longest pair the tables can give, CHRISTOPHER MCALLISTER, has 22 characters, so this cut
    // matters only once longer names are added.
    if (t.size() > 25) t.resize(25);
    fill_slot(p.names, i, t);
  }
  for (std::uint32_t i = 0; i < o.files; ++i) {
    t.assign(rng.pick(kFileStems));
    if (t.size() > 6) t.resize(6);
    // Version digits or a letter, as archive names carried them.
    std::uint32_t tail = rng.below(4);
    // A tail of 0 leaves the stem bare, 1 adds one digit, 2 or 3 add a number up to 399. TRADEWAR,
    // cut to TRADEW, becomes TRADEW215 with 215 and TRADEW21 after the cut to eight.
    if (tail != 0) t += std::to_string(rng.below(tail == 1 ? 10 : 400));
    // A full name skips the draw altogether, so the length of a name also decides how many draws
    // it uses.
    if (t.size() < 8 && rng.below(3) == 0) t += static_cast<char>('A' + rng.below(26));
    if (t.size() > 8) t.resize(8);
    t += rng.pick(kExtensions);
    fill_slot(p.files, i, t);
  }
  return p;
}

}  // namespace

// Needs at least one user and one file, because below(0) still answers 0 and slot 0 is then read.
// A nonzero lines alone decides the end; otherwise the bytes, line ends included, are counted up
// to size.
bool generate_log(const LogOptions& o, const std::function<bool(std::string_view)>& write) {
  Random rng{o.seed};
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
    // At 400 a day gap16 is 57, so the draw is 0 to 114 and the step 0 to 7 minutes; neighbouring
    // lines can share a minute.
    minute_of_day += static_cast<int>(rng.below(2 * gap16 + 1) / 16);
    // A loop, because with per_day 0 or 1 a single step can be 2880 minutes, two whole days.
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
    // With 600 users the first 20 slots get about 27.5 percent of the lines: a quarter directly,
    // and 20 in 600 of the rest.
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
    // Five lines in six take 0 outright and the sixth may still draw it, so about 15 percent are
    // nonzero.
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
    // A line is at most 70 bytes, so flushing 128 bytes early keeps the buffer within its reserved
    // mebibyte.
    if (buf.size() >= (1 << 20) - 128) {
      // The piece is a view of a buffer that is emptied right after, so write must copy what it
      // wants to keep.
      ok = ok && write(buf);
      buf.clear();
      if (!ok) break;
    }
  }
  // The Ctrl-Z is not counted in size; it goes out with the last piece, or alone if the buffer was
  // just emptied.
  if (o.ctrl_z) buf += '\x1a';
  if (ok && !buf.empty()) ok = write(buf);
  return ok;
}

std::string generated_log(const LogOptions& o) {
  std::string log;
  generate_log(o, [&](std::string_view piece) {
    // This callback takes every piece, so the answer of generate_log is true and can be dropped.
    log += piece;
    return true;
  });
  return log;
}

}  // namespace boardgen
