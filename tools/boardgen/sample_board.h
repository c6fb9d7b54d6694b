// A complete sample board written into a host folder: the folder stands for drive C:, the node
// directory C:\PCB holds PCBOARD.DAT, USERS, PCBOARD.SYS, the transfer log, the fast file index,
// the logoff display file and the door's configuration file, and a launcher script beside them
// sets the TALLYSCOPE_* variables and starts the door. mkboard writes one; tests build one in a
// temporary folder. The same options always give the same bytes (except the log-on time, which
// defaults to the clock so that a fresh board has its full allowance).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace boardgen {

struct SampleBoardOptions {
  std::string folder;          // host folder that becomes drive C:
  int caller = 2;              // USERS record (from 1) PCBOARD.SYS is written for
  bool local_connect = false;  // connect speed "Local" (a caller at the local console)
  std::string connect_speed = "14400";
  std::string port_speed = "38400";
  bool graphics = true;            // graphics field 'Y', else 'N'
  int login_minute = -1;           // minutes after midnight; -1: the clock now
  int time_allowed = 60;           // minutes
  int kbytes_allowed = 1024;       // 32767 = unlimited
  std::size_t sys_tail_bytes = 0;  // bytes after the 144-byte record (conference data)
  int comm_port = 1;               // PCBOARD.DAT line 52: 0 gives NONE
  bool networked = false;
  std::string node_number = "1";
  bool event_active = false;
  std::string event_time = "04:00";
  int event_margin = 5;
  bool check_expiry = true;
  int idle_timeout_minutes = 5;
  bool local_graphics = true;
  std::string serial_driver = "I";  // configuration line 1: 'I' interrupt driver, 'B' BIOS
  int zippy_level = 20;
  std::string cutoff_date = "01-01-1990";
  std::size_t log_lines = 400;  // transfer log lines (after the head lines)
  std::size_t log_bytes = 0;    // when set: lines until the log reaches this size
  int log_head_lines = 2;       // comment lines at the head, passed over by the door
  std::uint64_t seed = 1;
  bool write_index = true;
  std::string line_com1 = "stdio";     // the launcher's TALLYSCOPE_COM1 default
  std::string console = "";            // the launcher's TALLYSCOPE_CONSOLE default; empty: none set
  std::string program = "tallyscope";  // the executable the launcher starts
};

struct SampleBoard {
  bool ok = false;
  std::string error;                    // what failed, when !ok
  std::string node_dir;                 // host path of C:\PCB
  std::string config_dos;               // the door's configuration file as a DOS path
  std::string system_dir_dos;           // "C:\PCB"
  std::string launcher;                 // host path of the launcher script
  std::vector<std::string> file_names;  // the files in the transfer log and the index
};

// Names of the sample callers, record 1 (the sysop) first.
const std::vector<std::string>& sample_caller_names();

// The images and texts the board is made of, for tests that want one of them alone.
std::vector<std::string> sample_pcboard_dat(const SampleBoardOptions& o);  // 150 lines
std::vector<std::uint8_t> sample_users(const SampleBoardOptions& o);       // every record
std::vector<std::uint8_t> sample_pcboard_sys(const SampleBoardOptions& o, int login_minute);
std::string sample_transfer_log(const SampleBoardOptions& o, std::vector<std::string>& files);
std::vector<std::uint8_t> sample_file_index(const std::vector<std::string>& files);
std::vector<std::string> sample_door_config(const SampleBoardOptions& o);

// Writes the whole board.
SampleBoard write_sample_board(const SampleBoardOptions& o);

}  // namespace boardgen
