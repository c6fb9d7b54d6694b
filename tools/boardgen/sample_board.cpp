// The sample board: every file a PCBoard node hands a door, written with plausible contents.

#include "tools/boardgen/sample_board.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <system_error>

#include "support/coding.h"
#include "support/mbf.h"
#include "tools/boardgen/random.h"

namespace boardgen {

namespace {

// Builds the files of a small sample board in memory and writes them under one folder, together
// with a shell script that starts the door on them. The caller table feeds the user records, the
// node's session record and the transfer log, so the same people appear in all three.
// write_sample_board checks the options, makes the log first because that yields the file names
// the index needs, builds the remaining contents, and only then writes. The random parts depend on
// the seed alone, but a negative login minute takes the time from the clock.
struct Caller {
  const char* name;
  const char* city;
  int security;
  int times_on;
  int uploads;
  int downloads;
  double download_bytes;
  double upload_bytes;
  // Six digits, year first, as in the other dates of the table; 000000 goes with the callers whose
  // expired_security is 0.
  const char* expiry;
  int expired_security;
  const char* last_date;
};

// The order matters: a caller's number is the position plus one, and entry 0 is the sysop, whom
// the user records, the session record and the log treat apart. Security levels go into a single
// byte, so they must stay below 256.
constexpr std::array<Caller, 6> kCallers{{
    {"SYSOP", "Anytown, USA", 110, 912, 57, 12, 1843200.0, 9830400.0, "000000", 0, "920314"},
    {"JOHN SMITH", "Springfield, IL", 20, 134, 9, 211, 31457280.0, 1572864.0, "000000", 0,
     "920312"},
    {"MARY JONES", "Portland, OR", 30, 77, 22, 98, 12582912.0, 4194304.0, "000000", 0, "920301"},
    {"ROBERT BROWN", "Austin, TX", 10, 12, 0, 31, 2621440.0, 0.0, "000000", 0, "920220"},
    {"LINDA DAVIS", "Raleigh, NC", 25, 45, 3, 60, 7340032.0, 262144.0, "910101", 10, "920105"},
    {"JAMES O'BRIEN", "Boston, MA", 20, 3, 0, 2, 131072.0, 0.0, "000000", 0, "920310"},
}};

// Stems have at most 8 characters and extensions 3, the widths of the name columns in the file
// index; put_text would cut anything longer there.
constexpr std::array<const char*, 24> kStems{
    "PKZ204G", "TALLY17", "QMODEM45", "TELIX322", "DSZ0131", "LIST77",   "VPIC46",  "ARJ230",
    "LHA213",  "SCAN89",  "4DOS40",   "DOOM12",   "WOLF3D",  "COMMAND",  "BNU170",  "FRONTDR",
    "GIFLITE", "PROCOMM", "ZIPLAB",   "1STREAD",  "WC32",    "ANSIDRAW", "THEDRAW", "MAXIMUS"};
constexpr std::array<const char*, 5> kExts{"ZIP", "EXE", "ARJ", "LZH", "TXT"};
// Also the source of the protocol letter in the user records, where the sixth caller wraps round
// to the first letter.
constexpr std::array<char, 5> kProtocols{'Z', 'X', 'Y', 'G', 'K'};
constexpr std::array<const char*, 6> kCps{"2400", "1650", "960", "1420", "3200", "235"};

// Keeps the last two digits only: 7 gives 07 and 123 gives 23.
std::string two(int n) {
  std::string t(2, '0');
  t[0] = static_cast<char>('0' + (n / 10) % 10);
  t[1] = static_cast<char>('0' + n % 10);
  return t;
}

// Hours wrap at 24, so minute 1500 reads 01:00.
std::string hhmm(int minute) {
  return two((minute / 60) % 24) + ":" + two(minute % 60);
}

// Writes exactly width bytes, cutting a longer text and filling a shorter one with blanks, with no
// terminating NUL. Since the blanks overwrite what was there, an empty text clears the field.
void put_text(std::uint8_t* p, std::size_t width, std::string_view v) {
  for (std::size_t i = 0; i < width; ++i) {
    p[i] = static_cast<std::uint8_t>(i < v.size() ? v[i] : ' ');
  }
}

// Only the low 16 bits are kept, so -1 is stored as 65535 and 65536 as 0. Two bytes must be free
// at p.
void put_u16(std::uint8_t* p, int v) {
  support::put_u16({p, 2}, 0, static_cast<std::uint16_t>(v));
}

// Takes up eight bytes from p, so the next field must start at least eight further on.
void put_mbf(std::uint8_t* p, double v) {
  support::mbf_double_from(v, std::span<std::uint8_t, 8>(p, 8));
}

// With no blank in the name find answers npos and the whole name is kept, so SYSOP stays SYSOP
// while JAMES O'BRIEN gives JAMES.
std::string first_word(std::string_view name) {
  std::size_t blank = name.find(' ');
  return std::string(name.substr(0, blank));
}

int now_minute() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  // localtime may answer null; the zeroed struct then makes the result 0, midnight.
  if (const std::tm* l = std::localtime(&t)) local = *l;
  return local.tm_hour * 60 + local.tm_min;
}

bool write_bytes(const std::filesystem::path& p, std::string_view bytes, std::string& error) {
  // Binary mode keeps the CR LF pairs and record bytes exactly as built, and trunc replaces a file
  // from an earlier run.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check flushes the buffer, so a full disk is reported too. A failed open
  // also ends up here, since the stream stays in its failed state.
  out.close();
  if (!out) {
    error = "cannot write " + p.string();
    return false;
  }
  return true;
}

// Copies nothing, so the vector must outlive the view. write_sample_board passes temporaries and
// makes a string of the view within the same expression.
std::string_view as_text(const std::vector<std::uint8_t>& v) {
  return {reinterpret_cast<const char*>(v.data()), v.size()};
}

// A value the shell takes literally, whatever it holds.
std::string shell_quote(std::string_view v) {
  std::string out = "'";
  for (char c : v) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped
      // quote added and the quoting opened again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The last line gets its CR LF as well, and an empty entry still makes a line, so line numbers
// match positions in the list.
std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace

// Built on the first call and kept for the life of the program, so the reference stays good. The
// name at position i belongs to caller number i + 1.
const std::vector<std::string>& sample_caller_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& c : kCallers) v.emplace_back(c.name);
    return v;
  }();
  return names;
}

