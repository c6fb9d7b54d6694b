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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/dat_file_state.h"
#include "session/text_file.h"
#include "support/coding.h"
#include "support/heap_text.h"
#include "support/pstr.h"

namespace session {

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
  // Caller-log lines waiting (padded) while the records are written back; and the log, once it
  // could not be opened while the door ended, passed by for the rest of the end.
  bool log_held = false;
  std::vector<std::string> held_log_lines;
  bool caller_log_skipped = false;
  // The logoff file goes out to a caller whose session is over: no More prompt, no Enter pause
  // and no output the caller holds waits for the caller.
  bool showing_logoff_file = false;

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
  // For the sysop's line on standard error: what the file failure that ends the door was doing,
  // to which file, and why (see support::file_account); empty for other failures.
  std::string fatal_file_account;

  // The line-file reader of PCBOARD.DAT (one line file at a time).
  DatFileState dat;
};

// One field of a record image: width bytes from offset. Numbers are little-endian (16 bits unless
// the field says otherwise), texts are padded with spaces, flags are "-1" on and " 0" off.
struct RecordField {
  std::size_t offset;
  std::size_t width;
  [[nodiscard]] constexpr std::size_t end() const { return offset + width; }
};

// True when the fields, in order, follow each other from byte 0 to byte size with no gap and no
// overlap: the layout accounts for every byte of the record.
template <std::size_t N>
constexpr bool fields_fill(const std::array<RecordField, N>& fields, std::size_t size) {
  std::size_t at = 0;
  for (const RecordField& f : fields) {
    if (f.offset != at || f.width == 0) return false;
    at = f.end();
  }
  return at == size;
}

// Field access inside a record image.
namespace record_bytes {

inline std::string_view text(std::span<const std::uint8_t> image, RecordField f) {
  return {reinterpret_cast<const char*>(image.data() + f.offset), f.width};
}
// Writes value into a fixed-width text field, padded with spaces, cut to the width.
inline void put_text(std::span<std::uint8_t> image, RecordField f, std::string_view value) {
  for (std::size_t i = 0; i < f.width; ++i) {
    image[f.offset + i] = static_cast<std::uint8_t>(i < value.size() ? value[i] : ' ');
  }
}

}  // namespace record_bytes

// The raw field access of a record image type; Record keeps the bytes and gives them as image().
template <class Record>
class RecordFields {
 public:
  std::uint16_t get_u16(RecordField f) const { return support::get_u16(bytes_of(), f.offset); }
  void put_u16(RecordField f, std::uint16_t v) { support::put_u16(bytes_of(), f.offset, v); }
  std::int16_t get_i16(RecordField f) const { return support::get_i16(bytes_of(), f.offset); }
  void put_i16(RecordField f, std::int16_t v) { support::put_i16(bytes_of(), f.offset, v); }
  std::uint8_t byte(RecordField f) const { return bytes_of()[f.offset]; }
  void put_byte(RecordField f, std::uint8_t v) { bytes_of()[f.offset] = v; }
  std::string_view text(RecordField f) const { return record_bytes::text(bytes_of(), f); }
  void put_text(RecordField f, std::string_view v) { record_bytes::put_text(bytes_of(), f, v); }

 private:
  std::span<const std::uint8_t> bytes_of() const {
    return static_cast<const Record&>(*this).image();
  }
  std::span<std::uint8_t> bytes_of() { return static_cast<Record&>(*this).image(); }
};

