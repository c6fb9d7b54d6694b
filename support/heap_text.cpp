#include "support/heap_text.h"

#include "support/context.h"
#include "support/pstr.h"

namespace support {

void savestr(Context& s, HeapText& p, std::string_view text) {
  // A private copy first: text may be a view into the old heap text released below.
  const Str255 copy(text);
  free_text(p);
  if (copy.size() + 100 > s.machine.dos.largest_free_block()) {
    std::string line = "out of heap, savestr: [";
    line += copy.view();
    line += "]\r\n";
    write_diagnostic(s, line);
  }
  // An allocation that fails here throws std::bad_alloc, which only main catches and reports.
  p = std::make_unique<std::string>(copy.view());
}

void free_text(HeapText& p) {
  p.reset();
}

void append_saved(Context& s, HeapText& p, std::string_view text) {
  Str255 joined(heap_view(p));
  joined.append(text.substr(0, text.size() < 128 ? text.size() : 128));
  savestr(s, p, joined);
}

}  // namespace support
