// PCBOARD.SYS: the file through which PCBoard hands the caller's session to the door and takes it
// back. Read once at start-up, written once at the end, every uninterpreted byte unchanged.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "support/pstr.h"

namespace session {

struct Session;
struct PcboardSys;

// Failure codes of the two file operations.
inline constexpr std::uint16_t kCodePcboardSysRead = 9990;
inline constexpr std::uint16_t kCodePcboardSysCreate = 112;

// The start values of the image: spaces, display "-1", port speed "19200", connect "Local".
void set_pcboard_sys_start_values(PcboardSys& sys);

// Loads the image from the bytes of a file: the first 144 into the record (the rest of the
// record zero), every byte after them into the following block.
void load_pcboard_sys(PcboardSys& sys, std::span<const std::uint8_t> bytes);

// False when nobody is logged in: the full name starts with a code of 32 or less, or the user
// number holds two spaces or "-1".
bool caller_logged_in(const PcboardSys& sys);

// Reads pcboard_sys_path, checks that a caller is logged in and derives local_mode,
// connect_speed_text, graphics_mode, first_name and language_ext. Ends the program on failure.
// A PCBOARD.$$$ left beside it by a door that was ended while writing the image is deleted.
void read_pcboard_sys(Session& s);

// Writes the image back: a new file (PCBOARD.$$$) is written beside PCBOARD.SYS and takes its
// place in one step, so a write that fails part-way, or a door ended at any moment, leaves the
// file PCBoard had or the whole new one. exit_conference is set from the USERS record.
void write_pcboard_sys(Session& s);

// Offsets 9 to 127 become spaces (the caller counts as gone), then write_pcboard_sys.
void write_pcboard_sys_blanked(Session& s);

}  // namespace session
