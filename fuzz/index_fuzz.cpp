// The fast file index reader on arbitrary index files and names: every read stays inside the
// file and the lookup ends after at most the entries the header counts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "door/file_index.h"
#include "support/coding.h"

namespace {

// Counts the reads and checks that each one lies wholly inside the file.
class CheckedIndex : public door::MemoryIndex {
 public:
  explicit CheckedIndex(std::span<const std::uint8_t> bytes)
      : MemoryIndex(bytes), size_(bytes.size()) {}
  int read_at(std::uint32_t position, std::span<std::uint8_t> out) override {
    ++reads;
    if (position + out.size() > size_) std::abort();
    return MemoryIndex::read_at(position, out);
  }
  std::size_t reads = 0;

 private:
  std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // First byte: the length of the name to look up, taken from the end of the input.
  const std::size_t name_len = std::min<std::size_t>(data[0] % 13, size - 1);
  const std::span<const std::uint8_t> file(data + 1, size - 1 - name_len);
  const std::string_view name(reinterpret_cast<const char*>(data + size - name_len), name_len);
  // The header, then at most one read per entry the header counts.
  const std::size_t counted = file.size() >= 2 ? support::get_u16(file, 0) : 0;
  CheckedIndex index(file);
  (void)door::index_contains(index, name);
  if (index.reads > counted + 1) std::abort();
  // The name as a pattern: the same bound, whatever the pattern and the header say.
  CheckedIndex patterned(file);
  (void)door::index_matches(patterned, name);
  if (patterned.reads > counted + 1) std::abort();
  return 0;
}