// The fields of the 144-byte PCBOARD.SYS record. The kSysUnused ranges are PCBoard's own: the door
// never reads them and writes them back as they came.
inline constexpr RecordField kSysDisplayOn{0, 2};    // flag: output shown on the local screen
inline constexpr RecordField kSysPrinterOn{2, 2};    // flag: caller-log lines echoed to print
inline constexpr RecordField kSysPageBell{4, 2};     // flag
inline constexpr RecordField kSysCallerAlarm{6, 2};  // flag: a blank first byte keeps bells quiet
inline constexpr RecordField kSysSysopNext{8, 1};    // ' ', or 'X': PCBoard ends after the caller
inline constexpr RecordField kSysErrorCorrected{9, 2};  // flag
inline constexpr RecordField kSysGraphics{11, 1};       // 'Y' ANSI colour, 'N' none, '7' 7-bit line
inline constexpr RecordField kSysUnused12{12, 1};
inline constexpr RecordField kSysPortSpeed{13, 5};     // text: speed between PC and modem
inline constexpr RecordField kSysConnectSpeed{18, 5};  // text: the caller's speed, or "Local"
inline constexpr RecordField kSysUserNumber{23, 2};    // the caller's USERS record, from 1
inline constexpr RecordField kSysFirstName{25, 15};    // text
inline constexpr RecordField kSysUnused40{40, 12};
inline constexpr RecordField kSysLoginMinute{52, 2};    // minutes after midnight at log-on
inline constexpr RecordField kSysMinutesAdjust{54, 2};  // signed: added to the minutes left
inline constexpr RecordField kSysLoginTime{56, 5};      // text HH:MM
inline constexpr RecordField kSysTimeAllowed{61, 2};    // minutes allowed for the call
inline constexpr RecordField kSysKbytesAllowed{63, 2};  // download KiB a day; 32767: no limit
inline constexpr RecordField kSysConference{65, 1};     // byte
inline constexpr RecordField kSysUnused66{66, 10};
inline constexpr RecordField kSysAddedMinutes{76, 2};   // signed: part of the minutes left
inline constexpr RecordField kSysCreditMinutes{78, 2};  // signed: time credits
inline constexpr RecordField kSysLanguage{80, 4};       // text: display files' language extension
inline constexpr RecordField kSysFullName{84, 25};      // text; a first byte of 32 or less: nobody
inline constexpr RecordField kSysMinutesLeft{109, 2};   // signed: the minutes left, kept current
inline constexpr RecordField kSysUnused111{111, 31};
inline constexpr RecordField kSysExitConference{142, 2};  // the USERS last conference, at exit

// The bytes blanked when the caller is lost, so that PCBoard counts the caller as gone; the flags
// before them keep their values.
inline constexpr RecordField kSysBlankedWhenLost{9, 119};

inline constexpr std::array kSysFields{
    kSysDisplayOn,      kSysPrinterOn,      kSysPageBell,      kSysCallerAlarm, kSysSysopNext,
    kSysErrorCorrected, kSysGraphics,       kSysUnused12,      kSysPortSpeed,   kSysConnectSpeed,
    kSysUserNumber,     kSysFirstName,      kSysUnused40,      kSysLoginMinute, kSysMinutesAdjust,
    kSysLoginTime,      kSysTimeAllowed,    kSysKbytesAllowed, kSysConference,  kSysUnused66,
    kSysAddedMinutes,   kSysCreditMinutes,  kSysLanguage,      kSysFullName,    kSysMinutesLeft,
    kSysUnused111,      kSysExitConference,
};

// The PCBOARD.SYS image: the 144-byte record, then every byte PCBoard wrote after it.
struct PcboardSys : RecordFields<PcboardSys> {
  static constexpr std::size_t kRecordSize = 144;

  std::array<std::uint8_t, kRecordSize> record{};
  std::vector<std::uint8_t> tail;  // bytes 144 and on, written back unchanged
  std::size_t record_count = 0;    // bytes of the record actually read (count 1)
  // Count 2 is tail.size().

  std::span<std::uint8_t> image() { return record; }
  std::span<const std::uint8_t> image() const { return record; }
  // Only the first character of a flag is tested.
  bool flag(RecordField f) const { return record[f.offset] == '-'; }
  void put_flag(RecordField f, bool on) { put_text(f, on ? "-1" : " 0"); }

