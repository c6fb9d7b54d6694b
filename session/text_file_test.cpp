#include "session/text_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "session/file_access.h"
#include "session/services.h"
#include "session/session.h"
#include "testing/fake_host.h"
#include "testing/faulty_files.h"
#include "testing/session_rig.h"

namespace session {
namespace {

const std::string kZ(1, kCtrlZ);

// A fault for the wrapper: the calls get error instead of their answer.
rig::FileFault fault(rig::FileOp op, std::string_view path, std::uint16_t error, int times = 1,
                     int skip = 0) {
  return rig::FileFault::fails(op, path, error, times, skip);
}

class TextFileTest : public ::testing::Test {
 protected:
  rig::SessionRig node{{.faulty_files = true}};
  rig::FakeHost& host = node.host;
  rig::FaultyFiles& faulty = *node.faulty;
  Session& s = *node.s;

  // Opens name for reading with a buffer of buffer_size bytes (0: the file's own 128).
  void open_read(TextFile& f, std::string_view name, std::size_t buffer_size = 0) {
    assign_text_file(s, f, name);
    if (buffer_size != 0) {
      ASSERT_TRUE(set_text_buffer(f, buffer_size));
    }
    ASSERT_EQ(open_text_read(s, f), 0);
  }

  std::vector<std::string> read_lines(std::string_view content, std::size_t room,
                                      std::size_t buffer_size, int reads) {
    host.write_file("LOG.TXT", content);
    TextFile f;
    open_read(f, "C:\\LOG.TXT", buffer_size);
    std::vector<std::string> got;
    std::vector<char> out(room + 1, '#');
    for (int i = 0; i < reads; ++i) {
      std::size_t n = fast_read_line(s, f, room, out.data());
      got.emplace_back(out.data(), n);
    }
    text_close(s, f);
    return got;
  }
};

// The line reader as the rules state it, one character at a time: the reference the buffered
// scanner must agree with.
std::vector<std::string> reference_lines(const std::string& data, std::size_t room, int reads) {
  std::vector<std::string> got;
  std::size_t pos = 0;
  for (int i = 0; i < reads; ++i) {
    std::string text;
    bool ended_by_data = true;
    while (pos < data.size()) {
      char c = data[pos++];
      if (c == '\n') {
        ended_by_data = false;
        break;
      }
      if (c == '\r') continue;
      if (c == kCtrlZ) break;
      if (text.size() == room - 1) {
        ended_by_data = false;
        break;
      }
      text += c;
    }
    if (ended_by_data && text.empty()) text = kZ;
    got.push_back(text);
  }
  return got;
}

struct LineCase {
  const char* name;
  std::string content;
  std::size_t room;
  std::vector<std::string> expected;
};

TEST_F(TextFileTest, FastReadLineTakesLinesPiecesAndCtrlZ) {
  const std::string hundred = [] {
    std::string t;
    for (int i = 0; i < 100; ++i) t += static_cast<char>('A' + i % 26);
    return t;
  }();
  const LineCase cases[] = {
      {"crlf, ctrl-z inside", "AB\r\nCD" + kZ + "EF", 81, {"AB", "CD", "EF", kZ, kZ}},
      {"last line without LF", "ONE\nTWO", 81, {"ONE", "TWO", kZ}},
      {"empty file", "", 81, {kZ, kZ}},
      {"empty lines", "\n\r\n\n", 81, {"", "", "", kZ}},
      {"CR inside a line is dropped", "A\rB\rC\r\n", 81, {"ABC", kZ}},
      {"ctrl-z first", kZ + "ABC\n", 81, {kZ, "ABC", kZ}},
      {"CR then ctrl-z takes nothing", "\r" + kZ + "X", 81, {kZ, "X"}},
      {"100 characters in room 81",
       hundred + "\nNEXT\n",
       81,
       {hundred.substr(0, 80), hundred.substr(81), "NEXT", kZ}},
      {"exactly 80 characters fit",
       hundred.substr(0, 80) + "\nB\n",
       81,
       {hundred.substr(0, 80), "B"}},
      {"81 characters lose the last",
       hundred.substr(0, 81) + "\nB\n",
       81,
       {hundred.substr(0, 80), "", "B"}},
      {"room 4 pieces", "ABCDEFGHIJ\n", 4, {"ABC", "EFG", "IJ", kZ}},
      {"CRs do not count toward the room", "A\rB\rC\rD\rE\n", 4, {"ABC", "E", kZ}},
  };
  for (const auto& c : cases) {
    // Small buffers put every boundary inside lines, CR LF pairs and pieces.
    for (std::size_t buffer : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                               std::size_t{7}, TextFile::kLogBuffer}) {
      auto got = read_lines(c.content, c.room, buffer, static_cast<int>(c.expected.size()));
      EXPECT_EQ(got, c.expected) << c.name << ", buffer " << buffer;
    }
  }
}

TEST_F(TextFileTest, FastReadLineAgreesWithCharacterRulesOnRandomText) {
  const char alphabet[] = {'A', 'B', '\r', '\n', kCtrlZ, ',', ' '};
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 120; ++round) {
    std::string data;
    std::size_t length = next() % 800;
    for (std::size_t i = 0; i < length; ++i) {
      // Mostly letters, so lines get long enough to be cut; every other round mostly lines of
      // dozens of characters, as a log has, which the reader takes many bytes at a time.
      std::uint32_t r = next() % (round % 2 == 0 ? 40 : 400);
      data += r < 7 ? alphabet[r] : static_cast<char>('a' + r % 26);
    }
    std::size_t room = 2 + next() % 100;
    std::size_t buffer = 1 + next() % 200;
    int reads = 150;
    EXPECT_EQ(read_lines(data, room, buffer, reads), reference_lines(data, room, reads))
        << "round " << round << " room " << room << " buffer " << buffer;
  }
}

