// The board's fast file index: the downloadable files grouped by first letter, as the door reads
// it to refuse profiles of files the board does not have.
//
// Layout (unsigned 16-bit little-endian numbers): word 0 the number of name entries N; words 1
// to 26 the start values of letters 'A' to 'Z'; word 27 the bound after 'Z'; bytes 56 to 127
// unused; then N name entries of 13 bytes (8 name bytes blank-padded, 3 extension bytes, a path
// number); then the 64-byte path entries. A start value s stands for the entry at byte
// 13 * s - 2, that is entry s - 10.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace session {
struct Session;
}

namespace door {

inline constexpr std::size_t kIndexHeaderSize = 128;
inline constexpr std::size_t kIndexEntrySize = 13;
inline constexpr std::size_t kIndexNameSize = 8;
inline constexpr std::uint16_t kIndexFirstStart = 10;  // the start value of entry 0
inline constexpr std::uint16_t kIndexOverrun = 25;     // entries read past the next letter's start

// The index as the lookup sees it: bytes read at a position.
class IndexSource {
 public:
  virtual ~IndexSource() = default;
  // Reads out.size() bytes at byte position; the number read (fewer at the end of the file), or
  // -1 after a failure.
  virtual int read_at(std::uint32_t position, std::span<std::uint8_t> out) = 0;
  // The size of the file in bytes, or -1 when it cannot be had.
  virtual std::int64_t size() = 0;
};

// The index held in memory (tests, fuzzing).
class MemoryIndex : public IndexSource {
 public:
  explicit MemoryIndex(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  int read_at(std::uint32_t position, std::span<std::uint8_t> out) override;
  std::int64_t size() override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Where the lookup of a name reads: the first entry and how many entries at most.
struct IndexRange {
  std::uint32_t first_entry = 0;
  std::uint32_t count = 0;
};

// The entries the lookup of name (upper case) reads, given the 128-byte header. A name that
// starts with a capital letter reads from its letter's start value to the next letter's start
// value plus 25; any other name from entry 0 to the start value of 'A' plus 25. The range never
// reaches before entry 0 or past the N entries the header counts: a start value below 10 or
// past the entries reads nothing.
IndexRange index_range(std::span<const std::uint8_t, kIndexHeaderSize> header,
                       std::string_view name);

// Whether the index names the file (base name only, compared with the entry's blank-trimmed
// name field). Every read stays inside the file, whatever the header says: a file shorter than
// its header, entries past the end of the file, a short or failed read end the search with
// "not found".
bool index_contains(IndexSource& index, std::string_view name);

// Whether an entry's name (blank-trimmed) matches the pattern of '?' and '*' (upper case) as the
// file scan's patterns match names. Reads stay inside the file as for index_contains.
bool index_matches(IndexSource& index, std::string_view pattern);

// Opens the index at path, looks up the base name of name (upper-cased; an extension is set
// aside): as a pattern when it holds '?' or '*', else exactly. Closes the index again.
bool index_lookup(session::Session& s, std::string_view path, std::string_view name);

}  // namespace door
