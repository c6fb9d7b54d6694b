// The console's side of a log scan. A scan reads millions of lines and for every one looks for a
// key and sends a progress text or two; two shortcuts make that cheap, and hold only while the
// scan runs. The scan makes one ScanOutput for its duration; emit_text and get_key consult it
// only while it exists.
//
// Output gathering (begin_gathering .. pause_gathering or end_gathering): emit_text keeps what
// goes to the caller's line, as long as that output flows freely and a text has gone out since
// get_key last waited, and sends it as one text when a text's 255 bytes are used up. Whatever is
// kept goes out before any other text for the caller (gathering on or off), before a local key
// is acted on, when get_key waits, and at end_gathering. Capture and printer get each text at
// once; the local screen gets the gathered texts together, when the caller's piece goes out. The
// caller gets the same bytes in the same order, in fewer and larger pieces. scripts/bench: it
// more than halves the time of each of the P, Y and Z scans.
//
// The scan's key_ready: a look that found no key with nothing waiting anywhere is answered again
// for a few looks, until the machine next asks the host for I/O (scripts/bench: about a fifth of
// each scan's time); the caller's line is asked again only once the lines have been pumped (about
// 2%).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/state.h"
#include "support/pstr.h"

namespace session {
struct Session;
}

namespace console {

class ScanOutput {
 public:
  // Installs itself in the session's console until it is destroyed.
  explicit ScanOutput(session::Session& s);
  // What is still kept is dropped: a scan sends it at each of its ends, and only the end of the
  // program leaves some, after which nothing goes to the caller.
  ~ScanOutput();
  ScanOutput(const ScanOutput&) = delete;
  ScanOutput& operator=(const ScanOutput&) = delete;

  void begin_gathering() { gathering_ = true; }
  void pause_gathering() { gathering_ = false; }  // what is kept stays kept
  void end_gathering();                           // sends what is kept

  // console::key_ready with the shortcuts above.
  bool key_ready();

  // emit_text's steps while the scan runs (s is the session this output is installed in).
  // A short plain text (a progress text) kept for both sides at once, when nothing else applies
  // to it; false when the case is not this one. scripts/bench: about a fifth of each scan's time.
  bool keep_plainly(session::Session& s, std::string_view text);
  // The text kept for the caller (what is kept goes first when there is no room); false when
  // gathering does not go on.
  bool keep_for_caller(std::string_view text);
  // The local screen's share of the text just kept for the caller (caller_size characters).
  void keep_for_local_screen(std::size_t caller_size, std::string_view shown);
  // Sends what is kept, to the caller and the local screen.
  void send_kept();
  // A text went to the caller: the serial driver's stop character is Ctrl-S again.
  void after_text_sent() { sent_since_key_wait_ = true; }

  // get_key's steps while the scan runs: what is kept goes out before a wait for a key, and a
  // key taken at the local keyboard makes the next looks look again.
  void before_key_wait();
  void after_local_key() { key_ready_no_ = {}; }

 private:
  bool look_for_key();
  bool caller_ready();

  session::Session& s_;
  ScanOutput* outer_;
  support::Str255 gathered_;
  // The same texts as the local screen shows them, kept only once the two differ (a bell kept
  // off the local screen, the display switched off); until then the local screen gets gathered_.
  support::Str255 gathered_locally_;
  bool locally_differs_ = false;
  bool gathering_ = false;
  // A text has gone to the caller since get_key last waited, so the stop character is already
  // what sending a text makes it: only then does keeping a text leave it as sending it would.
  bool sent_since_key_wait_ = false;
  RepeatedNoKey key_ready_no_;  // key_ready found no key with nothing waiting anywhere
  // key_ready found nothing from the caller with the lines quiet after this many pumps (plus
  // one; 0 for none): until the next pump it need not ask again.
  std::uint64_t caller_quiet_until_pump_ = 0;
};

}  // namespace console