// A line is taken in one step when it ends within the next 64 characters of the buffer, and a
// longer one goes on 16 at a time. Its end is put at each place around the end of those 64 and
// of the blocks after them, with each way a line can end, and buffers of many sizes (the larger
// ones allocated to their size) end at each place around it. The text is given exactly room - 1
// bytes, and rooms end around the blocks too.
TEST_F(TextFileTest, FastReadLineAgreesWithCharacterRulesAroundItsSixtyFourCharacterStep) {
  const std::string endings[] = {"\n", "\r\n", "\rX\n", "\r\r\n", kZ, "\r" + kZ};
  struct Around {
    std::size_t first_length, last_length;
    std::vector<std::size_t> rooms;
  };
  const Around cases[] = {{60, 68, {64, 65, 81}}, {78, 82, {80, 81, 82, 97}}, {94, 98, {81, 97}}};
  for (const Around& around : cases) {
    for (std::size_t length = around.first_length; length <= around.last_length; ++length) {
      for (const std::string& ending : endings) {
        std::string data;
        for (int i = 0; i < 4; ++i) {
          data += std::string(length, static_cast<char>('A' + i)) + ending;
        }
        data += "TAIL\n";
        host.write_file("LOG.TXT", data);
        for (std::size_t buffer = 60; buffer <= 200; ++buffer) {
          for (const std::size_t room : around.rooms) {
            TextFile f;
            open_read(f, "C:\\LOG.TXT", buffer);
            const std::unique_ptr<char[]> out(new char[room - 1]);
            std::vector<std::string> got;
            for (int i = 0; i < 8; ++i)
              got.emplace_back(out.get(), fast_read_line(s, f, room, out.get()));
            text_close(s, f);
            ASSERT_EQ(got, reference_lines(data, room, 8))
                << "length " << length << " ending " << ending.size() << " buffer " << buffer
                << " room " << room;
          }
        }
      }
    }
  }
}

