// State records of the door session: SessionState, the PCBOARD.SYS image, the USERS record and
// the PCBOARD.DAT values.
//
// PCBOARD.SYS and the USERS record are kept as the byte images PCBoard wrote; every field is read
// and written at its offset, little-endian, so the bytes the door does not interpret go back to
// PCBoard exactly as they came.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session/dat_file_state.h"
#include "session/text_file.h"
#include "support/coding.h"
#include "support/heap_text.h"
#include "support/pstr.h"

namespace session {

// Text field access inside a record image.
namespace record_bytes {

inline std::string_view text(const std::uint8_t* p, std::size_t width) {
  return {reinterpret_cast<const char*>(p), width};
}
// Writes value into a fixed-width text field, padded with spaces, cut to the width.
inline void put_text(std::uint8_t* p, std::size_t width, std::string_view value) {
  for (std::size_t i = 0; i < width; ++i) {
    p[i] = static_cast<std::uint8_t>(i < value.size() ? value[i] : ' ');
  }
}

}  // namespace record_bytes

// Where the DOS-error lines of the file access layer and the heap message go.
enum class DiagnosticSink { local_screen, capture_file };

struct SessionState {
  // Command line.
  std::vector<std::string> args;  // the arguments after the program name, as given
  support::PStr<50> config_path;  // argument 1
  support::PStr<50> system_dir;   // argument 2; a 3-character value loses its last character
  char session_mode = '-';        // first character of argument 3; 'K' in a local login
  bool suppress_pauses = false;   // argument 3 is two characters and the second is 'G'
  bool local_login = false;       // the last argument is exactly "LOCAL"

  bool local_mode = true;       // no serial port; false once PCBOARD.SYS shows a remote caller
  bool use_bios_serial = true;  // false: the interrupt-driven UART driver

  support::PStr<20> program_name;  // configuration file's base name, then the door's name
  support::PStr<50> start_dir;     // current directory at start, drive and path

  // Session file names.
  support::PStr<50> door_bat_path;     // system_dir + "$DOOR.BAT"
  support::PStr<50> pcboard_sys_path;  // system_dir + "PCBOARD.SYS"
  support::PStr<50> door_res_path;
  support::PStr<50> scratch_name;
  support::PStr<50> mail_name;
  support::PStr<50> capture_path;

  // Debug capture file.
  bool debug_requested = false;  // PRODEBUG is exactly "ON"
  bool capture_active = false;
  session::TextFile capture;     // open for append while capture_active
  bool capture_writing = false;  // a capture write is under way: diagnostics go to the screen
  DiagnosticSink diagnostic_sink = DiagnosticSink::local_screen;

  support::PStr<255> pending_input;  // stacked command text

  // The caller, from PCBOARD.SYS, PCBOARD.DAT and the USERS record.
  bool graphics_mode = false;
  bool seven_bit = false;               // strip bit 7 of received bytes
  support::PStr<8> connect_speed_text;  // "Local" or the caller's speed
  support::PStr<20> first_name;
  support::PStr<4> language_ext;
  support::PStr<30> user_name;
  std::int16_t security_level = 0;
  std::uint16_t conference_number = 0;

  // Session end.
  bool session_over = false;      // the session must end; every check point tests it
  bool event_due = false;         // the scheduled event ran at logoff
  bool logoff_processed = false;  // a carrier loss after this is silent

  // Time supervision.
  bool time_check_suspended = false;  // set by the sysop console while it holds the caller
  bool event_message_pending = true;  // the event reduction message is shown once
  std::int16_t last_warned_minutes = 99;
  bool time_check_busy = false;
  bool credit_busy = false;

  // Failure reporting.
  std::int16_t input_error_count = 0;
  bool fatal_active = false;   // fatal_exit is running: a second failure ends at once
  bool exit_active = false;    // door_exit has begun; it runs at most once
  bool exit_abnormal = false;  // door_exit found the session over: PCBoard's logoff work is done
  int exit_step = 0;           // the next step of door_exit to start

  // The line-file reader of PCBOARD.DAT (one line file at a time).
  DatFileState dat;
};

// The PCBOARD.SYS image: the 144-byte record, then every byte PCBoard wrote after it.
struct PcboardSys {
  static constexpr std::size_t kRecordSize = 144;

