/*
 * Checks the rules taken from a USERS record first on bare records, then on files read and written
 * through a whole board. The rule tests set fields of a UserRecord or of the session directly. The
 * file tests go through read_user(), which names the caller, loads the configuration and reads the
 * record; t.run() reports whether the session ended on the way and with which exit code.
 * write_user_record() is tried after such a read, because it sends back the bytes the read left in
 * the session.
 */
#include "session/user_record.h"

#include <gtest/gtest.h>

#include <random>

#include "session/bbs_config.h"
#include "session/test_board.h"
#include "support/mbf.h"

namespace session {
namespace {

using rig::BoardSession;

TEST(UserRecordRules, ExpiryAndSecurity) {
  struct Case {
    const char* expiry;
    bool check;
    std::int16_t level;
  };
  // The cases stand around a today of 940315. The leading '0' is tested before the comparison,
  // otherwise "000000" would sort before today and count as expired.
  const Case cases[] = {
      {"000000", true, 30},                        // never expires
      {"0     ", true, 30}, {"940314", true, 10},  // yesterday
      {"940315", true, 30},                        // today: not yet
      {"990101", true, 30}, {"940314", false, 30},
      {"      ", true, 10},  // blanks sort before digits
  };
  for (const Case& c : cases) {
    UserRecord u;
    u.set_security(30);
    u.set_expired_security(10);
    u.set_expiry_date(c.expiry);
    EXPECT_EQ(security_level_for(u, c.check, rig::kToday), c.level) << c.expiry;
  }
}

TEST(UserRecordRules, ConferenceFromTheByteOrTheWord) {
  struct Case {
    std::uint8_t last;
    std::uint16_t word;
    std::uint16_t conference;
  };
  // The byte wins from 1 to 254, even over a word of 0; 0 and 255 hand over to the word.
  const Case cases[] = {{5, 300, 5}, {0, 300, 300}, {255, 300, 300}, {254, 0, 254}};
  for (const Case& c : cases) {
    UserRecord u;
    u.set_last_conference(c.last);
    u.set_conference_word(c.word);
    EXPECT_EQ(conference_for(u), c.conference) << int{c.last};
  }
}

TEST(KbytesLeft, NeverNegativeAndHeldTo16Bits) {
  struct Case {
    double downloaded;
    std::uint16_t allowed;
    std::uint16_t bonus;
    std::uint16_t left;
  };
  // With 50 K downloaded, 100 allowed and 25 bonus, 75 are left. The top case sums to 32767 +
  // 65535 = 98302 and is held at 65535, while 40000 turns into -25536 and gives 0.
  const Case cases[] = {
      {0.0, 100, 0, 100},         {1024.0 * 150, 100, 0, 0},  // more than the allowance
      {1023.0, 100, 0, 99},       {1024.0 * 50, 100, 25, 75}, {1e12, 100, 0, 0},  // a corrupt total
      {1e12, 32767, 0, 32767},     // unlimited: downloads do not count
      {0.0, 32767, 65535, 65535},  // held at the top
      {0.0, 40000, 0, 0},          // read as a signed number
  };
  for (const Case& c : cases) {
    BoardSession t;
    UserRecord::Mbf m{};
    support::mbf_double_from(c.downloaded, m);
    t->user.set_daily_download_bytes(m);
    t->user.set_bonus_kbytes(c.bonus);
    t->sys.set_kbytes_allowed(c.allowed);
    EXPECT_EQ(kbytes_left(*t), c.left) << c.downloaded << " " << c.allowed;
  }
}

TEST(InputFilter, DropsTheCodesTheBoardForbids) {
  BoardSession t;
  // These are mostly the ends of the refused ranges; the passed codes below include their direct
  // neighbours, so a bound moved by one shows up.
  const int dropped[] = {0, 7, 10, 12, 14, 26, 30, 128, 150, 168, 224, 246, 251, 255};
  const int passed[] = {8, 9, 13, 27, 28, 29, 31, 32, 65, 127, 169, 200, 223, 247, 250};
  for (int c : dropped) EXPECT_EQ(filter_input_char(*t, static_cast<char>(c)), '\0') << c;
  for (int c : passed) {
    EXPECT_EQ(filter_input_char(*t, static_cast<char>(c)), static_cast<char>(c)) << c;
  }
  t->config.allow_all_input = true;
  for (int c : dropped) {
    EXPECT_EQ(filter_input_char(*t, static_cast<char>(c)), static_cast<char>(c)) << c;
  }
  int allowed = 0;
  for (int c = 0; c < 256; ++c) allowed += input_char_allowed(static_cast<unsigned char>(c));
  // The terms are the sizes of the refused ranges in ascending order, 94 codes in all, which
  // leaves 162. The count also covers codes that neither list names.
  EXPECT_EQ(allowed, 256 - 8 - 3 - 13 - 1 - 41 - 23 - 5);
}

// Reads the sample board's PCBOARD.DAT and then the USERS record of the given user.
rig::Ended read_user(BoardSession& t, std::uint16_t user) {
  t.start_remote();
  // The record index is this number less 1, so it must be set before the read.
  t->sys.set_user_number(user);
  t->sys.set_full_name("JOHN SMITH");
  return t.run([&] {
    // read_user_record takes the path of USERS and the expiry switch from the configuration, so
    // this comes first.
    read_bbs_config(*t);
    read_user_record(*t);
  });
}

TEST(ReadUserRecord, LoadsTheRecordAndDerivesTheCallersStanding) {
  BoardSession t;
  t.board();
  ASSERT_FALSE(read_user(t, 5).ended);
  EXPECT_EQ(t->user.name(), "LINDA DAVIS              ");
  EXPECT_EQ(t->state.security_level, 10);  // expired in 1991
  // The expired level goes to the session state alone; the record keeps its own 25 and would be
  // written back with it.
  EXPECT_EQ(t->user.security(), 25);
  EXPECT_EQ(t->state.user_name, "JOHN SMITH");  // from PCBOARD.SYS
  auto users = boardgen::sample_users(BoardSession::options());
  // User 5 has index 4, so the record starts at byte 4 * 400 = 1600.
  EXPECT_TRUE(std::equal(t->user.bytes.begin(), t->user.bytes.end(),
                         users.begin() + 4 * UserRecord::kSize));
  EXPECT_EQ(t->user.bytes[kUserSecurity.offset], 25);
}

TEST(ReadUserRecord, BeyondTheEndOfTheUsersFile) {
  struct Case {
    std::uint16_t user;
    const char* message;
  };
  // The file holds six records, indexes 0 to 5. Index 6 starts exactly at the end and the read
  // gets 0 bytes; index 7 is refused as beyond the end. User 0 wraps to index 65535.
  const Case cases[] = {
      {7, "READ FAILURE, FN=C:\\PCB\\USERS B=400 N=0"},  // just past the last record
      {8, "ATTEMPTED READ BEYOND EOF, FN=C:\\PCB\\USERS N=7 EOF=6"},
      {0, "ATTEMPTED READ BEYOND EOF, FN=C:\\PCB\\USERS N=65,535 EOF=6"},
  };
  for (const Case& c : cases) {
    BoardSession t;
    t.board();
    auto r = read_user(t, c.user);
    EXPECT_EQ(r.exit_code, 99) << c.user;
    EXPECT_NE(t.take_local().find(c.message), std::string::npos) << c.message;
  }
}

TEST(WriteUserRecord, WritesTheSameRecordBackWhole) {
  BoardSession t;
  t.board();
  ASSERT_FALSE(read_user(t, 3).ended);
  std::string before = t.file("PCB/USERS");
  t->user.set_minutes_today(77);
  // A value other than 0 makes the reset by write_user_record visible.
  t->state.conference_number = 9;
  ASSERT_FALSE(t.run([&] { write_user_record(*t); }).ended);
  EXPECT_EQ(t->state.conference_number, 0);
  std::string after = t.file("PCB/USERS");
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    // User 3 has index 2, and 77 fits in one byte, so a single byte of the file may differ.
    if (i == 2 * UserRecord::kSize + kUserMinutesToday.offset) {
      EXPECT_EQ(static_cast<unsigned char>(after[i]), 77);
    } else {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
}

TEST(ReadUserRecord, TruncatedOrRandomUsersFileNeverGivesAWrongRecord) {
  // The fixed seed gives the same files on each run.
  std::mt19937 rng(5);
  for (int round = 0; round < 12; ++round) {
    BoardSession t;
    t.board();
    std::string users = t.file("PCB/USERS");
    // The sample file has 2400 bytes, so sizes run from 0 to 2899 and can end inside a record or
    // past the last one.
    std::size_t size = rng() % (users.size() + 500);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      // Even rounds keep the real start and fill up with noise; odd rounds are noise throughout.
      bytes[i] = round % 2 == 0 && i < users.size() ? users[i] : static_cast<char>(rng() & 0xFF);
    }
    t.host.write_file("PCB/USERS", bytes);
    auto r = read_user(t, 2);
    if (size < 2 * UserRecord::kSize) {
      EXPECT_EQ(r.exit_code, 99) << size;  // record 2 is not all there
      continue;
    }
    ASSERT_FALSE(r.ended) << size;
    EXPECT_EQ(std::string(t->user.bytes.begin(), t->user.bytes.end()),
              bytes.substr(UserRecord::kSize, UserRecord::kSize));
    ASSERT_FALSE(t.run([&] { write_user_record(*t); }).ended);
    // A partial record at the end must survive the write as well.
    EXPECT_EQ(t.file("PCB/USERS"), bytes);  // nothing changed, so nothing differs
  }
}

}  // namespace
}  // namespace session
