#include "door/file_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "session/test_board.h"
#include "support/coding.h"
#include "tools/boardgen/sample_board.h"

namespace door {
namespace {

// An index image: the header with N and the letter words, the 13-byte entries, one path entry.
struct IndexImage {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kIndexHeaderSize, 0);

  void word(std::size_t i, std::uint16_t v) { support::put_u16(bytes, 2 * i, v); }
  void entry(std::string_view name, std::string_view ext, std::uint16_t path) {
    std::array<std::uint8_t, kIndexEntrySize> e;
    e.fill(' ');
    std::copy(name.begin(), name.end(), e.begin());
    std::copy(ext.begin(), ext.end(), e.begin() + 8);
    support::put_u16(e, 11, path);
    bytes.insert(bytes.end(), e.begin(), e.end());
  }
  void path_entry(std::string_view dir) {
    std::string p(64, ' ');
    p.replace(0, dir.size(), dir);
    bytes.insert(bytes.end(), p.begin(), p.end());
  }
};

// ABC, FOO, GAME: A = 10, B to F = 11, G = 12, H to Z and word 27 = 13.
IndexImage three_entries() {
  IndexImage x;
  x.word(0, 3);
  x.word(1, 10);
  for (std::size_t l = 2; l <= 6; ++l) x.word(l, 11);
  x.word(7, 12);
  for (std::size_t l = 8; l <= 27; ++l) x.word(l, 13);
  x.entry("ABC", "ZIP", 0);
  x.entry("FOO", "ZIP", 0);
  x.entry("GAME", "ARJ", 0);
  x.path_entry("C:\\FILES\\");
  return x;
}

bool contains(const IndexImage& x, std::string_view name) {
  MemoryIndex index(x.bytes);
  return index_contains(index, name);
}

// Records the positions read, to show where the lookup goes.
class RecordingIndex : public MemoryIndex {
 public:
  using MemoryIndex::MemoryIndex;
  int read_at(std::uint32_t position, std::span<std::uint8_t> out) override {
    positions.push_back(position);
    return MemoryIndex::read_at(position, out);
  }
  std::vector<std::uint32_t> positions;
};

TEST(FileIndex, LooksUpBaseNamesByLetter) {
  const IndexImage x = three_entries();
  struct Case {
    std::string_view name;
    bool found;
  };
  const Case cases[] = {
      {"FOO", true},    {"ABC", true},          {"GAME", true}, {"FOO.ZIP", false},
      {"GAMES", false}, {"1STFILE", false},     {"ZZZ", false}, {"", false},
      {"FO", false},    {"C:\\FILES\\", false},
  };
  for (const Case& c : cases) EXPECT_EQ(contains(x, c.name), c.found) << c.name;
}

TEST(FileIndex, ReadsFromTheLetterStart) {
  const IndexImage x = three_entries();
  RecordingIndex index(x.bytes);
  EXPECT_TRUE(index_contains(index, "FOO"));
  ASSERT_EQ(index.positions.size(), 2u);
  EXPECT_EQ(index.positions[0], 0u);    // the header
  EXPECT_EQ(index.positions[1], 141u);  // entry 1 = 13 * 11 - 2
}

TEST(FileIndex, NameWithoutLetterStartsAtEntryZero) {
  const IndexImage x = three_entries();
  RecordingIndex index(x.bytes);
  EXPECT_FALSE(index_contains(index, "1STFILE"));
  // Entries 0 to 2: the scan stops at the entries the header counts, not in the path table.
  ASSERT_EQ(index.positions.size(), 4u);
  EXPECT_EQ(index.positions[1], 128u);
  EXPECT_EQ(index.positions[3], 154u);
}

TEST(FileIndex, FullEightCharacterName) {
  IndexImage x;
  x.word(0, 1);
  for (std::size_t l = 1; l <= 27; ++l) x.word(l, l <= 1 ? 10 : 11);
  x.entry("ABCDEFGH", "ZIP", 0);
  EXPECT_TRUE(contains(x, "ABCDEFGH"));
  EXPECT_FALSE(contains(x, "ABCDEFG"));
}

TEST(FileIndex, EmptyIndexFindsNothing) {
  IndexImage x;
  for (std::size_t l = 1; l <= 27; ++l) x.word(l, 10);
  EXPECT_FALSE(contains(x, "FOO"));
  EXPECT_FALSE(contains(x, "1"));
}

TEST(FileIndex, BadHeadersEndTheLookupNotFound) {
  // A letter word below 10 points into the header.
  IndexImage below = three_entries();
  below.word(6, 0);
  RecordingIndex index(below.bytes);
  EXPECT_FALSE(index_contains(index, "FOO"));
  EXPECT_EQ(index.positions.size(), 1u);

  // A letter word past the entries.
  IndexImage past = three_entries();
  past.word(6, 60000);
  past.word(7, 60001);
  RecordingIndex past_index(past.bytes);
  EXPECT_FALSE(index_contains(past_index, "FOO"));
  EXPECT_EQ(past_index.positions.size(), 1u);

  // N larger than the file: only the entries the file holds are read.
  IndexImage big = three_entries();
  big.word(0, 65535);
  big.word(1, 65000);
  big.bytes.resize(kIndexHeaderSize + 2 * kIndexEntrySize + 5);
  RecordingIndex big_index(big.bytes);
  EXPECT_FALSE(index_contains(big_index, "1STFILE"));
  EXPECT_EQ(big_index.positions.size(), 3u);  // header, entries 0 and 1; not the part of entry 2

  // A header shorter than 128 bytes.
  IndexImage shorter = three_entries();
  shorter.bytes.resize(100);
  RecordingIndex short_index(shorter.bytes);
  EXPECT_FALSE(index_contains(short_index, "FOO"));
  EXPECT_EQ(short_index.positions.size(), 0u);  // not even read
}

// A source that fails every read after the header.
class FailingIndex : public IndexSource {
 public:
  explicit FailingIndex(std::vector<std::uint8_t> header) : header_(std::move(header)) {}
  int read_at(std::uint32_t position, std::span<std::uint8_t> out) override {
    ++reads;
    if (position != 0) return -1;
    MemoryIndex m(header_);
    return m.read_at(position, out);
  }
  std::int64_t size() override { return static_cast<std::int64_t>(header_.size()); }
  int reads = 0;

