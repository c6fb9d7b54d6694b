/*
 * Checks the PCBOARD.DAT reader at three levels: the parsing rules on plain strings, the line
 * reader on small files, and the whole configuration read inside a test session. The configuration
 * tests mostly share one path: write_dat puts a modified sample file on the test host, read_dat
 * starts a remote session and runs read_bbs_config, and the test then looks at the config fields
 * and at the text sent to the local screen. Sessions are not shared between tests, and the table
 * and random tests build a new one for each round, so no setting carries over.
 */
#include "session/bbs_config.h"

#include <gtest/gtest.h>

#include <random>

#include "session/test_board.h"
#include "support/heap_text.h"

namespace session {
namespace {

using rig::BoardSession;

TEST(DatLines, IntegerReading) {
  struct Case {
    const char* line;
    std::int16_t value;
  };
  // The two sides of the range differ: "32768" is refused while "-32768" is accepted. A trailing
  // blank is enough to give 0, and so is the end marker "\x1a", which is what a missing line reads
  // as.
  const Case cases[] = {
      {"5", 5},     {"  5", 5}, {"5 # comment", 0}, {"5 ", 0},    {"", 0},
      {"-1", -1},   {"+7", 7},  {"32767", 32767},   {"32768", 0}, {"-32768", -32768},
      {"12abc", 0}, {"abc", 0}, {"-", 0},           {"\x1a", 0},  {"0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_dat_int(c.line), c.value) << c.line;
}

TEST(DatLines, FlagsPortsColoursAndVersion) {
  EXPECT_TRUE(parse_dat_flag("-1"));
  EXPECT_TRUE(parse_dat_flag("Yes"));
  EXPECT_FALSE(parse_dat_flag("yes"));
  EXPECT_FALSE(parse_dat_flag("0"));
  EXPECT_FALSE(parse_dat_flag(" -1"));
  EXPECT_FALSE(parse_dat_flag(""));

  struct Port {
    const char* line;
    std::int16_t port;
  };
  // "COM" is one character too short to have a fourth, while "NONE" and "COMX" have one that is no
  // digit. The end marker stands for a file that stops before the port line.
  const Port ports[] = {{"NONE", 0}, {"COM2", 2}, {"COM1", 1},
                        {"COM", 0},  {"COMX", 0}, {"\x1a", 0}};
  for (const Port& p : ports) EXPECT_EQ(comm_port_from_line(p.line), p.port) << p.line;

  EXPECT_EQ(default_colour_from("1", "37"), "0;1;37");
  EXPECT_EQ(default_colour_from("0", "36"), "0;36");
  // Joined, the text is 14 characters long, so the final ";5" is lost.
  EXPECT_EQ(default_colour_from("0;44", "1;37;40;5"), "0;44;1;37;40");  // cut to 12

  EXPECT_TRUE(version_line_tested("*** PCBoard Version 14.5 data file ***"));
  // The leading blanks must go before the positions are counted, or the "14" would sit three
  // places too far right.
  EXPECT_TRUE(version_line_tested("   *** PCBoard Version 14.0"));
  EXPECT_FALSE(version_line_tested("*** PCBoard Version 15.0 data file ***"));
  EXPECT_FALSE(version_line_tested("short"));
}

// A PCBOARD.DAT built from the sample with some lines replaced.
void write_dat(BoardSession& t, const std::vector<std::pair<int, std::string>>& changes,
               std::size_t keep_lines = 150) {
  auto lines = boardgen::sample_pcboard_dat(BoardSession::options());
  // The numbers in changes count from 1, as the configuration's do. Changes are applied before the
  // resize, so one beyond keep_lines is dropped with its line.
  for (const auto& [n, text] : changes) lines[static_cast<std::size_t>(n - 1)] = text;
  lines.resize(keep_lines);
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  t.host.write_file("PCB/PCBOARD.DAT", out);
}

// The file must be written before this call, because the read happens inside it. The returned
// value tells whether the program ended during the read, so callers check it before they look at
// the config.
rig::Ended read_dat(BoardSession& t) {
  t.start_remote();
  return t.run([&] { read_bbs_config(*t); });
}

// Covers each kind of reading on an unchanged sample: raw strings, flags, integers, the port, the
// trimmed event time and the joined colour.
TEST(ReadBbsConfig, TheSampleBoardsValues) {
  BoardSession t;
  write_dat(t, {});
  ASSERT_FALSE(read_dat(t).ended);
  const BbsConfig& c = t->config;
  EXPECT_TRUE(c.version_tested);
  EXPECT_EQ(support::heap_view(c.sysop_name), "SYSOP");
  EXPECT_TRUE(c.local_graphics);
  EXPECT_EQ(support::heap_view(c.users_path), "C:\\PCB\\USERS");
  EXPECT_EQ(support::heap_view(c.caller_log_path), "C:\\PCB\\CALLER");
  EXPECT_EQ(support::heap_view(c.transfer_log_path), "C:\\PCB\\DOWNLOAD.TXT");
  EXPECT_EQ(support::heap_view(c.logoff_file), "C:\\PCB\\LOGOFF");
  EXPECT_EQ(c.comm_port, 1);
  EXPECT_EQ(support::heap_view(c.offhook_command), "ATH1M0");
  EXPECT_FALSE(c.ignore_cts);
  EXPECT_FALSE(c.networked);
  EXPECT_EQ(support::heap_view(c.node_number), "1");
  EXPECT_EQ(support::heap_view(c.board_name), "Tallyscope Sample Board");
  EXPECT_EQ(c.archive_ext, ".ZIP");
  EXPECT_EQ(c.default_colour, "0;37");
  EXPECT_EQ(c.idle_timeout_minutes, 5);
  EXPECT_TRUE(c.check_expiry);
  EXPECT_FALSE(c.event_active);
  EXPECT_EQ(c.event_time, "04:00");
  EXPECT_EQ(c.event_margin, 5);
  EXPECT_EQ(c.printer_port, 0);
  EXPECT_FALSE(t->state.dat.open);
  // The default colour goes to the local screen.
  EXPECT_EQ(t.take_local(), "\x1b[0;37m");
}

TEST(ReadBbsConfig, LinesReadTheirOwnWay) {
  struct Case {
    std::vector<std::pair<int, std::string>> changes;
    std::function<void(const BbsConfig&)> check;
    const char* what;
  };
  // Each entry replaces one or two lines and checks the field they feed. Comments and blanks
  // matter differently by kind: the port and the event time drop them, an integer with a comment
  // becomes 0, and a string keeps its blanks.
  const std::vector<Case> cases = {
      {{{52, "NONE"}}, [](const BbsConfig& c) { EXPECT_EQ(c.comm_port, 0); }, "port NONE"},
      {{{52, "COM2"}}, [](const BbsConfig& c) { EXPECT_EQ(c.comm_port, 2); }, "port COM2"},
      {{{52, "  COM3 # third port"}},
       [](const BbsConfig& c) { EXPECT_EQ(c.comm_port, 3); },
       "port after blanks, before a comment"},
      {{{89, "5 # minutes"}},
       [](const BbsConfig& c) { EXPECT_EQ(c.idle_timeout_minutes, 0); },
       "integer with a comment"},
      {{{89, "   5"}},
       [](const BbsConfig& c) { EXPECT_EQ(c.idle_timeout_minutes, 5); },
       "integer after blanks"},
      {{{111, "1"}, {110, "37"}},
       [](const BbsConfig& c) { EXPECT_EQ(c.default_colour, "0;1;37"); },
       "colour 1 is 0;1"},
      {{{96, ".ARJX"}}, [](const BbsConfig& c) { EXPECT_EQ(c.archive_ext, ".ARJ"); }, "ext cut"},
      {{{94, "  Spaced Board  "}},
       [](const BbsConfig& c) { EXPECT_EQ(support::heap_view(c.board_name), "  Spaced Board  "); },
       "string lines kept raw"},
      {{{113, "  02:30 # nightly"}},
       [](const BbsConfig& c) { EXPECT_EQ(c.event_time, "02:30"); },
       "event time as text"},
      {{{90, "Y"}}, [](const BbsConfig& c) { EXPECT_TRUE(c.networked); }, "flag Y"},
      {{{81, "yes"}}, [](const BbsConfig& c) { EXPECT_FALSE(c.check_expiry); }, "flag lower case"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so a value left by the case before cannot make a check pass.
    BoardSession t;
    write_dat(t, c.changes);
    ASSERT_FALSE(read_dat(t).ended) << c.what;
    // The checks run inside lambdas that do not know their case, so the trace adds its description
    // to a failure message.
    SCOPED_TRACE(c.what);
    c.check(t->config);
  }
}

TEST(ReadBbsConfig, NetworkedNodeAppendsItsNumberToTheCallerLog) {
  BoardSession t;
  write_dat(t, {{90, "-1"}, {91, "4"}});
  ASSERT_FALSE(read_dat(t).ended);
  EXPECT_EQ(support::heap_view(t->config.caller_log_path), "C:\\PCB\\CALLER4");
}

TEST(ReadBbsConfig, AnotherVersionWarnsAndReadsOn) {
  BoardSession t;
  write_dat(t, {{1, "*** PCBoard Version 15.0 data file ***"}});
  ASSERT_FALSE(read_dat(t).ended);
  EXPECT_EQ(t.take_local().substr(0, 52),
            "Warning: not tested with this version of PCBoard!\r\n\x1b");
  EXPECT_EQ(support::heap_view(t->config.users_path), "C:\\PCB\\USERS");
}

TEST(ReadBbsConfig, ShortFileGivesEndMarkersFalseFlagsAndZeros) {
  BoardSession t;
  write_dat(t, {{90, "-1"}}, 40);
  ASSERT_FALSE(read_dat(t).ended);
  const BbsConfig& c = t->config;
  EXPECT_EQ(support::heap_view(c.users_path), "C:\\PCB\\USERS");
  EXPECT_EQ(support::heap_view(c.transfer_log_path), kEndMarker);
  EXPECT_EQ(support::heap_view(c.node_number), kEndMarker);
  EXPECT_FALSE(c.networked);
  EXPECT_EQ(c.idle_timeout_minutes, 0);
  EXPECT_EQ(c.comm_port, 0);
  EXPECT_EQ(c.archive_ext, kEndMarker);
  EXPECT_NE(t.take_local().find("Warning: PCBOARD.DAT ends after line 40!"), std::string::npos);
}

TEST(ReadBbsConfig, SevenBitLineFromTheGraphicsField) {
  BoardSession t;
  write_dat(t, {});
  t.start_remote();
  // Set after the session starts and before the read, because seven_bit is worked out inside
  // read_bbs_config. That is why read_dat, which does both steps at once, is not used here.
  t->sys.set_graphics('7');
  ASSERT_FALSE(t.run([&] { read_bbs_config(*t); }).ended);
  EXPECT_TRUE(t->state.seven_bit);
}

TEST(ReadBbsConfig, MissingFileIsFatalWithCode108) {
  BoardSession t;
  // No file is written first, so dat_open fails. The 108 appears in the message only; the
  // program's exit code is 99.
  auto r = read_dat(t);
  EXPECT_EQ(r.exit_code, 99);
  EXPECT_NE(t.take_local().find("Error: [108] Can't open: C:\\PCB\\PCBOARD.DAT"),
            std::string::npos);
}

TEST(DatReader, OpeningASecondFileIsReportedAndTheReaderGoesOn) {
  BoardSession t;
  t.host.write_file("A.DAT", "one\r\ntwo\r\n");
  t.host.write_file("B.DAT", "bee\r\n");
  t.start({"X.CNF", "C:\\PCB"});
  ASSERT_TRUE(dat_open(*t, "A.DAT"));
  EXPECT_EQ(dat_line(*t, 256), "one");
  ASSERT_TRUE(dat_open(*t, "B.DAT"));
  EXPECT_NE(t.take_local().find("?READBAS: openfile B.DAT during A.DAT!"), std::string::npos);
  // Gives "bee" rather than "two": the second open replaced the first file, although that one
  // still had a line left.
  EXPECT_EQ(dat_line(*t, 256), "bee");
  EXPECT_TRUE(dat_eof(*t));
  // Reading at the end can be repeated and gives the marker each time without failing.
  EXPECT_EQ(dat_line(*t, 256), kEndMarker);
  dat_close(*t);
  EXPECT_FALSE(dat_open(*t, ""));
  EXPECT_FALSE(dat_open(*t, "MISSING.DAT"));
}

TEST(DatReader, TextCutsCommentsAndLimits) {
  BoardSession t;
  t.host.write_file("A.DAT", "  value  # note\r\nabcdefghij\r\n   # only\r\n  keep  \r\n");
  t.start({"X.CNF", "C:\\PCB"});
  ASSERT_TRUE(dat_open(*t, "A.DAT"));
  EXPECT_EQ(dat_text(*t, 256), "value");
  // The six characters cut from "abcdefghij" are not handed out by the next call, which moves on
  // to the comment line.
  EXPECT_EQ(dat_text(*t, 5), "abcd");
  // A line holding only a comment gives an empty text, which stays distinct from the end marker.
  EXPECT_EQ(dat_text(*t, 256), "");
  EXPECT_EQ(dat_text(*t, 256), "keep  ");  // trailing blanks go only with a comment
  EXPECT_EQ(dat_text(*t, 256), kEndMarker);
  dat_close(*t);
}

TEST(ReadBbsConfig, RandomBytesNeverCrash) {
  // The fixed seed makes each run produce the same files, so a failure can be repeated.
  std::mt19937 rng(11);
  for (int round = 0; round < 30; ++round) {
    std::string bytes(rng() % 6000, '\0');
    // About a quarter of the bytes are forced to be newlines, so the data breaks into many short
    // lines instead of a few very long ones.
    for (char& b : bytes) b = static_cast<char>(rng() % 4 == 0 ? '\n' : rng() & 0xFF);
    BoardSession t;
    t.host.write_file("PCB/PCBOARD.DAT", bytes);
    auto r = read_dat(t);
    // Garbage in the file must not end the program; only a failed open does that.
    EXPECT_FALSE(r.ended);
    EXPECT_GE(t->config.comm_port, 0);
    EXPECT_LE(t->config.comm_port, 9);
    // string_line reads with a limit of 255, which keeps at most 254 characters.
    EXPECT_LE(support::heap_view(t->config.users_path).size(), 254u);
  }
}

}  // namespace
}  // namespace session