  enum Offset : std::size_t {
    kDisplayOn = 0,
    kPrinterOn = 2,
    kPageBell = 4,
    kCallerAlarm = 6,
    kSysopNext = 8,
    kErrorCorrected = 9,
    kGraphics = 11,
    kPortSpeed = 13,
    kConnectSpeed = 18,
    kUserNumber = 23,
    kFirstName = 25,
    kLoginMinute = 52,
    kMinutesAdjust = 54,
    kLoginTime = 56,
    kTimeAllowed = 61,
    kKbytesAllowed = 63,
    kConference = 65,
    kAddedMinutes = 76,
    kCreditMinutes = 78,
    kLanguage = 80,
    kFullName = 84,
    kMinutesLeft = 109,
    kExitConference = 142,
  };

  std::array<std::uint8_t, kRecordSize> record{};
  std::vector<std::uint8_t> tail;  // bytes 144 and on, written back unchanged
  std::size_t record_count = 0;    // bytes of the record actually read (count 1)
  // Count 2 is tail.size().

  // Raw access.
  std::uint16_t get_u16(std::size_t off) const { return support::get_u16(record, off); }
  void put_u16(std::size_t off, std::uint16_t v) { support::put_u16(record, off, v); }
  std::int16_t get_i16(std::size_t off) const { return support::get_i16(record, off); }
  void put_i16(std::size_t off, std::int16_t v) { support::put_i16(record, off, v); }
  std::string_view text(std::size_t off, std::size_t width) const {
    return record_bytes::text(&record[off], width);
  }
  void put_text(std::size_t off, std::size_t width, std::string_view v) {
    record_bytes::put_text(&record[off], width, v);
  }
  // Flags are "-1" on and " 0" off; only the first character is tested.
  bool flag(std::size_t off) const { return record[off] == '-'; }
  void put_flag(std::size_t off, bool on) { put_text(off, 2, on ? "-1" : " 0"); }

  // Named fields.
  bool display_on() const { return flag(kDisplayOn); }
  void set_display_on(bool on) { put_flag(kDisplayOn, on); }
  bool printer_on() const { return flag(kPrinterOn); }
  void set_printer_on(bool on) { put_flag(kPrinterOn, on); }
  bool page_bell() const { return flag(kPageBell); }
  // A caller alarm whose first character is a space keeps bells quiet locally.
  char caller_alarm() const { return static_cast<char>(record[kCallerAlarm]); }
  void set_caller_alarm(bool on) { put_flag(kCallerAlarm, on); }
  char sysop_next() const { return static_cast<char>(record[kSysopNext]); }
  void set_sysop_next(char c) { record[kSysopNext] = static_cast<std::uint8_t>(c); }
  char graphics() const { return static_cast<char>(record[kGraphics]); }
  void set_graphics(char c) { record[kGraphics] = static_cast<std::uint8_t>(c); }
  std::string_view port_speed() const { return text(kPortSpeed, 5); }
  void set_port_speed(std::string_view v) { put_text(kPortSpeed, 5, v); }
  std::string_view connect_speed() const { return text(kConnectSpeed, 5); }
  void set_connect_speed(std::string_view v) { put_text(kConnectSpeed, 5, v); }
  std::uint16_t user_number() const { return get_u16(kUserNumber); }
  void set_user_number(std::uint16_t v) { put_u16(kUserNumber, v); }
  std::string_view first_name() const { return text(kFirstName, 15); }
  void set_first_name(std::string_view v) { put_text(kFirstName, 15, v); }
  std::uint16_t login_minute() const { return get_u16(kLoginMinute); }
  void set_login_minute(std::uint16_t v) { put_u16(kLoginMinute, v); }
  std::int16_t minutes_adjust() const { return get_i16(kMinutesAdjust); }
  void set_minutes_adjust(std::int16_t v) { put_i16(kMinutesAdjust, v); }
  std::string_view login_time() const { return text(kLoginTime, 5); }
  void set_login_time(std::string_view v) { put_text(kLoginTime, 5, v); }
  std::uint16_t time_allowed() const { return get_u16(kTimeAllowed); }
  void set_time_allowed(std::uint16_t v) { put_u16(kTimeAllowed, v); }
  std::uint16_t kbytes_allowed() const { return get_u16(kKbytesAllowed); }
  void set_kbytes_allowed(std::uint16_t v) { put_u16(kKbytesAllowed, v); }
  std::uint8_t conference() const { return record[kConference]; }
  void set_conference(std::uint8_t v) { record[kConference] = v; }
  std::int16_t added_minutes() const { return get_i16(kAddedMinutes); }
  void set_added_minutes(std::int16_t v) { put_i16(kAddedMinutes, v); }
  std::int16_t credit_minutes() const { return get_i16(kCreditMinutes); }
  void set_credit_minutes(std::int16_t v) { put_i16(kCreditMinutes, v); }
  std::string_view language() const { return text(kLanguage, 4); }
  void set_language(std::string_view v) { put_text(kLanguage, 4, v); }
  std::string_view full_name() const { return text(kFullName, 25); }
  void set_full_name(std::string_view v) { put_text(kFullName, 25, v); }
  std::int16_t minutes_left_field() const { return get_i16(kMinutesLeft); }
  void set_minutes_left_field(std::int16_t v) { put_i16(kMinutesLeft, v); }
  std::uint16_t exit_conference() const { return get_u16(kExitConference); }
  void set_exit_conference(std::uint16_t v) { put_u16(kExitConference, v); }
};

// One 400-byte record of PCBoard's USERS file, kept whole and written back whole.
struct UserRecord {
  static constexpr std::size_t kSize = 400;
  using Mbf = std::array<std::uint8_t, 8>;  // an 8-byte Microsoft Binary Format double