// The files named here under C:\PCB are the ones write_sample_board puts in the node directory,
// such as USERS, CALLER, DOWNLOAD.TXT and LOGOFF, because the launcher makes drive C: the board's
// folder. Renaming one means changing both places.
std::vector<std::string> sample_pcboard_dat(const SampleBoardOptions& o) {
  std::vector<std::string> l(151, "0");  // l[n] is line n; most switches are off
  l[0].clear();
  l[1] = "*** PCBoard Version 14.5 data file ***";
  l[2] = "SYSOP";
  l[3] = "";    // sysop password
  l[4] = "-1";  // use the sysop's real name
  l[5] = o.local_graphics ? "-1" : "0";
  l[6] = "110";                                                          // sysop security
  for (int n = 7; n <= 28; ++n) l[static_cast<std::size_t>(n)] = "100";  // sysop command levels
  l[29] = "C:\\PCB\\USERS";
  l[30] = "C:\\PCB\\CALLER";
  l[31] = "C:\\PCB\\CNAMES";
  l[32] = "C:\\PCB\\PWRD";
  l[33] = "C:\\PCB\\FSEC";
  l[34] = "C:\\PCB\\UPSEC";
  l[35] = "C:\\PCB\\TCAN";
  l[36] = "C:\\PCB\\WELCOME";
  l[37] = "C:\\PCB\\NEWUSER";
  l[38] = "C:\\PCB\\CLOSED";
  l[39] = "C:\\PCB\\WARNING";
  l[40] = "C:\\PCB\\EXPIRED";
  l[41] = "C:\\PCB\\USERNET.DAT";
  l[42] = "C:\\PCB\\CONFINTR";
  l[43] = "C:\\PCB\\PCBPROT.DAT";
  l[44] = "C:\\PCB\\MULTILNG.DAT";
  l[45] = "C:\\PCB\\PCBML.DAT";
  l[46] = "C:\\PCB\\DOWNLOAD.TXT";
  l[47] = "C:\\PCB\\LOGOFF";
  l[48] = "C:\\PCB\\NEWASK";
  l[49] = "C:\\PCB\\NEWANS";
  l[50] = "C:\\PCB\\PCBTEXT";
  l[51] = "C:\\PCB\\CHAT";
  // Zero or a negative port gives NONE, and 2 gives COM2.
  l[52] = o.comm_port <= 0 ? "NONE" : "COM" + std::to_string(o.comm_port);
  l[53] = "38400";   // opening port speed
  l[54] = "-1";      // lock the opening speed
  l[55] = "ATZ";     // modem initialisation
  l[56] = "ATH1M0";  // off-hook command
  l[57] = "0";       // ignore CTS
  l[58] = "-1";      // reset the modem during recycle
  l[59] = "0";
  l[60] = "-1";
  l[61] = "0";  // off-hook after an abnormal drop
  l[62] = "0";
  l[63] = "0";
  for (int n = 64; n <= 70; ++n) l[static_cast<std::size_t>(n)] = "0";
  l[71] = "0";  // allow all characters at prompts
  l[72] = "-1";
  l[73] = "-1";
  l[74] = "5";
  l[75] = "10";
  l[76] = "-1";
  l[77] = "0";
  l[78] = "0";  // end PCBoard after an abnormal logoff
  l[79] = "-1";
  l[80] = "0";
  l[81] = o.check_expiry ? "-1" : "0";
  l[82] = "0";  // Escape key option
  l[83] = "-1";
  l[84] = "30";
  l[85] = "60";
  l[86] = "0";
  l[87] = "-1";
  l[88] = "0";
  l[89] = std::to_string(o.idle_timeout_minutes);
  l[90] = o.networked ? "-1" : "0";
  l[91] = o.node_number;
  l[92] = "5";  // network time-out seconds
  l[93] = "C:\\PCB\\NODES";
  l[94] = "Tallyscope Sample Board";
  l[95] = "0";
  l[96] = ".ZIP";
  l[97] = "PKZIP";
  l[98] = "PKUNZIP";
  l[99] = "C:\\PCB\\FILES.IDX";
  l[100] = "-1";
  // Covers 104 and 105 as well, so the two paths have to be set after this loop.
  for (int n = 101; n <= 109; ++n) l[static_cast<std::size_t>(n)] = "0";
  l[104] = "C:\\PCB\\HELP\\";
  l[105] = "C:\\PCB\\GEN\\";
  l[110] = "37";  // default colour, second part
  l[111] = "0";   // default colour, first part
  l[112] = o.event_active ? "-1" : "0";
  l[113] = o.event_time;
  l[114] = std::to_string(o.event_margin);
  l[115] = "C:\\PCB\\EVENT.DAT";
  l[116] = "0";  // the event shortens the caller's time
  l[117] = "0";
  l[118] = "0";
  l[119] = "0";  // printer port for the log echo
  // Resets the whole tail first; the settings for 121, 125, 130 and 140 must come after it or they
  // would be lost.
  for (int n = 120; n <= 150; ++n) l[static_cast<std::size_t>(n)] = "0";
  l[121] = "C:\\PCB\\CMD.LST";
  l[125] = "30";
  l[130] = "C:\\PCB\\SWAP";
  l[140] = "-1";
  l[150] = "0";
  // Drops the unused entry 0, so exactly 150 lines are returned and line n now sits at position n
  // - 1.
  l.erase(l.begin());
  return l;
}