// A stretch of tens of thousands of characters without a line end comes in pieces of room - 1
// with the character after each lost, across the ends of the log's buffer, with CRs inside it
// (which take no room) and a line end or Ctrl-Z after it.
TEST_F(TextFileTest, LongStretchWithoutLineEndsComesInPiecesByTheCharacterRules) {
  std::string stretch;
  for (std::size_t i = 0; i < 40000; ++i) {
    stretch += i % 997 == 0 ? '\r' : static_cast<char>('a' + i * 7 % 26);
  }
  for (const std::string& after : {std::string("\r\nNEXT\n"), kZ + "NEXT\n", std::string("\n")}) {
    const std::string data = "HEAD\r\n" + stretch + after + stretch.substr(0, 300);
    for (std::size_t room : {std::size_t{2}, std::size_t{65}, std::size_t{81}, std::size_t{200}}) {
      for (std::size_t buffer : {std::size_t{100}, TextFile::kLogBuffer}) {
        const int reads = static_cast<int>(stretch.size() / (room - 1) + 700);
        ASSERT_EQ(read_lines(data, room, buffer, reads), reference_lines(data, room, reads))
            << "after " << after.size() << " room " << room << " buffer " << buffer;
      }
    }
  }
}

TEST_F(TextFileTest, FastReadLineIntoTextCutsRoomToItsSize) {
  host.write_file("LOG.TXT", "ABCDEFGHIJKL\n");
  TextFile f;
  open_read(f, "C:\\LOG.TXT");
  PStr<5> text;
  fast_read_line(s, f, 81, text);  // the text holds 5, so room is 6
  EXPECT_EQ(text.view(), "ABCDE");
  fast_read_line(s, f, 81, text);
  EXPECT_EQ(text.view(), "GHIJK");
  text_close(s, f);
}

TEST_F(TextFileTest, EndOfFileAfterLastLineAndBeforeCtrlZ) {
  host.write_file("A.TXT", "ONE\nTWO");
  TextFile f;
  open_read(f, "C:\\A.TXT");
  PStr<80> text;
  EXPECT_FALSE(text_eof(s, f));
  fast_read_line(s, f, 81, text);
  EXPECT_FALSE(text_eof(s, f));
  fast_read_line(s, f, 81, text);
  EXPECT_EQ(text.view(), "TWO");
  EXPECT_TRUE(text_eof(s, f));
  text_close(s, f);

  host.write_file("B.TXT", "ONE\r\n" + kZ + "JUNK");
  open_read(f, "C:\\B.TXT");
  read_line(s, f, text);
  EXPECT_EQ(text.view(), "ONE");
  EXPECT_TRUE(text_eof(s, f));
  text_close(s, f);
  EXPECT_TRUE(text_eof(s, f));  // closed
}

TEST_F(TextFileTest, ReadLineKeepsLimitAndSkipsRestOfLine) {
  host.write_file("CFG.TXT", "HELLO WORLD\r\nSECOND\rTHIRD\nLAST");
  TextFile f;
  open_read(f, "C:\\CFG.TXT", 3);
  PStr<80> text;
  read_line(s, f, text, 5);
  EXPECT_EQ(text.view(), "HELLO");
  read_line(s, f, text);
  EXPECT_EQ(text.view(), "SECOND");
  read_line(s, f, text);
  EXPECT_EQ(text.view(), "THIRD");
  read_line(s, f, text);
  EXPECT_EQ(text.view(), "LAST");
  EXPECT_TRUE(text_eof(s, f));
  read_line(s, f, text);
  EXPECT_EQ(text.view(), "");
  text_close(s, f);
}