 private:
  std::vector<std::uint8_t> header_;
};

TEST(FileIndex, FailedReadEndsTheLookupAtOnce) {
  FailingIndex index(three_entries().bytes);
  EXPECT_FALSE(index_contains(index, "1STFILE"));
  EXPECT_EQ(index.reads, 2);
}

TEST(FileIndex, RangeTable) {
  const IndexImage x = three_entries();
  const std::span<const std::uint8_t, kIndexHeaderSize> header(x.bytes.data(), kIndexHeaderSize);
  struct Case {
    std::string_view name;
    std::uint32_t first;
    std::uint32_t count;
  };
  const Case cases[] = {
      {"ABC", 0, 3},  // A: entries 0 .. (11 + 25 - 10), held to the 3 entries
      {"FOO", 1, 2}, {"GAME", 2, 1}, {"ZIP", 0, 0},  // Z starts at 13: entry 3, past the entries
      {"#", 0, 3},   {"a", 0, 3},                    // not a capital: counted from entry 0
  };
  for (const Case& c : cases) {
    const IndexRange r = index_range(header, c.name);
    EXPECT_EQ(r.first_entry, c.first) << c.name;
    EXPECT_EQ(r.count, c.count) << c.name;
  }
}

// The sample board's index, written beside its transfer log, names every file the log holds.
TEST(FileIndex, SampleBoardIndexFindsEveryLoggedFile) {
  rig::BoardSession t;
  boardgen::SampleBoard b = t.board();
  ASSERT_TRUE(b.ok);
  t.start_remote();
  for (const std::string& f : b.file_names) {
    std::string base = f.substr(0, f.find('.'));
    EXPECT_TRUE(index_lookup(*t, "C:\\PCB\\FILES.IDX", base)) << base;
  }
  EXPECT_FALSE(index_lookup(*t, "C:\\PCB\\FILES.IDX", "NOSUCH"));
  EXPECT_FALSE(index_lookup(*t, "C:\\PCB\\FILES.IDX", "0NOSUCH"));
}

// What a caller types at the file prompt: full names in any case and patterns find a file the
// board has; only a name no entry can match is refused.
TEST(FileIndex, TypedNamesAndPatternsAreLookedUpByTheirBaseName) {
  rig::BoardSession t;
  boardgen::SampleBoard b = t.board();
  ASSERT_TRUE(b.ok);
  t.start_remote();
  ASSERT_FALSE(b.file_names.empty());
  // A file the board has, as a base name of at least four characters ("DSZ0131" on the demo).
  std::string base;
  for (const std::string& f : b.file_names) {
    base = f.substr(0, f.find('.'));
    if (base.size() >= 4) break;
  }
  ASSERT_GE(base.size(), 4u);
  std::string lower = base;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string head = base.substr(0, 3);
  const std::string tail = base.substr(1);
  struct Case {
    std::string typed;
    bool found;
  };
  const Case cases[] = {
      {base, true},
      {lower, true},
      {lower + ".zip", true},
      {base + ".ZIP", true},
      {lower + ".*", true},
      {lower + ".arj", true},
      {head + "*", true},
      {base.substr(0, 2) + "?" + base.substr(3), true},
      {"?" + tail + ".ZIP", true},
      {"*", true},
      {"NOSUCH", false},
      {"nosuch.zip", false},
      {"nosuch*", false},
      {"*QQQQ", false},
      {base + "X", false},
      {base.substr(0, base.size() - 1), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index_lookup(*t, "C:\\PCB\\FILES.IDX", c.typed), c.found) << c.typed;
  }
}

}  // namespace
}  // namespace door
