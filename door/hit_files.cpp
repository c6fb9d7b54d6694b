/*
 * Writes the two temporary files of a scan and ends the door when a write to them fails.
 * open_hit_list runs before write_hit_line, which skips the file while hit_list_open is false. The
 * hit list stays open between matches, whereas save_last_hit opens and closes its file within one
 * call. Both writers take their data from d.hit and set results_written.
 */
#include "door/hit_files.h"

#include <exception>
#include <ios>
#include <string>
#include <system_error>

#include "door/door.h"
#include "door/log_line.h"
#include "session/failure.h"
#include "session/file_access.h"
#include "session/session.h"
#include "session/text_file.h"

namespace door {

void door_file_failure(session::Session& s, int dos_error, std::string_view name,
                       std::string_view doing, std::string_view reason) {
  // A failure that left no DOS code behind is told as what DOS gives most: access denied.
  const auto code = static_cast<std::uint16_t>(dos_error == 0 ? 5 : dos_error);
  session::runtime_file_error(s, code, doing, name, reason);
}

void door_write_failure(session::Session& s, std::string_view name) {
  session::runtime_file_error(s, 0, "writing", name);
}

void open_hit_list(Door& d) {
  session::Session& s = d.session;
  session::TextFile& f = d.state.hit_list;
  d.state.hit_list_open = false;
  session::assign_text_file(s, f, kHitListName);
  const int created = session::open_text_write(s, f);
  if (created != 0) door_file_failure(s, created, kHitListName, "creating");
  // Creating only empties the file. It is closed again so that the large buffer is in place before
  // the append open starts the real writing.
  session::text_close(s, f);
  session::set_text_buffer(f, kHitListBuffer);
  // A failed append open does not end the door: the flag stays false and later hits are not
  // written to the list.
  d.state.hit_list_open = session::open_text_append(s, f) == 0;
}

void write_hit_line(Door& d) {
  session::Session& s = d.session;
  if (d.state.hit_list_open) {
    session::text_write_line(s, d.state.hit_list, hit_list_line(d.hit));
    // A line is far smaller than the buffer, so without the flush a disk error would not show in
    // write_failed yet.
    session::text_flush(s, d.state.hit_list);
    if (d.state.hit_list.write_failed) door_write_failure(s, kHitListName);
  }
  d.state.results_written = true;
}

void save_last_hit(Door& d) {
  session::Session& s = d.session;
  const int h = session::handle_create(s, kLastHitName);
  if (h < 0) door_file_failure(s, s.files.last_error, kLastHitName, "creating");
  if (!session::handle_seek(s, h, static_cast<std::int32_t>(kHitRecordSize), session::kSeekStart)) {
    session::handle_close(s, h);
    door_file_failure(s, s.files.last_error, kLastHitName, "moving in");
  }
  const int wrote = session::handle_write(s, h, d.hit.bytes.data(), d.hit.bytes.size());
  // Closed before the count is checked, because door_write_failure does not return. A short count
  // is a failure too, not just a negative one.
  session::handle_close(s, h);
  if (wrote != static_cast<int>(d.hit.bytes.size())) door_write_failure(s, kLastHitName);
  d.state.results_written = true;
}

void close_hit_list(Door& d) {
  if (d.state.hit_list.mode != session::TextMode::closed) {
    session::text_close(d.session, d.state.hit_list);
  }
  d.state.hit_list_open = false;
}

}  // namespace door