TEST_F(TextFileTest, PassingLinesInPartsEndsThemAsReadLineDoes) {
  // Each line passed over in parts of at most 4 characters, with a buffer of 3: the parts it
  // takes, then the line read after it (or what is left at the end).
  host.write_file("HEAD.TXT", "0123456789\r\nAB\rCDEF\nGHIJ\r\nx" + kZ + "y");
  TextFile f;
  open_read(f, "C:\\HEAD.TXT", 3);
  const std::vector<std::vector<bool>> lines = {
      {false, false, true},  // "0123456789" and CR LF
      {true},                // "AB" and CR alone
      {false, true},         // "CDEF" takes all four, the LF comes in the next part
      {false, true},         // "GHIJ" and CR LF
  };
  for (std::size_t n = 0; n < lines.size(); ++n) {
    for (const bool ended : lines[n]) EXPECT_EQ(pass_line_part(s, f, 4), ended) << n;
  }
  // The last line, "x", ends at the Ctrl-Z, which stays, as it does for read_line.
  EXPECT_TRUE(pass_line_part(s, f, 4));
  EXPECT_TRUE(text_eof(s, f));
  EXPECT_TRUE(pass_line_part(s, f, 4));
  text_close(s, f);
}

TEST_F(TextFileTest, WritingGoesThroughTheBufferAndCloseFlushes) {
  std::string big;
  for (int i = 0; i < 1000; ++i) big += static_cast<char>('0' + i % 10);
  TextFile f;
  assign_text_file(s, f, "C:\\OUT.TXT");
  ASSERT_EQ(open_text_write(s, f), 0);
  text_write_line(s, f, "FIRST");
  text_write(s, f, big);
  text_write_line(s, f, "");
  text_close(s, f);
  EXPECT_EQ(host.read_file("OUT.TXT"), "FIRST\r\n" + big + "\r\n");

  // Writing again empties the file.
  ASSERT_EQ(open_text_write(s, f), 0);
  text_write(s, f, "NEW");
  text_flush(s, f);
  EXPECT_EQ(host.read_file("OUT.TXT"), "NEW");
  text_close(s, f);
  EXPECT_FALSE(f.write_failed);
}

struct AppendCase {
  const char* name;
  std::string before;  // empty name: no file
  bool exists;
  std::string after;
};

TEST_F(TextFileTest, AppendContinuesOverTrailingCtrlZOrAtTheEnd) {
  const std::string block(127, 'x');
  const AppendCase cases[] = {
      {"missing file is created", "", false, "NEW\r\n"},
      {"empty file", "", true, "NEW\r\n"},
      {"no ctrl-z", "OLD\r\n", true, "OLD\r\nNEW\r\n"},
      {"one ctrl-z", "OLD\r\n" + kZ, true, "OLD\r\nNEW\r\n"},
      {"padding of ctrl-z", "OLD\r\n" + kZ + kZ + kZ, true, "OLD\r\nNEW\r\n"},
      {"ctrl-z ends a full block", block + kZ, true, block + "NEW\r\n"},
      {"ctrl-z alone in the last block", block + "y" + kZ, true, block + "yNEW\r\n"},
  };
  for (const auto& c : cases) {
    if (c.exists) {
      host.write_file("LOG.TXT", c.before);
    } else {
      session::file_delete(s, "C:\\LOG.TXT");
    }
    TextFile f;
    assign_text_file(s, f, "C:\\LOG.TXT");
    ASSERT_EQ(open_text_append(s, f), 0) << c.name;
    text_write_line(s, f, "NEW");
    text_close(s, f);
    EXPECT_EQ(host.read_file("LOG.TXT"), c.after) << c.name;
  }
}

TEST_F(TextFileTest, OpenFailuresGiveTheDosErrorCode) {
  host.make_directory("SUB");
  TextFile f;
  assign_text_file(s, f, "C:\\MISSING.TXT");
  EXPECT_EQ(open_text_read(s, f), pc::dos_error::kFileNotFound);
  EXPECT_EQ(f.mode, TextMode::closed);
  assign_text_file(s, f, "C:\\NODIR\\MISSING.TXT");
  EXPECT_EQ(open_text_read(s, f), pc::dos_error::kPathNotFound);
  EXPECT_EQ(open_text_write(s, f), pc::dos_error::kPathNotFound);
  assign_text_file(s, f, "");
  EXPECT_NE(open_text_read(s, f), 0);
  // A closed file reads as exhausted, never as a crash.
  PStr<80> text;
  fast_read_line(s, f, 81, text);
  EXPECT_EQ(text.view(), kZ);
}