  enum Offset : std::size_t {
    kName = 0,
    kCity = 25,
    kPassword = 49,
    kDataPhone = 61,
    kHomePhone = 74,
    kLastDateOn = 87,
    kLastTimeOn = 93,
    kExpertMode = 98,
    kSecurity = 107,
    kTimesOn = 108,
    kPageLength = 110,
    kUploadCount = 111,
    kDownloadCount = 113,
    kDailyDownloadBytes = 115,
    kComment1 = 123,
    kComment2 = 153,
    kMinutesToday = 183,
    kExpiryDate = 185,
    kExpiredSecurity = 191,
    kLastConference = 192,
    kDownloadBytes = 208,
    kUploadBytes = 216,
    kConferenceByte = 393,
    kScratchNumber = 394,
    kBonusKbytes = 396,
    kConferenceWord = 398,
  };

  std::array<std::uint8_t, kSize> bytes{};

  std::uint16_t get_u16(std::size_t off) const { return support::get_u16(bytes, off); }
  void put_u16(std::size_t off, std::uint16_t v) { support::put_u16(bytes, off, v); }
  std::string_view text(std::size_t off, std::size_t width) const {
    return record_bytes::text(&bytes[off], width);
  }
  void put_text(std::size_t off, std::size_t width, std::string_view v) {
    record_bytes::put_text(&bytes[off], width, v);
  }
  Mbf mbf(std::size_t off) const {
    Mbf m{};
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = bytes[off + i];
    return m;
  }
  void put_mbf(std::size_t off, const Mbf& m) {
    for (std::size_t i = 0; i < m.size(); ++i) bytes[off + i] = m[i];
  }

