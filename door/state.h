// The door's own records: its configuration lines, its state across commands, the last hit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "session/text_file.h"
#include "support/coding.h"
#include "support/pstr.h"

namespace door {

// The door's lines 3 to 8 of the configuration file; read once at start-up, never written.
struct DoorConfig {
  support::PStr<3> default_extension;  // added to a file name typed without one
  support::PStr<40> file_prompt;       // prompt text of the P command
  std::int16_t zippy_level = 0;        // lowest security level that may use Z
  support::PStr<10> cutoff_date;       // "mm-dd-yyyy"; older log lines are ignored by P and Z
  std::int32_t skip_lines = 0;         // head lines of the log passed over before each scan
  support::PStr<40> index_path;        // fast file index; used only when it can be opened
};

// Which matcher the next scan uses.
enum class ScanMode : std::uint8_t { file, user, text };

// The door's state across commands; one instance for the whole run.
struct DoorState {
  double record_estimate = 0.0;  // log size in bytes / 56.94, computed once at start-up
  ScanMode scan_mode = ScanMode::file;
  std::int32_t hit_count = 0;      // matching lines of the last scan
  bool results_written = false;    // a scan ended normally or wrote a hit line; never cleared
  bool sysop_scan = false;         // the sysop ran a user scan; never cleared
  bool flag_started = false;       // "FL " is already in the keyboard-stuff file
  support::PStr<255> target_name;  // file of the current profile, upper case
  support::PStr<25> zippy_text;    // text searched by Z, upper case
  // File statistics captured by a scan, kept as console::literal_text copies of the log's
  // fields so that the screens show them exactly as logged.
  support::PStr<255> uploader;
  support::PStr<20> upload_date;
  support::PStr<20> last_download_date;

  // The keyboard-stuff file PCBSTUFF.KBD, open for writing from start-up to the end; -1 = none.
  std::int16_t stuff_handle = -1;
  support::PStr<128> stuff_name;  // as created: the system directory as given + its name
  // The hit list $$TEMP$$.010, open for appending from the start of a scan until the result
  // screens are done with it; hit_list_open tells whether that open succeeded.
  session::TextFile hit_list;
  bool hit_list_open = false;
};

// One text field of the hit record: a length byte at `offset`, then room for `width` characters.
struct HitField {
  std::size_t offset;
  std::size_t width;
};

inline constexpr HitField kHitFun{0, 3};
inline constexpr HitField kHitName{4, 25};
inline constexpr HitField kHitDate{30, 10};
inline constexpr HitField kHitTime{41, 5};
inline constexpr HitField kHitFile{47, 12};
inline constexpr HitField kHitExtraA{60, 1};
inline constexpr HitField kHitExtraB{62, 2};
inline constexpr HitField kHitCps{65, 4};
inline constexpr std::size_t kHitDownloadCount = 70;  // unsigned 16-bit, little-endian
inline constexpr std::uint16_t kHitDownloadCountMax = 0xFFFF;
inline constexpr std::size_t kHitRecordSize = 72;

// The fields of the last matching log line, as the 72-byte record image of $$TEMP$$.020, and
// the scan's download count in full: the record's field stops at its largest value, while the
// statistics screen shows the real count of a busy file.
struct HitRecord {
  std::array<std::uint8_t, kHitRecordSize> bytes{};
  std::uint32_t downloads = 0;

  // Every byte a blank and the download count 0, as at the start of a scan.
  void reset() {
    bytes.fill(32);
    set_download_count(0);
  }

  // Stores v cut to the field's width; the bytes after the new length keep whatever they held.
  void set(HitField f, std::string_view v) {
    std::size_t n = v.size() < f.width ? v.size() : f.width;
    bytes[f.offset] = static_cast<std::uint8_t>(n);
    // A field as wide as its room (a log line's date, for every line a scan reads) is one copy
    // of a known size (scripts/bench: about 2% of the P and Z scans' time).
    if (n == f.width) {
      std::memcpy(bytes.data() + f.offset + 1, v.data(), f.width);
    } else if (n != 0) {
      std::memcpy(bytes.data() + f.offset + 1, v.data(), n);
    }
  }

  // The field's text. A length byte beyond the width (a blanked record holds 32 there) reads as
  // the full width, never past the field.
  [[nodiscard]] std::string_view get(HitField f) const {
    std::size_t n = bytes[f.offset] < f.width ? bytes[f.offset] : f.width;
    return {reinterpret_cast<const char*>(bytes.data()) + f.offset + 1, n};
  }

  [[nodiscard]] std::uint32_t download_count() const { return downloads; }
  void set_download_count(std::uint32_t n) {
    downloads = n;
    support::put_u16(
        bytes, kHitDownloadCount,
        static_cast<std::uint16_t>(n < kHitDownloadCountMax ? n : kHitDownloadCountMax));
  }
  // One more download; the count itself stops at 4,294,967,295.
  void count_download() {
    if (downloads != std::numeric_limits<std::uint32_t>::max()) set_download_count(downloads + 1);
  }
};

static_assert(kHitCps.offset + 1 + kHitCps.width == kHitDownloadCount);
static_assert(kHitDownloadCount + 2 == kHitRecordSize);

}  // namespace door
