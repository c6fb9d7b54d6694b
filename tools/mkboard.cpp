// mkboard: writes a complete sample PCBoard node into a folder, ready for the door.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/boardgen/sample_board.h"

namespace {

// The defaults quoted here repeat the initialisers of SampleBoardOptions, and the limits repeat
// the checks in main; keep them in step.
constexpr std::string_view kUsage =
    "Usage: mkboard [options] FOLDER\n"
    "Writes a sample PCBoard board into FOLDER, which stands for drive C:. The node directory\n"
    "C:\\PCB gets PCBOARD.DAT (150 lines), USERS (the sysop as record 1 and five callers),\n"
    "PCBOARD.SYS for one caller, the transfer log DOWNLOAD.TXT, the fast file index FILES.IDX,\n"
    "the logoff display file LOGOFF, the door's configuration TALLY.CNF and an empty caller log\n"
    "CALLER; FOLDER/run.sh sets the TALLYSCOPE_* variables and starts the door\n"
    "(run.sh LOCAL for a sysop session).\n"
    "\n"
    "Caller and PCBOARD.SYS:\n"
    "  --caller N            USERS record PCBOARD.SYS names (1-6, default 2: JOHN SMITH)\n"
    "  --local               connect speed \"Local\" (the caller is at the local console)\n"
    "  --connect SPEED       the caller's connect speed text (default 14400)\n"
    "  --port-speed SPEED    speed between PC and modem (default 38400)\n"
    "  --graphics / --no-graphics   ANSI graphics on (default) or off\n"
    "  --login HH:MM         log-on time (default: now)\n"
    "  --time N              minutes allowed for the call (default 60)\n"
    "  --kbytes N            download kilobytes allowed per day (default 1024; 32767 unlimited)\n"
    "  --sys-tail N          bytes after the 144-byte record, as PCBoard writes for large\n"
    "                        conference sets (default 0)\n"
    "\n"
    "PCBOARD.DAT:\n"
    "  --port N              serial port of line 52 (default 1; 0 gives NONE)\n"
    "  --networked           the board is a network; the caller log gets the node number\n"
    "  --node TEXT           node number (default 1)\n"
    "  --event HH:MM         a scheduled event at that time\n"
    "  --event-margin N      minutes before the event callers must be off (default 5)\n"
    "  --no-expiry           do not honour expiry dates\n"
    "  --idle N              keyboard time-out in minutes (default 5; 0 none)\n"
    "\n"
    "Transfer log and door:\n"
    "  --lines N             transfer log lines (default 400)\n"
    "  --size BYTES          transfer log of at least BYTES bytes instead (suffixes K, M)\n"
    "  --head N              comment lines at the head of the log (default 2)\n"
    "  --seed N              seed of the generator (default 1); same seed, same files\n"
    "  --no-index            no fast file index (every name is accepted)\n"
    "  --driver LETTER       configuration line 1: I interrupt UART driver, B BIOS (default I)\n"
    "  --zippy N             lowest security level for the Zippy scan (default 20)\n"
    "  --cutoff MM-DD-YYYY   log lines before this date are ignored (default 01-01-1990)\n"
    "\n"
    "Launcher:\n"
    "  --line LINE           default of TALLYSCOPE_COM1 in run.sh (default stdio)\n"
    "  --console KIND        default of TALLYSCOPE_CONSOLE (terminal, stream or none)\n"
    "  --program PATH        the door's executable run.sh starts (default tallyscope)\n"
    "  -h, --help            show this text\n";

// Strips one K or M suffix, parses the rest and scales it: "64K" gives 65536. The whole text must
// be digits, so "12x" and a bare "K" fail, and negative numbers are refused. out may already have
// changed when this returns false, so callers pass a scratch variable.
bool to_number(std::string_view text, long long& out) {
  long long mult = 1;
  if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) {
    mult = 1024;
    text.remove_suffix(1);
  } else if (!text.empty() && (text.back() == 'M' || text.back() == 'm')) {
    mult = 1024 * 1024;
    text.remove_suffix(1);
  }
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || out < 0) return false;
  out *= mult;
  return true;
}

// Converts HH:MM to minutes after midnight: "04:30" gives 270. Both parts need two characters, so
// "4:30" is refused, and 23:59 (1439) is the latest time. out changes only on success.
bool to_minute(std::string_view text, int& out) {
  if (text.size() != 5 || text[2] != ':') return false;
  long long h = 0;
  long long m = 0;
  if (!to_number(text.substr(0, 2), h) || !to_number(text.substr(3, 2), m) || h > 23 || m > 59) {
    return false;
  }
  out = static_cast<int>(h * 60 + m);
  return true;
}

// Returns the exit code 2, so main can report and leave in one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "mkboard: %s\n(mkboard --help shows the options)\n", message.c_str());
  return 2;
}

}  // namespace