std::vector<std::uint8_t> sample_users(const SampleBoardOptions& o) {
  // One record of 400 bytes per caller. Bytes that no field below writes stay zero, unlike the
  // text fields, which are padded with blanks.
  std::vector<std::uint8_t> out(kCallers.size() * 400, 0);
  for (std::size_t i = 0; i < kCallers.size(); ++i) {
    const Caller& c = kCallers[i];
    std::uint8_t* r = out.data() + i * 400;
    put_text(r + 0, 25, c.name);
    put_text(r + 25, 24, c.city);
    // The same choice is made in sample_pcboard_sys, so the session record agrees with the
    // caller's user record; change both together.
    put_text(r + 49, 12, i == 0 ? "SECRET" : "PASSWORD");
    put_text(r + 61, 13, "555-0100");
    put_text(r + 74, 13, "555-0199");
    put_text(r + 87, 6, c.last_date);
    // Spreads the times 37 minutes apart, from 10:00 for the first caller to 13:05 for the sixth.
    put_text(r + 93, 5, hhmm(static_cast<int>(600 + 37 * i)));
    r[98] = i == 0 ? 'Y' : 'N';
    r[99] = static_cast<std::uint8_t>(kProtocols[i % kProtocols.size()]);
    put_text(r + 101, 6, c.last_date);  // last directory scan
    r[107] = static_cast<std::uint8_t>(c.security);
    put_u16(r + 108, c.times_on);
    r[110] = 23;
    put_u16(r + 111, c.uploads);
    put_u16(r + 113, c.downloads);
    // Only the second caller has nonzero values here and in the word at 183, so both the zero and
    // the nonzero case occur in the file.
    put_mbf(r + 115, i == 1 ? 204800.0 : 0.0);
    put_text(r + 123, 30, i == 0 ? "The sysop" : "Sample caller");
    put_text(r + 153, 30, "");
    put_u16(r + 183, i == 1 ? 12 : 0);
    put_text(r + 185, 6, c.expiry);
    r[191] = static_cast<std::uint8_t>(c.expired_security);
    r[192] = 0;
    // Sets all 40 bits of the five bytes.
    for (std::size_t b = 193; b < 198; ++b) r[b] = 0xFF;  // conference registrations
    put_mbf(r + 208, c.download_bytes);
    put_mbf(r + 216, c.upload_bytes);
    r[393] = 0;
    // The caller's number counted from 1, the same numbering as the caller option.
    r[394] = static_cast<std::uint8_t>(i + 1);
    put_u16(r + 396, i == 2 ? 512 : 0);
    put_u16(r + 398, 0);
  }
  (void)o;
  return out;
}

