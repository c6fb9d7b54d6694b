// Heap texts: separately allocated copies of texts whose length is only known at run time (the
// PCBOARD.DAT strings), held through a pointer that is empty when there is none.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace support {

struct Context;

using HeapText = std::unique_ptr<std::string>;

// The text held, or an empty text when there is none.
inline std::string_view heap_view(const HeapText& p) {
  return p ? std::string_view(*p) : std::string_view();
}

// Releases the old text, then stores a copy of text (its first 255 characters). When memory is
// short the line "out of heap, savestr: [text]" goes to the session's diagnostic output first; an
// allocation that then fails ends the run through the run-time failure path (std::bad_alloc
// reaching main).
void savestr(Context& s, HeapText& p, std::string_view text);

// Releases the text, if any, and empties the pointer.
void free_text(HeapText& p);

// Saves the old text followed by the first 128 characters of text.
void append_saved(Context& s, HeapText& p, std::string_view text);

}  // namespace support