  // Named fields.
  bool display_on() const { return flag(kSysDisplayOn); }
  void set_display_on(bool on) { put_flag(kSysDisplayOn, on); }
  bool printer_on() const { return flag(kSysPrinterOn); }
  void set_printer_on(bool on) { put_flag(kSysPrinterOn, on); }
  bool page_bell() const { return flag(kSysPageBell); }
  char caller_alarm() const { return static_cast<char>(byte(kSysCallerAlarm)); }
  void set_caller_alarm(bool on) { put_flag(kSysCallerAlarm, on); }
  char sysop_next() const { return static_cast<char>(byte(kSysSysopNext)); }
  void set_sysop_next(char c) { put_byte(kSysSysopNext, static_cast<std::uint8_t>(c)); }
  char graphics() const { return static_cast<char>(byte(kSysGraphics)); }
  void set_graphics(char c) { put_byte(kSysGraphics, static_cast<std::uint8_t>(c)); }
  std::string_view port_speed() const { return text(kSysPortSpeed); }
  void set_port_speed(std::string_view v) { put_text(kSysPortSpeed, v); }
  std::string_view connect_speed() const { return text(kSysConnectSpeed); }
  void set_connect_speed(std::string_view v) { put_text(kSysConnectSpeed, v); }
  std::uint16_t user_number() const { return get_u16(kSysUserNumber); }
  void set_user_number(std::uint16_t v) { put_u16(kSysUserNumber, v); }
  std::string_view first_name() const { return text(kSysFirstName); }
  void set_first_name(std::string_view v) { put_text(kSysFirstName, v); }
  std::uint16_t login_minute() const { return get_u16(kSysLoginMinute); }
  void set_login_minute(std::uint16_t v) { put_u16(kSysLoginMinute, v); }
  std::int16_t minutes_adjust() const { return get_i16(kSysMinutesAdjust); }
  void set_minutes_adjust(std::int16_t v) { put_i16(kSysMinutesAdjust, v); }
  std::string_view login_time() const { return text(kSysLoginTime); }
  void set_login_time(std::string_view v) { put_text(kSysLoginTime, v); }
  std::uint16_t time_allowed() const { return get_u16(kSysTimeAllowed); }
  void set_time_allowed(std::uint16_t v) { put_u16(kSysTimeAllowed, v); }
  std::uint16_t kbytes_allowed() const { return get_u16(kSysKbytesAllowed); }
  void set_kbytes_allowed(std::uint16_t v) { put_u16(kSysKbytesAllowed, v); }
  std::uint8_t conference() const { return byte(kSysConference); }
  void set_conference(std::uint8_t v) { put_byte(kSysConference, v); }
  std::int16_t added_minutes() const { return get_i16(kSysAddedMinutes); }
  void set_added_minutes(std::int16_t v) { put_i16(kSysAddedMinutes, v); }
  std::int16_t credit_minutes() const { return get_i16(kSysCreditMinutes); }
  void set_credit_minutes(std::int16_t v) { put_i16(kSysCreditMinutes, v); }
  std::string_view language() const { return text(kSysLanguage); }
  void set_language(std::string_view v) { put_text(kSysLanguage, v); }
  std::string_view full_name() const { return text(kSysFullName); }
  void set_full_name(std::string_view v) { put_text(kSysFullName, v); }
  std::int16_t minutes_left_field() const { return get_i16(kSysMinutesLeft); }
  void set_minutes_left_field(std::int16_t v) { put_i16(kSysMinutesLeft, v); }
  std::uint16_t exit_conference() const { return get_u16(kSysExitConference); }
  void set_exit_conference(std::uint16_t v) { put_u16(kSysExitConference, v); }
};

static_assert(fields_fill(kSysFields, PcboardSys::kRecordSize));
static_assert(kSysBlankedWhenLost.offset == kSysSysopNext.end());