TEST_F(TextFileTest, NameEndsAtNulAndIsCutTo64) {
  TextFile f;
  assign_text_file(s, f, std::string_view("C:\\A.TXT\0IGNORED", 16));
  EXPECT_EQ(f.name.view(), "C:\\A.TXT");
  assign_text_file(s, f, std::string(100, 'N'));
  EXPECT_EQ(f.name.size(), 64u);
}

TEST_F(TextFileTest, OpenFileSizeKeepsThePosition) {
  TextFile f;
  assign_text_file(s, f, "C:\\SIZE.TXT");
  EXPECT_EQ(open_file_size(s, f), -1);  // closed

  host.write_file("SIZE.TXT", "");
  ASSERT_EQ(open_text_read(s, f), 0);
  EXPECT_EQ(open_file_size(s, f), 0);
  text_close(s, f);

  std::string content;
  for (int i = 0; i < 100; ++i) content += "LINE " + std::to_string(i) + "\r\n";
  host.write_file("SIZE.TXT", content);
  ASSERT_EQ(open_text_read(s, f), 0);
  PStr<80> text;
  fast_read_line(s, f, 81, text);
  EXPECT_EQ(open_file_size(s, f), static_cast<std::int32_t>(content.size()));
  // The next lines come as if the size had never been asked.
  for (int i = 1; i < 100; ++i) {
    fast_read_line(s, f, 81, text);
    ASSERT_EQ(text.view(), "LINE " + std::to_string(i));
  }
  fast_read_line(s, f, 81, text);
  EXPECT_EQ(text.view(), kZ);
  // A size DOS cannot give is -1.
  faulty.fail(fault(rig::FileOp::kSize, "SIZE.TXT", 0x1F));
  EXPECT_EQ(open_file_size(s, f), -1);
  text_close(s, f);
}

// The log's last lines lie across and past the 4 GiB mark (a sparse file: the rest is zeros that
// take no disk). Moved to just before the mark, the driver reads on across it, one DOS read
// ending right at it or spanning it, and finds the real end rather than the start again.
TEST_F(TextFileTest, ReadingGoesOnAcrossFourGibToTheRealEnd) {
  constexpr std::uint64_t k4G = 0x100000000ull;
  const std::string tail =
      "ZD ,JOHN SMITH,01-15-1992,12:30,CROSSES.ZIP,Z,1,2400\r\n"
      "ZD ,MARY JONES,01-16-1992,08:00,PAST.ZIP,Z,0,9600\r\n";
  const std::uint64_t at = k4G - 50;
  host.write_sparse("BIG.LOG", at + tail.size(), at, tail);
  for (std::size_t buffer : {std::size_t{50}, std::size_t{7}, TextFile::kLogBuffer}) {
    TextFile f;
    open_read(f, "C:\\BIG.LOG", buffer);
    EXPECT_EQ(open_file_size(s, f), static_cast<std::int64_t>(at + tail.size()));
    ASSERT_TRUE(handle_seek(s, f.handle, -static_cast<std::int32_t>(tail.size()), kSeekEnd));
    std::vector<std::string> got;
    PStr<80> line;
    while (!text_eof(s, f) && got.size() < 5) {
      fast_read_line(s, f, 81, line);
      got.emplace_back(line.view());
    }
    EXPECT_EQ(got, (std::vector<std::string>{"ZD ,JOHN SMITH,01-15-1992,12:30,CROSSES.ZIP,Z,1,2400",
                                             "ZD ,MARY JONES,01-16-1992,08:00,PAST.ZIP,Z,0,9600"}))
        << "buffer " << buffer;
    text_close(s, f);
  }
}