  std::string_view name() const { return text(kName, 25); }
  void set_name(std::string_view v) { put_text(kName, 25, v); }
  std::string_view city() const { return text(kCity, 24); }
  void set_city(std::string_view v) { put_text(kCity, 24, v); }
  std::string_view password() const { return text(kPassword, 12); }
  void set_password(std::string_view v) { put_text(kPassword, 12, v); }
  std::string_view data_phone() const { return text(kDataPhone, 13); }
  void set_data_phone(std::string_view v) { put_text(kDataPhone, 13, v); }
  std::string_view home_phone() const { return text(kHomePhone, 13); }
  void set_home_phone(std::string_view v) { put_text(kHomePhone, 13, v); }
  std::string_view last_date_on() const { return text(kLastDateOn, 6); }  // YYMMDD
  void set_last_date_on(std::string_view v) { put_text(kLastDateOn, 6, v); }
  std::string_view last_time_on() const { return text(kLastTimeOn, 5); }  // HH:MM
  void set_last_time_on(std::string_view v) { put_text(kLastTimeOn, 5, v); }
  char expert_mode() const { return static_cast<char>(bytes[kExpertMode]); }
  void set_expert_mode(char c) { bytes[kExpertMode] = static_cast<std::uint8_t>(c); }
  std::uint8_t security() const { return bytes[kSecurity]; }
  void set_security(std::uint8_t v) { bytes[kSecurity] = v; }
  std::uint16_t times_on() const { return get_u16(kTimesOn); }
  void set_times_on(std::uint16_t v) { put_u16(kTimesOn, v); }
  std::uint8_t page_length() const { return bytes[kPageLength]; }
  void set_page_length(std::uint8_t v) { bytes[kPageLength] = v; }
  std::uint16_t upload_count() const { return get_u16(kUploadCount); }
  void set_upload_count(std::uint16_t v) { put_u16(kUploadCount, v); }
  std::uint16_t download_count() const { return get_u16(kDownloadCount); }
  void set_download_count(std::uint16_t v) { put_u16(kDownloadCount, v); }
  Mbf daily_download_bytes() const { return mbf(kDailyDownloadBytes); }
  void set_daily_download_bytes(const Mbf& m) { put_mbf(kDailyDownloadBytes, m); }
  std::string_view comment1() const { return text(kComment1, 30); }
  void set_comment1(std::string_view v) { put_text(kComment1, 30, v); }
  std::string_view comment2() const { return text(kComment2, 30); }
  void set_comment2(std::string_view v) { put_text(kComment2, 30, v); }
  std::int16_t minutes_today() const { return static_cast<std::int16_t>(get_u16(kMinutesToday)); }
  void set_minutes_today(std::int16_t v) { put_u16(kMinutesToday, static_cast<std::uint16_t>(v)); }
  std::string_view expiry_date() const { return text(kExpiryDate, 6); }  // YYMMDD, '0' = none
  void set_expiry_date(std::string_view v) { put_text(kExpiryDate, 6, v); }
  std::uint8_t expired_security() const { return bytes[kExpiredSecurity]; }
  void set_expired_security(std::uint8_t v) { bytes[kExpiredSecurity] = v; }
  std::uint8_t last_conference() const { return bytes[kLastConference]; }
  void set_last_conference(std::uint8_t v) { bytes[kLastConference] = v; }
  Mbf download_bytes() const { return mbf(kDownloadBytes); }
  void set_download_bytes(const Mbf& m) { put_mbf(kDownloadBytes, m); }
  Mbf upload_bytes() const { return mbf(kUploadBytes); }
  void set_upload_bytes(const Mbf& m) { put_mbf(kUploadBytes, m); }
  std::uint8_t conference_byte() const { return bytes[kConferenceByte]; }
  void set_conference_byte(std::uint8_t v) { bytes[kConferenceByte] = v; }
  std::uint8_t scratch_number() const { return bytes[kScratchNumber]; }
  void set_scratch_number(std::uint8_t v) { bytes[kScratchNumber] = v; }
  std::uint16_t bonus_kbytes() const { return get_u16(kBonusKbytes); }
  void set_bonus_kbytes(std::uint16_t v) { put_u16(kBonusKbytes, v); }
  std::uint16_t conference_word() const { return get_u16(kConferenceWord); }
  void set_conference_word(std::uint16_t v) { put_u16(kConferenceWord, v); }
};

// The PCBOARD.DAT values the system uses (the line each comes from is noted). String lines are
// heap texts (support::heap_view reads them; empty when the line was never read).
struct BbsConfig {
  support::HeapText sysop_name;           // 2
  bool local_graphics = false;            // 5
  support::HeapText users_path;           // 29
  support::HeapText caller_log_path;      // 30, node number appended when networked
  support::HeapText transfer_log_path;    // 46
  support::HeapText logoff_file;          // 47
  std::int16_t comm_port = 0;             // 52: 0 = none, else the COM port number
  support::HeapText offhook_command;      // 56
  bool ignore_cts = false;                // 57
  bool offhook_after_drop = false;        // 61
  bool allow_all_input = false;           // 71
  bool end_after_abnormal = false;        // 78
  bool check_expiry = false;              // 81
  bool esc_key_option = false;            // 82
  std::int16_t idle_timeout_minutes = 0;  // 89: 0 = none
  bool networked = false;                 // 90
  support::HeapText node_number;          // 91
  support::HeapText board_name;           // 94
  support::PStr<4> archive_ext = ".ZIP";  // 96
  support::PStr<12> default_colour;       // 111 (";"-joined with 110)
  bool event_active = false;              // 112
  support::PStr<7> event_time;            // 113, HH:MM
  std::int16_t event_margin = 0;          // 114
  bool event_no_reduction = false;        // 116
  std::int16_t printer_port = 0;          // 119: 0 = none
  bool version_tested = false;            // line 1 named the version this door was tested with
};

}  // namespace session