// The fields of a 400-byte USERS record. Dates are YYMMDD texts; byte totals are 8-byte Microsoft
// Binary Format doubles. The kUserUnused ranges are PCBoard's own, carried unchanged.
inline constexpr RecordField kUserName{0, 25};        // text: matched against transfer-log names
inline constexpr RecordField kUserCity{25, 24};       // text
inline constexpr RecordField kUserPassword{49, 12};   // text
inline constexpr RecordField kUserDataPhone{61, 13};  // text
inline constexpr RecordField kUserHomePhone{74, 13};  // text
inline constexpr RecordField kUserLastDateOn{87, 6};  // YYMMDD, set at logoff
inline constexpr RecordField kUserLastTimeOn{93, 5};  // HH:MM, set at logoff
inline constexpr RecordField kUserExpertMode{98, 1};  // 'Y' = expert
inline constexpr RecordField kUserUnused99{99, 8};
inline constexpr RecordField kUserSecurity{107, 1};            // byte: security level
inline constexpr RecordField kUserTimesOn{108, 2};             // calls made
inline constexpr RecordField kUserPageLength{110, 1};          // byte: lines per page
inline constexpr RecordField kUserUploadCount{111, 2};         // files uploaded
inline constexpr RecordField kUserDownloadCount{113, 2};       // files downloaded
inline constexpr RecordField kUserDailyDownloadBytes{115, 8};  // MBF: bytes downloaded today
inline constexpr RecordField kUserComment1{123, 30};           // text
inline constexpr RecordField kUserComment2{153, 30};           // text
inline constexpr RecordField kUserMinutesToday{183, 2};        // signed: minutes used today
inline constexpr RecordField kUserExpiryDate{185, 6};          // YYMMDD; first byte '0' = none
inline constexpr RecordField kUserExpiredSecurity{191, 1};     // byte: security after expiry
inline constexpr RecordField kUserLastConference{192, 1};      // byte
inline constexpr RecordField kUserUnused193{193, 15};
inline constexpr RecordField kUserDownloadBytes{208, 8};  // MBF: bytes downloaded in all
inline constexpr RecordField kUserUploadBytes{216, 8};    // MBF: bytes uploaded in all
inline constexpr RecordField kUserUnused224{224, 169};
inline constexpr RecordField kUserConferenceByte{393, 1};  // byte
inline constexpr RecordField kUserScratchNumber{394, 1};   // byte: in the scratch and mail names
inline constexpr RecordField kUserUnused395{395, 1};
inline constexpr RecordField kUserBonusKbytes{396, 2};     // added to the daily allowance
inline constexpr RecordField kUserConferenceWord{398, 2};  // used when last conference is 0 or 255

inline constexpr std::array kUserFields{
    kUserName,
    kUserCity,
    kUserPassword,
    kUserDataPhone,
    kUserHomePhone,
    kUserLastDateOn,
    kUserLastTimeOn,
    kUserExpertMode,
    kUserUnused99,
    kUserSecurity,
    kUserTimesOn,
    kUserPageLength,
    kUserUploadCount,
    kUserDownloadCount,
    kUserDailyDownloadBytes,
    kUserComment1,
    kUserComment2,
    kUserMinutesToday,
    kUserExpiryDate,
    kUserExpiredSecurity,
    kUserLastConference,
    kUserUnused193,
    kUserDownloadBytes,
    kUserUploadBytes,
    kUserUnused224,
    kUserConferenceByte,
    kUserScratchNumber,
    kUserUnused395,
    kUserBonusKbytes,
    kUserConferenceWord,
};

// One 400-byte record of PCBoard's USERS file, kept whole and written back whole.
struct UserRecord : RecordFields<UserRecord> {
  static constexpr std::size_t kSize = 400;
  using Mbf = std::array<std::uint8_t, 8>;  // an 8-byte Microsoft Binary Format double

  std::array<std::uint8_t, kSize> bytes{};

  std::span<std::uint8_t> image() { return bytes; }
  std::span<const std::uint8_t> image() const { return bytes; }
  Mbf mbf(RecordField f) const {
    Mbf m{};
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = bytes[f.offset + i];
    return m;
  }
  void put_mbf(RecordField f, const Mbf& m) {
    for (std::size_t i = 0; i < m.size(); ++i) bytes[f.offset + i] = m[i];
  }