std::vector<std::uint8_t> sample_pcboard_sys(const SampleBoardOptions& o, int login_minute) {
  // Starts from blanks rather than zeros, so numeric fields must be written even when they are 0.
  std::vector<std::uint8_t> out(144, ' ');
  std::uint8_t* r = out.data();
  // Brings a caller number outside the table to the nearest entry, so 0 uses the first and 9 the
  // sixth. write_sample_board turns such numbers away before it gets here.
  std::size_t index =
      static_cast<std::size_t>(std::clamp(o.caller, 1, static_cast<int>(kCallers.size())) - 1);
  const Caller& c = kCallers[index];
  put_text(r + 0, 2, "-1");  // display on
  put_text(r + 2, 2, " 0");  // printer off
  put_text(r + 4, 2, " 0");  // page bell off
  put_text(r + 6, 2, "-1");  // caller alarm on
  r[8] = ' ';                // sysop next: none
  put_text(r + 9, 2, "-1");  // error-corrected connection
  r[11] = static_cast<std::uint8_t>(o.graphics ? 'Y' : 'N');
  r[12] = 'A';
  put_text(r + 13, 5, o.port_speed);
  // The text Local takes the place of the connect speed for a local session; the port speed before
  // it is written either way.
  put_text(r + 18, 5, o.local_connect ? "Local" : o.connect_speed);
  put_u16(r + 23, o.caller);
  put_text(r + 25, 15, first_word(c.name));
  put_text(r + 40, 12, index == 0 ? "SECRET" : "PASSWORD");
  put_u16(r + 52, login_minute);
  put_u16(r + 54, 0);
  // The login time is stored twice, as a minute count at 52 and as text here: 750 and 12:30. Both
  // come from login_minute, so they cannot disagree.
  put_text(r + 56, 5, hhmm(login_minute));
  put_u16(r + 61, o.time_allowed);
  put_u16(r + 63, o.kbytes_allowed);
  r[65] = 0;
  put_text(r + 66, 6, c.last_date);  // last directory scan
  put_text(r + 72, 4, "    ");
  put_u16(r + 76, 0);
  put_u16(r + 78, 0);
  put_text(r + 80, 4, "");
  put_text(r + 84, 25, c.name);
  put_u16(r + 109, o.time_allowed);
  // A node number that does not start with digits gives 0, and only the low byte is kept, so 300
  // is stored as 44.
  r[111] = static_cast<std::uint8_t>(std::atoi(o.node_number.c_str()) & 0xFF);
  put_text(r + 112, 5, o.event_time);
  put_text(r + 117, 2, o.event_active ? "-1" : " 0");
  put_text(r + 119, 2, " 0");
  put_text(r + 121, 4, "0000");  // memorised message number
  // Seventeen bytes from 125 end at 141, just before the last word of the 144-byte record.
  put_text(r + 125, 17, "");
  put_u16(r + 142, 0);
  // The tail has its own generator, so asking for more tail bytes does not shift the draws of the
  // transfer log.
  Random rng{o.seed * 7919 + 17};
  for (std::size_t i = 0; i < o.sys_tail_bytes; ++i) {
    out.push_back(static_cast<std::uint8_t>(rng.below(256)));
  }
  return out;
}