// Collects the options and writes the board only after the whole command line has been accepted,
// so a bad argument leaves the folder untouched.
int main(int argc, char** argv) {
  boardgen::SampleBoardOptions o;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    // Moves i on to the value, which the loop then skips. It prints nothing when the value is
    // missing; the shared check at the end of the loop reports that.
    auto value = [&](std::string_view& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    // Serves int, size_t and 64-bit targets alike. The limit applies to the scaled number and is
    // tested before the cast, so the result fits the target. Suffixes work for every option read
    // this way: "--time 1K" means 1024 minutes.
    auto number = [&](auto& target, long long max) {
      std::string_view v;
      long long n = 0;
      if (!value(v) || !to_number(v, n) || n > max) return false;
      // decltype(target) is a reference type here, so the reference is removed to cast to the
      // plain value type.
      target = static_cast<std::remove_reference_t<decltype(target)>>(n);
      return true;
    };
    std::string_view v;
    bool ok = true;
    if (a == "-h" || a == "--help") {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return 0;
    } else if (a == "--caller") {
      // number() lets 0 through, so the lower bound is tested separately on the value just stored.
      ok = number(o.caller, 6) && o.caller >= 1;
    } else if (a == "--local") {
      o.local_connect = true;
    } else if (a == "--connect") {
      // The text is stored even when it is too long; that does no harm, as the check at the end of
      // the loop returns before the options are used. The other text options work the same way.
      ok = value(v) && v.size() <= 5;
      o.connect_speed = std::string(v);
    } else if (a == "--port-speed") {
      ok = value(v) && v.size() <= 5;
      o.port_speed = std::string(v);
    } else if (a == "--graphics") {
      o.graphics = true;
    } else if (a == "--no-graphics") {
      o.graphics = false;
    } else if (a == "--login") {
      ok = value(v) && to_minute(v, o.login_minute);
    } else if (a == "--time") {
      ok = number(o.time_allowed, 65535);
    } else if (a == "--kbytes") {
      ok = number(o.kbytes_allowed, 65535);
    } else if (a == "--sys-tail") {
      // 16777216 bytes, so "16M" is the largest value accepted.
      ok = number(o.sys_tail_bytes, 1 << 24);
    } else if (a == "--port") {
      ok = number(o.comm_port, 8);
    } else if (a == "--networked") {
      o.networked = true;
    } else if (a == "--node") {
      ok = value(v) && !v.empty();
      o.node_number = std::string(v);
    } else if (a == "--event") {
      // The minute value serves only to validate the text; the board gets the time as typed.
      // Giving a time is also what switches the event on.
      int m = 0;
      ok = value(v) && to_minute(v, m);
      o.event_active = true;
      o.event_time = std::string(v);
    } else if (a == "--event-margin") {
      ok = number(o.event_margin, 1440);
    } else if (a == "--no-expiry") {
      o.check_expiry = false;
    } else if (a == "--idle") {
      ok = number(o.idle_timeout_minutes, 1440);
    } else if (a == "--lines") {
      ok = number(o.log_lines, 100000000);
    } else if (a == "--size") {
      // The limit is 17179869184 bytes, which "16384M" reaches exactly. A size other than 0 takes
      // precedence over --lines, whatever their order.
      ok = number(o.log_bytes, 1LL << 34);
    } else if (a == "--head") {
      ok = number(o.log_head_lines, 1000);
    } else if (a == "--seed") {
      ok = number(o.seed, 1LL << 62);
    } else if (a == "--no-index") {
      o.write_index = false;
    } else if (a == "--driver") {
      ok = value(v) && v.size() == 1;
      o.serial_driver = std::string(v);
    } else if (a == "--zippy") {
      ok = number(o.zippy_level, 255);
    } else if (a == "--cutoff") {
      ok = value(v) && v.size() == 10;
      o.cutoff_date = std::string(v);
    } else if (a == "--line") {
      ok = value(v) && !v.empty();
      o.line_com1 = std::string(v);
    } else if (a == "--console") {
      ok = value(v) && (v == "terminal" || v == "stream" || v == "none");
      o.console = std::string(v);
    } else if (a == "--program") {
      ok = value(v) && !v.empty();
      o.program = std::string(v);
    } else if (!a.empty() && a[0] == '-') {
      // Dashes are tested before the folder, so a folder whose name begins with one must be
      // written as ./-name. An empty argument passes this test and leaves the folder unset.
      return fail("unknown option " + std::string(a));
    } else if (o.folder.empty()) {
      // The folder may stand anywhere among the options; a second one is refused.
      o.folder = std::string(a);
    } else {
      return fail("more than one folder given");
    }
    // One check serves all the options. a was copied before value() moved i, so it still names the
    // option and not its value.
    if (!ok) return fail("bad or missing value for " + std::string(a));
  }
  if (o.folder.empty()) return fail("no folder given");
  boardgen::SampleBoard b = boardgen::write_sample_board(o);
  // A board that cannot be written also ends with 2, with the writer's own error text as the
  // message.
  if (!b.ok) return fail(b.error);
  std::printf("Sample board written to %s (node directory %s); start it with %s\n",
              o.folder.c_str(), b.node_dir.c_str(), b.launcher.c_str());
  return 0;
}
