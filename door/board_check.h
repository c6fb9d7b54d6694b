// The board check a sysop runs before the first caller: everything the door would resolve and
// read, each item told as ok, warning or error with its DOS path, its host path, the value that
// is wrong and what to do. It only reads: no file is changed and none is created.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/line_probe.h"

namespace session {
struct Session;
}

namespace door {

enum class CheckStatus { ok, warning, error };

struct CheckLine {
  CheckStatus status = CheckStatus::ok;
  std::string item;       // what was checked ("transfer log")
  std::string dos_path;   // empty for an item that is no file
  std::string host_path;  // what the DOS path stands for; empty when it has none
  std::string detail;     // what was found, and for a problem what to do
};

struct BoardCheck {
  std::vector<CheckLine> lines;
  // No error: a caller could be served.
  [[nodiscard]] bool servable() const;
};

// What the line a TALLYSCOPE_COMn value names would be, as the host finds it without taking it
// (host::probe_line); the board check itself never touches the host's lines.
using LineProber = std::function<host::LineProbe(std::string_view wiring)>;

// Checks the board as the door would find it with these arguments (configuration file, system
// directory). The session is only read through: nothing is shown, logged or written. Without a
// prober the serial port's line is named, not looked at.
BoardCheck check_board(session::Session& s, std::string_view config_path,
                       std::string_view system_dir, const LineProber& probe_line = {});

// "ok      transfer log: C:\PCB\DOWNLOAD.TXT (/srv/bbs/PCB/DOWNLOAD.TXT): 22,304 bytes"
std::string check_line_text(const CheckLine& line);

}  // namespace door
