// A USERS file of arbitrary bytes for caller 2 of the sample board: the record is read whole or
// the program ends with its own error, and writing it back unchanged leaves the file as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/macros.h"
#include "door/screens.h"
#include "fuzz/fuzz_rig.h"
#include "session/bbs_config.h"
#include "session/state.h"
#include "session/user_record.h"

// Where caller 2's record ends.
constexpr std::size_t kRecordEnd = 2 * session::UserRecord::kSize;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Rig t;
  t.sample_board();
  t.screen.end_input();  // nobody at the keyboard: a fatal end does not pause
  std::string bytes(reinterpret_cast<const char*>(data), size);
  t.host.write_file("PCB/USERS", bytes);
  t.start_remote();
  t->sys.set_user_number(2);
  t->sys.set_full_name("JOHN SMITH");
  int code = -1;
  if (t.ends(
          [&] {
            session::read_bbs_config(*t);
            session::read_user_record(*t);
          },
          &code)) {
    if (code != 99 || size >= kRecordEnd) std::abort();
    return 0;
  }
  if (size < kRecordEnd) std::abort();
  if (std::string(t->user.bytes.begin(), t->user.bytes.end()) !=
      bytes.substr(kRecordEnd - session::UserRecord::kSize, session::UserRecord::kSize)) {
    std::abort();
  }
  (void)session::kbytes_left(*t);
  if (t.ends([&] { session::write_user_record(*t); }) || t.host.read_file("PCB/USERS") != bytes) {
    std::abort();
  }
  // The record's byte totals (MBF) and texts as the caller's macros and statistics show them.
  t->state.local_mode = true;
  support::Str255 text(
      "@USER@ @FIRST@ @CITY@ @UPBYTES@ @DLBYTES@ @DAYBYTES@ @BYTESLEFT@ @BYTELIMIT@ @UPFILES@ "
      "@DLFILES@ @NUMTIMESON@ @LASTDATEON@ @LASTTIMEON@ @EXPDATE@ @SECURITY@ @HOMEPHONE@");
  console::expand_macros(*t, text);
  if (text.size() > 255) std::abort();
  (void)t.ends([&] { door::show_user_stats(*t); });
  return 0;
}
