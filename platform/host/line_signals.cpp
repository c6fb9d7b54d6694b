#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include "platform/host/line.h"

namespace host {

namespace {

// The one piece of process-wide state: a signal handler can reach nothing else. The time of the
// first signal (CLOCK_MONOTONIC, ms) is stored before the flag is set.
volatile std::sig_atomic_t hangup_flag = 0;
std::atomic<std::int64_t> hangup_ms{-1};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "a signal handler stores it");

extern "C" void on_hangup_signal(int) {
  if (hangup_flag == 0) {
    const int saved = errno;
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    hangup_ms.store(static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000);
    errno = saved;
  }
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

std::int64_t hangup_signal_ms() {
  return hangup_flag != 0 ? hangup_ms.load() : -1;
}

}  // namespace host
