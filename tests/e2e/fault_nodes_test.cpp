// Eight nodes of one board at once, each with its own node directory (PCBOARD.SYS, PCBOARD.DAT,
// the keyboard-stuff and temporary files) and all of them sharing the one USERS file and the one
// caller log that PCBOARD.DAT names. Every caller is lost at another place and moment, so the
// doors do their logoff work side by side. Afterwards every USERS record holds exactly what its
// own node wrote (or what it held before), and every caller-log line is whole.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "door_process.h"
#include "fault_checks.h"
#include "fault_places.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

enum class HangUp { line_closed, sighup };

struct NodeCase {
  int user_number;  // the caller's USERS record, from 1
  std::string name;
  std::string first_name;
  Place place;
  HangUp how;
};

// Records 2 to 6 are the sample callers, who have lines in the transfer log; 7 to 9 are added
// for the nodes beyond them (copies of record 2 under other names); 1 and 10 belong to nobody
// online.
const std::vector<NodeCase> kNodes = {
    {2, "JOHN SMITH", "JOHN", Place::more_prompt, HangUp::sighup},
    {3, "MARY JONES", "MARY", Place::user_hits_menu, HangUp::line_closed},
    {4, "ROBERT BROWN", "ROBERT", Place::menu, HangUp::line_closed},
    {5, "LINDA DAVIS", "LINDA", Place::file_prompt, HangUp::sighup},
    {6, "JAMES O'BRIEN", "JAMES", Place::zippy_prompt, HangUp::line_closed},
    {7, "PAT KELLY", "PAT", Place::file_hits_menu, HangUp::sighup},
    {8, "SAM LEE", "SAM", Place::enter_pause, HangUp::line_closed},
    {9, "ANN MOORE", "ANN", Place::flag_question, HangUp::sighup},
};
constexpr std::size_t kRecords = 10;

