/*
 * Tests the choice of console and the stream console's handling of keys and output. The fixture
 * joins a StreamConsole to two pipes: tests type into one and read what the console wrote from the
 * other. Since the console polls without waiting, each test runs in a single thread.
 */
#include "platform/host/console_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/host/console_device_stream.h"

namespace host {
namespace {

TEST(ConsoleKind, ParsesTheThreeNamesOnly) {
  const std::pair<const char*, std::optional<ConsoleKind>> cases[] = {
      {"terminal", ConsoleKind::terminal}, {"stream", ConsoleKind::stream},
      {"none", ConsoleKind::none},         {"", std::nullopt},
      {"Terminal", std::nullopt},          {"streams", std::nullopt},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(parse_console_kind(text), kind) << text;
}

// A shared line settles the answer before isatty() is asked, so the result is the same wherever
// the test runs.
TEST(ConsoleKind, CallerOnStandardInputAndOutputMeansNoConsole) {
  EXPECT_EQ(default_console_kind(true), ConsoleKind::none);
}

// A stream console reading from one pipe and writing into another.
class StreamConsoleTest : public ::testing::Test {
 protected:
  StreamConsoleTest() {
    // EXPECT is used because ASSERT returns from the function, which a constructor does not allow.
    EXPECT_EQ(::pipe(keys_), 0);
    EXPECT_EQ(::pipe(out_), 0);
    console = std::make_unique<StreamConsole>(keys_[0], out_[1]);
  }
  ~StreamConsoleTest() override {
    console.reset();
    for (int fd : {keys_[0], keys_[1], out_[0], out_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  void type(std::string_view bytes) {
    ASSERT_EQ(::write(keys_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_keyboard() {
    ::close(keys_[1]);
    // Marked as closed so that the destructor does not close the same number twice.
    keys_[1] = -1;
  }
  // Stops when the pipe is empty as well as at its end, because read_key() never waits.
  std::string keys_read() {
    std::string got;
    std::uint16_t w = 0;
    while (console->read_key(w)) got += static_cast<char>(w);
    return got;
  }
  // The fixture still holds the writing end, so a blocking read would hang once the pipe is empty;
  // non-blocking, it fails and ends the loop.
  std::string written() {
    ::fcntl(out_[0], F_SETFL, O_NONBLOCK);
    std::string got;
    char buf[256];
    ssize_t n = 0;
    while ((n = ::read(out_[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    return got;
  }

  int keys_[2] = {-1, -1};
  int out_[2] = {-1, -1};
  std::unique_ptr<StreamConsole> console;
};

TEST_F(StreamConsoleTest, LineEndsOfTextBecomeTheEnterKey) {
  // In the third case the first LF follows a CR and is swallowed, while the second stands alone
  // and becomes Enter, which makes three in all.
  const std::pair<const char*, const char*> cases[] = {
      {"p\nfoo\n", "p\rfoo\r"},
      {"a\r\nb\r\n", "a\rb\r"},
      {"\r\r\n\n", "\r\r\r"},
      {"\x1b[A\x0b\xb3", "\x1b[A\x0b\xb3"},
  };
  for (const auto& [in, expected] : cases) {
    type(in);
    EXPECT_EQ(keys_read(), expected) << in;
  }
}

TEST_F(StreamConsoleTest, NoKeyYetIsNotTheEnd) {
  std::uint16_t w = 0;
  EXPECT_FALSE(console->read_key(w));
  EXPECT_FALSE(console->input_ended());
  EXPECT_EQ(console->wait_fd(), keys_[0]);
}

// Both keys arrive in one read, so the end is only found when a third key is asked for.
TEST_F(StreamConsoleTest, EndOfFileEndsTheKeyboardAfterTheLastKey) {
  type("xy");
  close_keyboard();
  std::uint16_t w = 0;
  ASSERT_TRUE(console->read_key(w));
  EXPECT_EQ(w, 'x');
  EXPECT_FALSE(console->input_ended());
  ASSERT_TRUE(console->read_key(w));
  EXPECT_FALSE(console->read_key(w));
  EXPECT_TRUE(console->input_ended());
  EXPECT_EQ(console->wait_fd(), -1);  // nothing more to wait for
}

TEST_F(StreamConsoleTest, OutputGoesOutByteForByte) {
  const std::string bytes("\x1b[2J\xc9\xcd\xbb\r\n\0end", 12);
  console->write_output(bytes);
  ScreenFrame frame;
  console->show(frame);  // draws nothing
  EXPECT_EQ(written(), bytes);
}

}  // namespace
}  // namespace host