TEST_F(TextFileTest, BufferCanOnlyBeGivenWhileClosed) {
  host.write_file("A.TXT", "ABC\n");
  TextFile f;
  assign_text_file(s, f, "C:\\A.TXT");
  std::vector<char> mine(300);
  EXPECT_TRUE(set_text_buffer(f, std::span<char>(mine)));
  EXPECT_EQ(f.buffer(), mine.data());
  ASSERT_EQ(open_text_read(s, f), 0);
  EXPECT_FALSE(set_text_buffer(f, 1000));
  PStr<80> text;
  fast_read_line(s, f, 81, text);
  EXPECT_EQ(text.view(), "ABC");
  EXPECT_EQ(std::string(mine.data(), 4), "ABC\n");
  text_close(s, f);
  // Assigning again gives back the 128-byte buffer inside the file.
  assign_text_file(s, f, "C:\\A.TXT");
  EXPECT_EQ(f.buffer_size, TextFile::kDefaultBuffer);
  EXPECT_EQ(f.buffer(), f.own_buffer.data());
}

TEST_F(TextFileTest, LogIsReadWithOneDosReadPerBuffer) {
  std::string content;
  while (content.size() < 100000) content += "ZD ,JOHN SMITH,01-15-1992,12:30,FOO.ZIP,Z,1,2400\r\n";
  host.write_file("LOG.TXT", content);
  TextFile f;
  open_read(f, "C:\\LOG.TXT", TextFile::kLogBuffer);
  faulty.clear_calls();
  PStr<80> line;
  std::size_t lines = 0;
  while (!text_eof(s, f)) {
    fast_read_line(s, f, 81, line);
    ASSERT_EQ(line.view(), "ZD ,JOHN SMITH,01-15-1992,12:30,FOO.ZIP,Z,1,2400");
    ++lines;
  }
  EXPECT_EQ(lines, content.size() / 50);
  auto reads = faulty.calls_of(rig::FileOp::kRead);
  std::size_t full = (content.size() + TextFile::kLogBuffer - 1) / TextFile::kLogBuffer;
  EXPECT_EQ(reads.size(), full + 1);  // and one that finds the end
  for (const auto& r : reads) EXPECT_EQ(r.count, TextFile::kLogBuffer);
  text_close(s, f);
}

TEST_F(TextFileTest, FailedReadCountsAsNoBytes) {
  host.write_file("LOG.TXT", "ONE\nTWO\n");
  faulty.fail(fault(rig::FileOp::kRead, "LOG.TXT", 0x1F));
  TextFile f;
  open_read(f, "C:\\LOG.TXT");
  PStr<80> line;
  fast_read_line(s, f, 81, line);
  EXPECT_EQ(line.view(), kZ);
  EXPECT_EQ(f.end, 0u);
  // The next read goes to DOS again and finds the data.
  fast_read_line(s, f, 81, line);
  EXPECT_EQ(line.view(), "ONE");
  text_close(s, f);

  faulty.fail(fault(rig::FileOp::kRead, "LOG.TXT", 0x1F));
  open_read(f, "C:\\LOG.TXT");
  EXPECT_TRUE(text_eof(s, f));
  text_close(s, f);
}

TEST_F(TextFileTest, ShortWriteIsKeptForTheCaller) {
  faulty.disk_full("OUT.TXT");
  TextFile f;
  assign_text_file(s, f, "C:\\OUT.TXT");
  ASSERT_EQ(open_text_write(s, f), 0);
  text_write_line(s, f, "A LINE THAT WILL NOT FIT");
  EXPECT_FALSE(f.write_failed);  // still in the buffer
  text_close(s, f);
  EXPECT_TRUE(f.write_failed);
  EXPECT_EQ(host.read_file("OUT.TXT"), "");
}

}  // namespace
}  // namespace session
