// PCBOARD.DAT: PCBoard's configuration file, read strictly by line position, and the small
// line-file reader it needs (one line file open at a time).
#pragma once

#include <cstdint>
#include <string_view>

#include "support/pstr.h"

namespace session {

struct Session;

inline constexpr std::uint16_t kCodePcboardDat = 108;

// The text a line read gives at the end of the file: the one character Ctrl-Z.
inline constexpr std::string_view kEndMarker{"\x1a", 1};

// Opens path as the line file; false when it is empty or cannot be opened. A line file already
// open is reported ("?READBAS: openfile ...") and replaced.
bool dat_open(Session& s, std::string_view path);
bool dat_eof(Session& s);
// One line cut to max - 1 characters, or kEndMarker at the end of the file.
support::PStr<255> dat_line(Session& s, std::size_t max);
// dat_line without leading blanks, cut before a '#' comment and then without trailing blanks.
support::PStr<255> dat_text(Session& s, std::size_t max);
// A decimal integer (leading blanks allowed); anything else, trailing text included, gives 0.
std::int16_t dat_int(Session& s);
// True when the line starts with '-' or 'Y'.
bool dat_flag(Session& s);
// Passes over n lines; the last one stays in the scratch text.
void dat_skip(Session& s, int n);
void dat_close(Session& s);

// The rules of single lines, free of I/O.
std::int16_t parse_dat_int(std::string_view line);
bool parse_dat_flag(std::string_view line);
std::int16_t comm_port_from_line(std::string_view line);  // the fourth character: 'E' = 0
// (line 111 with "1" taken as "0;1") + ";" + line 110, at most 12 characters.
support::PStr<12> default_colour_from(std::string_view line111, std::string_view line110);
// Characters 21 and 22 of the version line (leading blanks removed) are "14".
bool version_line_tested(std::string_view line1);

// Reads system_dir + "PCBOARD.DAT" into the BBS configuration: the version warning, the default
// colour on the local screen, the node number on a networked caller log, seven_bit. Ends the
// program when the file cannot be opened.
void read_bbs_config(Session& s);

}  // namespace session