// Writes the head lines and then one line per transfer, and replaces the contents of files with
// the distinct names used, in sorted order.
std::string sample_transfer_log(const SampleBoardOptions& o, std::vector<std::string>& files) {
  Random rng{o.seed};
  std::string out;
  // sample_door_config writes the same count into TALLY.CNF. Only the first head line names the
  // board; the others repeat the column titles.
  for (int i = 0; i < o.log_head_lines; ++i) {
    out += i == 0 ? "; Transfer log of the Tallyscope Sample Board\r\n"
                  : "; FUN,NAME,DATE,TIME,FILE,PROTOCOL,ERRORS,CPS\r\n";
  }
  std::set<std::string> seen;
  std::vector<std::string> uploaded;
  int day = 0;  // days since 01-01-1991
  int minute = 480;
  static constexpr std::array<int, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Takes off whole years and then whole months. Day 424 leaves 59 after 1991 and 28 after
  // January, which is below the 29 days of February 1992, so the date is 02-29-1992.
  auto date_of = [](int d) {
    int year = 1991;
    for (;;) {
      bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
      int len = leap ? 366 : 365;
      if (d < len) break;
      d -= len;
      ++year;
    }
    int month = 0;
    for (; month < 12; ++month) {
      bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
      int len = kMonthDays[static_cast<std::size_t>(month)] + (month == 1 && leap ? 1 : 0);
      if (d < len) break;
      d -= len;
    }
    return two(month + 1) + "-" + two(d + 1) + "-" + std::to_string(year);
  };
  for (std::size_t n = 0;; ++n) {
    // Checked before each line. With log_bytes set, the head lines count toward it and the last
    // line may run past it; log_lines counts transfers only.
    if (o.log_bytes != 0 ? out.size() >= o.log_bytes : n >= o.log_lines) break;
    minute += 7 + static_cast<int>(rng.below(90));
    // A step is 7 to 96 minutes, so the sum is at most 1535 and one subtraction is enough.
    // Crossing midnight moves on one day or two.
    if (minute >= 1440) {
      minute -= 1440;
      day += 1 + static_cast<int>(rng.below(2));
    }
    // Draws from entries 1 to 5, leaving the sysop out.
    const Caller& c = kCallers[1 + rng.below(static_cast<std::uint32_t>(kCallers.size() - 1))];
    const char* caller = (n % 17 == 3) ? kCallers[0].name : c.name;
    // The first transfer has to be an upload, since a download picks from the files uploaded so
    // far. After that about one line in five is an upload.
    bool upload = uploaded.empty() || rng.below(5) == 0;
    std::string file;
    if (upload) {
      file = std::string(kStems[rng.below(kStems.size())]) + "." + kExts[rng.below(kExts.size())];
      // Stops collecting at 48 entries. Later uploads still reach the log and the list of names,
      // but downloads keep to these 48. A file uploaded twice is entered twice and so picked more
      // often.
      if (uploaded.size() < kStems.size() * 2) uploaded.push_back(file);
    } else {
      file = uploaded[rng.below(static_cast<std::uint32_t>(uploaded.size()))];
    }
    seen.insert(file);
    char protocol = kProtocols[rng.below(kProtocols.size())];
    out += protocol;
    out += upload ? 'U' : 'D';
    out += ' ';
    out += ',';
    out += caller;
    out += ',' + date_of(day) + ',' + hhmm(minute) + ',' + file + ',';
    out += protocol;
    out += ',' + std::to_string(rng.below(3)) + ',' + kCps[rng.below(kCps.size())] + "\r\n";
  }
  // The set has removed repeats and put the names in order.
  files.assign(seen.begin(), seen.end());
  return out;
}

