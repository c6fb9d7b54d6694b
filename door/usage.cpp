/*
 * Supplies the two texts behind the command line's help and version output. The help is one fixed
 * literal built into the program, while the version line is put together on each call from a fixed
 * part and the build name handed in. Neither function prints or keeps state, so they can be called
 * in any order.
 */
#include "door/usage.h"

namespace door {

// The view points at a string literal, which lives as long as the program, so a caller may keep it
// without copying.
std::string_view usage_text() {
  // Blanks and line breaks in the literal are part of the text. It starts right after the opening
  // parenthesis, so no blank line comes first, and it ends with a line break of its own.
  return R"(Usage: tallyscope CONFIG_FILE SYSTEM_DIR [MODE|LOCAL]
       tallyscope --check CONFIG_FILE SYSTEM_DIR
       tallyscope --help | --version

Tallyscope is a PCBoard door: it shows who uploaded a file and how often it was downloaded,
the caller's own transfer statistics and a search of the transfer log, and hands the node
back with PCBOARD.SYS and the caller's USERS record written as the board expects.

Arguments:
  CONFIG_FILE   the door's configuration file (line 1: serial driver, I or H for the
                interrupt driver; lines 3 to 8: default extension, file prompt, Zippy
                security level, cut-off date, head lines to skip, fast file index)
  SYSTEM_DIR    the node's PCBoard directory, holding PCBOARD.SYS and PCBOARD.DAT
  MODE|LOCAL    LOCAL: the sysop is the caller at the local console, with no line opened;
                otherwise the third argument as the board passes it

--check reads everything the door would (drives, the configuration, PCBOARD.SYS, PCBOARD.DAT
and the files it names, the serial port's line) and prints a line for each: ok, warning or
error, with the DOS path, the host path and what to do. It changes no file.

Paths may be DOS paths (C:\PCB\PCBOARD.DAT); their drives are mapped by the environment.

Environment:
  TALLYSCOPE_DRIVE_C     host folder that is DOS drive C: (any letter A to Z)
  TALLYSCOPE_COM1..8     what the serial port is wired to: stdio, fd:N, fd:IN:OUT,
                         tcp:HOST:PORT, listen:HOST:PORT, unix:PATH, inherited (the
                         connected TCP socket the door was started with; inherited:PORT
                         by its local port) or a device such as /dev/ttyS0 (/dev/tty: the
                         controlling terminal); add ,telnet to run the telnet protocol,
                         ,utf8 for a caller whose terminal draws UTF-8 (CP437 otherwise),
                         ,auto to find that out
  TALLYSCOPE_LPT1..3     host file or device the printer port prints to
  TALLYSCOPE_CONSOLE     terminal, stream or none: the sysop's local screen and keyboard
  PCBDOOR, PRODEBUG, CAPFILE, RETRY_COUNT, COMBASE, COMIRQ, NO16550, PCB, OVCRT
                         as the board sets them

Exit codes:
  0    the session ended normally (the caller left, lost carrier, time limit)
  99   a failure the session could not survive; the reason is in $DOOR.ERR, the caller
       log and on standard error
  --check: 0 when a caller could be served, 1 when an error stands in the way

More: README.md and docs/ARCHITECTURE.md in the source tree.
)";
}

std::string version_text(std::string_view build) {
  std::string text = "tallyscope 1.7";
  // An empty build drops the parentheses as well, leaving "tallyscope 1.7". No line break is
  // added, unlike the help text.
  if (!build.empty()) {
    text += " (build ";
    text += build;
    text += ")";
  }
  return text;
}

}  // namespace door