std::string read_host(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_host(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void put_text(std::string& bytes, std::size_t at, std::size_t width, std::string_view text) {
  for (std::size_t i = 0; i < width; ++i) bytes[at + i] = i < text.size() ? text[i] : ' ';
}

// The minutes a node's caller had been on when the doors started: far enough apart that the
// "Minutes Used" line of each node names its node.
int minutes_on_before(std::size_t node) {
  return 10 + 3 * static_cast<int>(node);
}

// The node a "Minutes Used" value belongs to (the clock may have turned twice since the start).
std::size_t node_of_minutes(int used) {
  return static_cast<std::size_t>((used - 11) / 3);
}

TEST(EightNodes, SharedUsersAndCallerLogStayWholeWhileEveryCallerDrops) {
  Board board;
  ASSERT_TRUE(board.ok());
  const fs::path pcb = board.node();

  // USERS: the six sample records and four more.
  std::string users = board.read("USERS");
  ASSERT_EQ(users.size(), 6 * kUserSize);
  const std::string template_record = users.substr(kUserSize, kUserSize);
  for (std::string name : {"PAT KELLY", "SAM LEE", "ANN MOORE", "ZOE QUINN"}) {
    std::string record = template_record;
    put_text(record, 0, 25, name);
    users += record;
  }
  board.write("USERS", users);

  // A directory per node; each PCBOARD.SYS names the node's caller and its own log-on time.
  const std::string sys_template = board.read("PCBOARD.SYS");
  const std::string dat = board.read("PCBOARD.DAT");
  std::vector<int> login(kNodes.size());
  std::vector<std::string> sys_before(kNodes.size());
  const int now = minute_now();
  for (std::size_t n = 0; n < kNodes.size(); ++n) {
    const NodeCase& c = kNodes[n];
    const fs::path dir = pcb / ("NODE" + std::to_string(n + 1));
    fs::create_directory(dir);
    login[n] = (now + 1440 - minutes_on_before(n)) % 1440;
    std::string sys = sys_template;
    sys[23] = static_cast<char>(c.user_number);
    sys[24] = 0;
    put_text(sys, 25, 15, c.first_name);
    put_text(sys, 84, 25, c.name);
    sys[52] = static_cast<char>(login[n] & 0xFF);
    sys[53] = static_cast<char>(login[n] >> 8);
    put_text(sys, 56, 5, hh_mm(login[n]));
    sys[111] = static_cast<char>(n + 1);
    write_host(dir / "PCBOARD.SYS", sys);
    write_host(dir / "PCBOARD.DAT", dat);
    sys_before[n] = sys;
  }

  std::vector<std::unique_ptr<Door>> doors;
  for (std::size_t n = 0; n < kNodes.size(); ++n) {
    DoorOptions o;
    o.default_args = false;
    o.args = {"C:\\PCB\\TALLY.CNF", "C:\\PCB\\NODE" + std::to_string(n + 1)};
    o.work_dir = (pcb / ("NODE" + std::to_string(n + 1))).string();
    doors.push_back(std::make_unique<Door>(board, o));
  }
  for (std::size_t n = 0; n < kNodes.size(); ++n) {
    ASSERT_TRUE(go_to(*doors[n], kNodes[n].place, kNodes[n].name))
        << "node " << n + 1 << ": " << doors[n]->plain() << doors[n]->errors();
  }

  // The callers drop one after another, a moment apart, so that the doors' logoff work overlaps.
  for (std::size_t n = 0; n < kNodes.size(); ++n) {
    if (kNodes[n].how == HangUp::line_closed) {
      doors[n]->close_line();
    } else {
      doors[n]->signal(SIGHUP);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(40 * static_cast<int>(n % 3)));
  }
  for (std::size_t n = 0; n < kNodes.size(); ++n) {
    const int code = kNodes[n].how == HangUp::line_closed
                         ? doors[n]->wait_exit_within(std::chrono::seconds(10))
                         : doors[n]->wait_exit_as_host();
    EXPECT_EQ(code, 0) << "node " << n + 1 << ": " << doors[n]->errors();
  }

  // The caller log: whole lines only, four for each node.
  const std::vector<std::string> log = caller_log_lines(board.read("CALLER"));
  EXPECT_EQ(log.size(), 4 * kNodes.size());
  std::vector<Logoff> logoff(kNodes.size());
  int carrier_lost = 0;
  int asterisks = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::string line = trimmed(log[i]);
    if (line == "      Carrier Lost ...") {
      ++carrier_lost;
    } else if (log[i] == kAsterisks) {
      ++asterisks;
    } else if (line.rfind("      Minutes Used: ", 0) == 0) {
      const std::size_t n = node_of_minutes(std::stoi(line.substr(20)));
      ASSERT_LT(n, kNodes.size()) << line;
      EXPECT_EQ(logoff[n].minutes_used, -1) << "a second " << line;
      logoff[n].minutes_used = std::stoi(line.substr(20));
    } else {
      std::size_t n = 0;
      while (n < kNodes.size() && line.find("  " + kNodes[n].name + " Off ") == std::string::npos) {
        ++n;
      }
      ASSERT_LT(n, kNodes.size()) << "not a line of this session: " << log[i];
      EXPECT_TRUE(logoff[n].date.empty()) << "a second logoff line: " << line;
      const std::vector<std::string> one{"      Minutes Used: 0", log[i]};
      const Logoff parsed = logoff_at(one, 0, kNodes[n].name);
      ASSERT_TRUE(parsed.found) << log[i];
      logoff[n].date = parsed.date;
      logoff[n].minute = parsed.minute;
      logoff[n].found = true;
    }
  }
  EXPECT_EQ(carrier_lost, static_cast<int>(kNodes.size()));
  EXPECT_EQ(asterisks, static_cast<int>(kNodes.size()));

  // USERS: each node's record as its own logoff work left it, the others as they were.
  const std::string users_after = board.read("USERS");
  ASSERT_EQ(users_after.size(), kRecords * kUserSize);
  std::map<int, std::size_t> node_of_record;
  for (std::size_t n = 0; n < kNodes.size(); ++n) node_of_record[kNodes[n].user_number] = n;
  for (std::size_t r = 0; r < kRecords; ++r) {
    const std::string before = users.substr(r * kUserSize, kUserSize);
    const std::string after = users_after.substr(r * kUserSize, kUserSize);
    const auto owner = node_of_record.find(static_cast<int>(r + 1));
    if (owner == node_of_record.end()) {
      EXPECT_EQ(after, before) << "USERS record " << r + 1;
      continue;
    }
    const std::size_t n = owner->second;
    ASSERT_TRUE(logoff[n].found && logoff[n].minutes_used >= 0) << "node " << n + 1;
    SCOPED_TRACE("node " + std::to_string(n + 1));
    expect_logged_off_record(before, after, logoff[n], login[n]);
  }

  for (std::size_t n = 0; n < kNodes.size(); ++n) {
    const fs::path dir = pcb / ("NODE" + std::to_string(n + 1));
    SCOPED_TRACE("node " + std::to_string(n + 1));
    expect_blanked_sys(sys_before[n], read_host(dir / "PCBOARD.SYS"));
  }
}

}  // namespace
}  // namespace e2e
