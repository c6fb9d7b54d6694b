#include <csignal>

#include "platform/host/line.h"

namespace host {

namespace {

// The one piece of process-wide state: a signal handler can reach nothing else.
volatile std::sig_atomic_t hangup_flag = 0;

extern "C" void on_hangup_signal(int) {
  hangup_flag = 1;
}

}  // namespace

void install_line_signals() {
  struct sigaction hang {};
  hang.sa_handler = on_hangup_signal;
  sigemptyset(&hang.sa_mask);
  // Restarted calls keep file I/O simple; poll() still returns early, so a waiting door sees the
  // signal at once.
  hang.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &hang, nullptr);
  sigaction(SIGTERM, &hang, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool hangup_signalled() {
  return hangup_flag != 0;
}

}  // namespace host