  std::string_view name() const { return text(kUserName); }
  void set_name(std::string_view v) { put_text(kUserName, v); }
  std::string_view city() const { return text(kUserCity); }
  void set_city(std::string_view v) { put_text(kUserCity, v); }
  std::string_view password() const { return text(kUserPassword); }
  void set_password(std::string_view v) { put_text(kUserPassword, v); }
  std::string_view data_phone() const { return text(kUserDataPhone); }
  void set_data_phone(std::string_view v) { put_text(kUserDataPhone, v); }
  std::string_view home_phone() const { return text(kUserHomePhone); }
  void set_home_phone(std::string_view v) { put_text(kUserHomePhone, v); }
  std::string_view last_date_on() const { return text(kUserLastDateOn); }
  void set_last_date_on(std::string_view v) { put_text(kUserLastDateOn, v); }
  std::string_view last_time_on() const { return text(kUserLastTimeOn); }
  void set_last_time_on(std::string_view v) { put_text(kUserLastTimeOn, v); }
  char expert_mode() const { return static_cast<char>(byte(kUserExpertMode)); }
  void set_expert_mode(char c) { put_byte(kUserExpertMode, static_cast<std::uint8_t>(c)); }
  std::uint8_t security() const { return byte(kUserSecurity); }
  void set_security(std::uint8_t v) { put_byte(kUserSecurity, v); }
  std::uint16_t times_on() const { return get_u16(kUserTimesOn); }
  void set_times_on(std::uint16_t v) { put_u16(kUserTimesOn, v); }
  std::uint8_t page_length() const { return byte(kUserPageLength); }
  void set_page_length(std::uint8_t v) { put_byte(kUserPageLength, v); }
  std::uint16_t upload_count() const { return get_u16(kUserUploadCount); }
  void set_upload_count(std::uint16_t v) { put_u16(kUserUploadCount, v); }
  std::uint16_t download_count() const { return get_u16(kUserDownloadCount); }
  void set_download_count(std::uint16_t v) { put_u16(kUserDownloadCount, v); }
  Mbf daily_download_bytes() const { return mbf(kUserDailyDownloadBytes); }
  void set_daily_download_bytes(const Mbf& m) { put_mbf(kUserDailyDownloadBytes, m); }
  std::string_view comment1() const { return text(kUserComment1); }
  void set_comment1(std::string_view v) { put_text(kUserComment1, v); }
  std::string_view comment2() const { return text(kUserComment2); }
  void set_comment2(std::string_view v) { put_text(kUserComment2, v); }
  std::int16_t minutes_today() const { return get_i16(kUserMinutesToday); }
  void set_minutes_today(std::int16_t v) { put_i16(kUserMinutesToday, v); }
  std::string_view expiry_date() const { return text(kUserExpiryDate); }
  void set_expiry_date(std::string_view v) { put_text(kUserExpiryDate, v); }
  std::uint8_t expired_security() const { return byte(kUserExpiredSecurity); }
  void set_expired_security(std::uint8_t v) { put_byte(kUserExpiredSecurity, v); }
  std::uint8_t last_conference() const { return byte(kUserLastConference); }
  void set_last_conference(std::uint8_t v) { put_byte(kUserLastConference, v); }
  Mbf download_bytes() const { return mbf(kUserDownloadBytes); }
  void set_download_bytes(const Mbf& m) { put_mbf(kUserDownloadBytes, m); }
  Mbf upload_bytes() const { return mbf(kUserUploadBytes); }
  void set_upload_bytes(const Mbf& m) { put_mbf(kUserUploadBytes, m); }
  std::uint8_t conference_byte() const { return byte(kUserConferenceByte); }
  void set_conference_byte(std::uint8_t v) { put_byte(kUserConferenceByte, v); }
  std::uint8_t scratch_number() const { return byte(kUserScratchNumber); }
  void set_scratch_number(std::uint8_t v) { put_byte(kUserScratchNumber, v); }
  std::uint16_t bonus_kbytes() const { return get_u16(kUserBonusKbytes); }
  void set_bonus_kbytes(std::uint16_t v) { put_u16(kUserBonusKbytes, v); }
  std::uint16_t conference_word() const { return get_u16(kUserConferenceWord); }
  void set_conference_word(std::uint16_t v) { put_u16(kUserConferenceWord, v); }
};

static_assert(fields_fill(kUserFields, UserRecord::kSize));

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