std::vector<std::uint8_t> sample_file_index(const std::vector<std::string>& files) {
  // Entries ordered by name; names that do not start with a capital letter sort first, where
  // the lookup of such names starts.
  std::vector<std::string> names = files;
  std::sort(names.begin(), names.end());
  std::vector<std::uint8_t> out(128, 0);
  // The count goes first, followed by 27 words at offsets 2 to 54; the rest of the 128-byte header
  // stays zero.
  put_u16(out.data(), static_cast<int>(names.size()));
  for (int letter = 1; letter <= 27; ++letter) {
    char c = static_cast<char>('A' + letter - 1);
    std::size_t first = 0;
    while (first < names.size() && (letter == 27 || names[first][0] < c)) ++first;
    // Holds the position of the first name at or after the letter, plus 10. For 4DOS40.ZIP,
    // ARJ230.ZIP and DSZ0131.EXE, A gives 11, and B, C and D all give 12. Letter 27 runs past
    // every name and gives 13, so a letter's names end where the next word points.
    put_u16(out.data() + 2 * (letter - 1) + 2, static_cast<int>(first) + 10);
  }
  for (const std::string& n : names) {
    // An entry is 13 bytes: the stem padded to 8, the extension padded to 3 without its dot, and a
    // word that is 0 for each file.
    std::array<std::uint8_t, 13> e{};
    std::size_t dot = n.find('.');
    put_text(e.data(), 8, n.substr(0, dot));
    put_text(e.data() + 8, 3, dot == std::string::npos ? "" : n.substr(dot + 1));
    put_u16(e.data() + 11, 0);
    out.insert(out.end(), e.begin(), e.end());
  }
  // One 64-byte path record follows the entries, so three files make 128 + 39 + 64 = 231 bytes.
  std::array<std::uint8_t, 64> path{};
  put_text(path.data(), 64, "C:\\PCB\\FILES\\");
  out.insert(out.end(), path.begin(), path.end());
  return out;
}

// The lines are told apart by position only. The last one is left empty when no index is written,
// which keeps the count at eight.
std::vector<std::string> sample_door_config(const SampleBoardOptions& o) {
  return {o.serial_driver,
          "Tallyscope on the sample board",
          "ZIP",
          "Enter the file name to profile",
          std::to_string(o.zippy_level),
          o.cutoff_date,
          std::to_string(o.log_head_lines),
          o.write_index ? "C:\\PCB\\FILES.IDX" : ""};
}

