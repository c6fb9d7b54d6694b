// The places in a session where a caller can be lost, and the keys that bring a session there on
// the sample board.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "door_process.h"

namespace e2e {

enum class Place {
  menu,
  file_prompt,
  zippy_prompt,
  file_hits_menu,
  user_hits_menu,  // the caller's own hits: the caller must have lines in the log
  more_prompt,     // the caller's own activity list, a page of it
  enter_pause,
  flag_question,
  mid_scan,     // a log that takes seconds to scan (grow_log)
  mid_listing,  // the caller's own activity list running without pauses
};

// The command prompt, read to its end.
inline bool at_prompt(Door& door) {
  if (!door.expect("Your Command") || !door.expect("? ")) return false;
  door.settle();
  return true;
}

// A transfer log of at least bytes: the sample log's lines again and again, so that a scan of it
// runs for many seconds.
inline void grow_log(const Board& board, std::size_t bytes) {
  const std::string log = board.read("DOWNLOAD.TXT");
  const std::size_t head = log.find("\r\n", log.find("\r\n") + 2) + 2;  // the two comment lines
  const std::string lines = log.substr(head);
  std::string more;
  while (log.size() + more.size() < bytes) more += lines;
  board.append("DOWNLOAD.TXT", more);
}

// Brings the session from its start to the place; false when it never got there. caller_name is
// the caller's name as the activity lists show it.
inline bool go_to(Door& door, Place place, std::string_view caller_name) {
  if (!at_prompt(door)) return false;
  auto own_hits = [&] {
    door.send("Y");
    return door.expect("[D]isplay User Profile.") && at_prompt(door);
  };
  auto file_hits = [&] {
    door.send("P");
    if (!door.expect("to quit (")) return false;
    door.send("dsz0131\r");
    return door.expect("[D]isplay File Profile.") && at_prompt(door);
  };
  switch (place) {
    case Place::menu:
      return true;
    case Place::file_prompt:
      door.send("P");
      if (!door.expect("Enter the file name to profile or [Enter] to quit (")) return false;
      door.settle();
      return true;
    case Place::zippy_prompt:
      door.send("Z");
      if (!door.expect("Enter any text to scan for or [Enter] to quit (")) return false;
      door.settle();
      return true;
    case Place::file_hits_menu:
      return file_hits();
    case Place::user_hits_menu:
      return own_hits();
    case Place::more_prompt:
      if (!own_hits()) return false;
      door.send("S");
      return door.expect("More:") && door.expect("non-stop? ");
    case Place::enter_pause:
      if (!file_hits()) return false;
      door.send("D");
      return door.expect("Press (Enter) to continue:");
    case Place::flag_question:
      if (!file_hits()) return false;
      door.send("Q");
      return door.expect("Flag DSZ0131.ZIP for download ") && door.expect("? [Y/N]: ");
    case Place::mid_scan:
      door.send("Z");
      if (!door.expect("to quit (")) return false;
      door.send("xyzzy\r");  // in no line: the scan reads the whole log
      return door.expect("Searching for") && door.expect("..........") && door.expect("..........");
    case Place::mid_listing:
      if (!own_hits()) return false;
      door.send("S");
      if (!door.expect("More:") || !door.expect("non-stop? ")) return false;
      door.send("NS\r");
      // Well into the listing, which runs on without pauses.
      for (int line = 0; line < 200; ++line) {
        if (!door.expect(caller_name)) return false;
      }
      return true;
  }
  return false;
}

}  // namespace e2e
