/*
 * Checks how saved heap texts are stored, replaced, appended to and released, using a session on a
 * fake host. Each test gets its own fixture, so a reduced memory budget does not carry over to the
 * next. The low-memory report is checked by reading the local screen back as one string.
 */
#include "support/heap_text.h"

#include <gtest/gtest.h>

#include <string>

#include "session/session.h"
#include "session/services.h"
#include "testing/fake_host.h"

namespace support {
namespace {

class HeapTextTest : public ::testing::Test {
 protected:
  // Everything the local screen shows, row after row.
  std::string screen_text() {
    // Rows are joined with nothing between them, so a message running on from one row's last
    // column to the next row's first is still found whole.
    std::string all;
    for (int row = 1; row <= machine.screen.rows(); ++row) {
      for (int col = 1; col <= pc::Screen::kColumns; ++col) {
        all += static_cast<char>(machine.screen.char_at(col, row));
      }
    }
    return all;
  }

  // Order matters: machine is built from host, s from machine and services from s, and they are
  // destroyed in reverse.
  rig::FakeHost host;
  pc::Machine machine{host.parts()};
  session::Session s{machine};
  session::Services services{s};
};

TEST_F(HeapTextTest, SavestrReplacesAndFreeTextEmpties) {
  HeapText p;
  EXPECT_EQ(heap_view(p), "");
  savestr(s, p, "C:\\PCB\\USERS");
  ASSERT_TRUE(p);
  EXPECT_EQ(heap_view(p), "C:\\PCB\\USERS");
  savestr(s, p, "");
  ASSERT_TRUE(p);  // an empty text is still a text
  EXPECT_EQ(heap_view(p), "");
  free_text(p);
  EXPECT_FALSE(p);
  free_text(p);  // twice is harmless
  EXPECT_FALSE(p);
}

TEST_F(HeapTextTest, SavestrKeepsTheFirst255Characters) {
  HeapText p;
  savestr(s, p, std::string(300, 'x'));
  EXPECT_EQ(heap_view(p), std::string(255, 'x'));
}

TEST_F(HeapTextTest, SavestrMayBeGivenItsOwnText) {
  HeapText p;
  savestr(s, p, "SYSOP NAME");
  // The argument views the very string savestr releases, so this holds only while savestr copies
  // before it frees.
  savestr(s, p, heap_view(p).substr(6));
  EXPECT_EQ(heap_view(p), "NAME");
}

TEST_F(HeapTextTest, AppendSavedAddsTheFirst128Characters) {
  HeapText p;
  append_saved(s, p, "abc");  // nothing saved yet: just the text
  EXPECT_EQ(heap_view(p), "abc");
  append_saved(s, p, "def");
  EXPECT_EQ(heap_view(p), "abcdef");
  append_saved(s, p, std::string(200, 'z'));
  EXPECT_EQ(heap_view(p), "abcdef" + std::string(128, 'z'));
  // 134 characters are held by now; 128 more would make 262, so only 121 of the q's fit.
  append_saved(s, p, std::string(200, 'q'));  // the whole is held to 255
  EXPECT_EQ(heap_view(p).size(), 255u);
}

TEST_F(HeapTextTest, ShortMemoryIsReportedAndTheTextStillSaved) {
  // savestr asks for 100 bytes beyond the text: 7 + 100 = 107 is more than 64, so it reports.
  machine.dos.set_memory_budget(64);
  HeapText p;
  savestr(s, p, "PCBOARD");
  EXPECT_EQ(heap_view(p), "PCBOARD");
  EXPECT_NE(screen_text().find("out of heap, savestr: [PCBOARD]"), std::string::npos);
}

TEST_F(HeapTextTest, EnoughMemoryIsNotReported) {
  HeapText p;
  savestr(s, p, "PCBOARD");
  EXPECT_EQ(screen_text().find("out of heap"), std::string::npos);
}

}  // namespace
}  // namespace support