// Answers through the result: ok is set as the very last step, and an early return carries the
// reason in error. The folder and the caller number are checked before anything is created on
// disk.
SampleBoard write_sample_board(const SampleBoardOptions& o) {
  namespace fs = std::filesystem;
  SampleBoard b;
  if (o.folder.empty()) {
    b.error = "no folder given";
    return b;
  }
  if (o.caller < 1 || o.caller > static_cast<int>(kCallers.size())) {
    b.error = "caller must be 1 to " + std::to_string(kCallers.size());
    return b;
  }
  std::error_code ec;
  fs::path root = fs::absolute(fs::path(o.folder), ec);
  fs::path node = root / "PCB";
  // Makes the folder, PCB and FILES in one call; directories that already exist are not an error,
  // so a board can be written over an earlier one.
  fs::create_directories(node / "FILES", ec);
  if (ec) {
    b.error = "cannot create " + node.string() + ": " + ec.message();
    return b;
  }
  // Given minutes wrap at a day, so 1500 becomes 60.
  int login = o.login_minute >= 0 ? o.login_minute % 1440 : now_minute();

  // Has to run before the index is built, because it fills b.file_names.
  std::string log = sample_transfer_log(o, b.file_names);
  std::string logoff =
      "@X0F\r\n"
      "@X0BThank you for calling @X0F@BOARDNAME@@X0B, @FIRST@!\r\n"
      "@X0AYou were on for @X0E$TIME$@X0A minutes left of your allowance.\r\n"
      "@X07\r\n";
  // The script finds its own folder when it runs, so the board can be moved. Values already in the
  // environment win over the defaults, which go through shell_quote so that blanks and quotes in
  // them survive.
  std::string launcher =
      "#!/bin/sh\n"
      "# Starts Tallyscope on this sample board. Drive C: is this folder; the node directory is\n"
      "# C:\\PCB. Give LOCAL for a sysop session at the local console. The caller's line is\n"
      "# TALLYSCOPE_COM1 (stdio, fd:N, tcp:HOST:PORT, listen:HOST:PORT or a device; add\n"
      "# ,telnet for the telnet protocol); set TALLYSCOPE to the door's executable.\n"
      "here=$(cd \"$(dirname \"$0\")\" && pwd)\n"
      "default_line=" +
      shell_quote(o.line_com1) + "\n" + "default_program=" + shell_quote(o.program) + "\n" +
      "export TALLYSCOPE_DRIVE_C=\"$here\"\n"
      "export TALLYSCOPE_COM1=\"${TALLYSCOPE_COM1:-$default_line}\"\n" +
      (o.console.empty()
           ? std::string()
           : "default_console=" + shell_quote(o.console) + "\n" +
                 "export TALLYSCOPE_CONSOLE=\"${TALLYSCOPE_CONSOLE:-$default_console}\"\n") +
      "cd \"$here/PCB\" || exit 1\n"
      "exec \"${TALLYSCOPE:-$default_program}\" 'C:\\PCB\\TALLY.CNF' 'C:\\PCB' \"$@\"\n";

  struct Out {
    fs::path path;
    std::string bytes;
  };
  // All contents are complete in memory before the first write. CALLER is created empty.
  std::vector<Out> outs = {
      {node / "PCBOARD.DAT", crlf_lines(sample_pcboard_dat(o))},
      {node / "USERS", std::string(as_text(sample_users(o)))},
      {node / "PCBOARD.SYS", std::string(as_text(sample_pcboard_sys(o, login)))},
      {node / "DOWNLOAD.TXT", log},
      {node / "LOGOFF", logoff},
      {node / "TALLY.CNF", crlf_lines(sample_door_config(o))},
      {node / "CALLER", std::string()},
      {root / "run.sh", launcher},
  };
  if (o.write_index) {
    outs.push_back({node / "FILES.IDX", std::string(as_text(sample_file_index(b.file_names)))});
  }
  for (const Out& f : outs) {
    // Stops at the first failure, leaving the files written before it in place.
    if (!write_bytes(f.path, f.bytes, b.error)) return b;
  }
  // Adds the execute bits and keeps the permissions the file already has.
  fs::permissions(root / "run.sh",
                  fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
  // node_dir and launcher are paths on the host, while the two DOS paths are the same ones the
  // launcher passes to the door.
  b.node_dir = node.string();
  b.config_dos = "C:\\PCB\\TALLY.CNF";
  b.system_dir_dos = "C:\\PCB";
  b.launcher = (root / "run.sh").string();
  b.ok = true;
  return b;
}

}  // namespace boardgen
