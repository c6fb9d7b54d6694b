// Transfer logs of any size for benchmarks and tests, as loggen writes them, one transfer per
// line, e.g.
//   ZD ,JOHN SMITH,01-15-1992,12:30,PKZ204G.EXE,Z,1,2400
// The same options (seed included) always give the same bytes, so a big log can be made again
// instead of kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace boardgen {

struct LogOptions {
  std::uint64_t size = 1024 * 1024;  // stop after the line that reaches this many bytes
  std::uint64_t lines = 0;           // when set: exactly this many lines instead
  std::uint64_t seed = 1;
  int start_month = 1;  // the date of the first line
  int start_day = 1;
  int start_year = 1991;
  std::uint32_t per_day = 400;  // transfers per day on average
  std::uint32_t users = 600;    // distinct callers
  std::uint32_t files = 5000;   // distinct file names
  bool lf_only = false;         // lines end with LF, not CR LF
  bool ctrl_z = false;          // the log ends with a Ctrl-Z
};

// Makes the log and hands it to write in order, in pieces of about a mebibyte; stops when write
// refuses a piece. Answers whether write took every piece.
bool generate_log(const LogOptions& o, const std::function<bool(std::string_view)>& write);

// The whole log at once, for one small enough to keep.
std::string generated_log(const LogOptions& o);

}  // namespace boardgen
