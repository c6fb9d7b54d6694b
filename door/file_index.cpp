#include "door/file_index.h"

#include <algorithm>

#include "door/wildcard.h"
#include "session/file_access.h"
#include "session/session.h"
#include "support/case.h"
#include "support/coding.h"
#include "support/fields.h"
#include "support/pstr.h"
#include "support/trim.h"

namespace door {
namespace {

std::uint16_t word_at(std::span<const std::uint8_t, kIndexHeaderSize> header, std::size_t i) {
  return support::get_u16(header, 2 * i);
}

// The index file behind a DOS handle.
class HandleIndex : public IndexSource {
 public:
  HandleIndex(session::Session& s, int handle) : s_(s), handle_(handle) {}
  int read_at(std::uint32_t position, std::span<std::uint8_t> out) override {
    if (!session::handle_seek(s_, handle_, static_cast<std::int32_t>(position),
                              session::kSeekStart)) {
      return -1;
    }
    return session::handle_read(s_, handle_, out.data(), out.size());
  }
  std::int64_t size() override {
    if (!session::handle_seek(s_, handle_, 0, session::kSeekEnd)) return -1;
    return session::handle_position(s_);
  }

 private:
  session::Session& s_;
  int handle_;
};

}  // namespace

int MemoryIndex::read_at(std::uint32_t position, std::span<std::uint8_t> out) {
  if (position >= bytes_.size()) return 0;
  const std::size_t n = std::min(out.size(), bytes_.size() - position);
  std::copy_n(bytes_.begin() + position, n, out.begin());
  return static_cast<int>(n);
}

IndexRange index_range(std::span<const std::uint8_t, kIndexHeaderSize> header,
                       std::string_view name) {
  const std::int64_t entries = word_at(header, 0);
  const int letter = name.empty() ? 0 : static_cast<unsigned char>(name[0]) - 64;
  // Start values and bounds as entry numbers (a start value s is entry s - 10).
  std::int64_t first = 0;
  std::int64_t end = 0;
  if (letter >= 1 && letter <= 26) {
    first = static_cast<std::int64_t>(word_at(header, static_cast<std::size_t>(letter))) -
            kIndexFirstStart;
    end = static_cast<std::int64_t>(word_at(header, static_cast<std::size_t>(letter) + 1)) +
          kIndexOverrun - kIndexFirstStart;
  } else {
    // Counted from entry 0 up to the start value of 'A' plus 25, taken as a count of entries.
    first = 0;
    end = static_cast<std::int64_t>(word_at(header, 1)) + kIndexOverrun;
  }
  if (first < 0) return {};  // a start value that points into the header
  end = std::min(end, entries);
  if (end <= first) return {};
  return {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end - first)};
}

namespace {

// Reads the entries of range that lie in the file, one at a time, until found says yes.
template <typename Found>
bool any_entry(IndexSource& index, std::int64_t file_size, IndexRange range, Found found) {
  // Entries that would lie past the end of the file are not read at all.
  const std::int64_t in_file = (file_size - static_cast<std::int64_t>(kIndexHeaderSize)) /
                               static_cast<std::int64_t>(kIndexEntrySize);
  if (range.first_entry >= in_file) return false;
  range.count =
      static_cast<std::uint32_t>(std::min<std::int64_t>(range.count, in_file - range.first_entry));
  std::array<std::uint8_t, kIndexEntrySize> entry{};
  for (std::uint32_t k = 0; k < range.count; ++k) {
    const std::uint32_t position = static_cast<std::uint32_t>(
        kIndexHeaderSize + kIndexEntrySize * (static_cast<std::uint64_t>(range.first_entry) + k));
    if (index.read_at(position, entry) != static_cast<int>(kIndexEntrySize)) return false;
    const std::string_view field(reinterpret_cast<const char*>(entry.data()), kIndexNameSize);
    if (found(support::trim_spaces(field))) return true;
  }
  return false;
}

bool read_header(IndexSource& index, std::array<std::uint8_t, kIndexHeaderSize>& header,
                 std::int64_t& file_size) {
  file_size = index.size();
  if (file_size < static_cast<std::int64_t>(kIndexHeaderSize)) return false;
  return index.read_at(0, header) == static_cast<int>(kIndexHeaderSize);
}

}  // namespace

bool index_contains(IndexSource& index, std::string_view name) {
  std::array<std::uint8_t, kIndexHeaderSize> header{};
  std::int64_t file_size = 0;
  if (!read_header(index, header, file_size)) return false;
  return any_entry(index, file_size, index_range(header, name),
                   [name](std::string_view entry) { return entry == name; });
}

bool index_matches(IndexSource& index, std::string_view pattern) {
  std::array<std::uint8_t, kIndexHeaderSize> header{};
  std::int64_t file_size = 0;
  if (!read_header(index, header, file_size)) return false;
  // A pattern that starts with its letter is under that letter; one that starts with '?' or
  // '*' may match an entry anywhere.
  const char first = pattern.empty() ? '\0' : pattern[0];
  const IndexRange range = first == '?' || first == '*'
                               ? IndexRange{0, static_cast<std::uint32_t>(word_at(header, 0))}
                               : index_range(header, pattern);
  return any_entry(index, file_size, range,
                   [pattern](std::string_view entry) { return wildcard_match(pattern, entry); });
}

bool index_lookup(session::Session& s, std::string_view path, std::string_view name) {
  // The index holds base names: a typed extension is set aside.
  support::Str255 wanted(name.substr(0, name.find('.')));
  support::upper_ascii(wanted);
  const int handle = session::handle_open(s, path, session::kOpenRead);
  if (handle < 0) return false;
  HandleIndex index(s, handle);
  const bool found =
      support::has_wildcards(wanted) ? index_matches(index, wanted) : index_contains(index, wanted);
  session::handle_close(s, handle);
  return found;
}

}  // namespace door
