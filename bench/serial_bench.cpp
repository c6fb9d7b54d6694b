// The serial driver sending a scan's progress: 255-byte texts through comm_send to a caller's
// line that takes every byte, as the door's socket line does (it keeps 256 bytes per hand-over).
// Prints the bytes per second each back end moves; a scan of a 1 GB log sends about 50 MB.

#include <benchmark/benchmark.h>

#include <string>

#include "comm/serial.h"
#include "platform/pc/machine.h"
#include "testing/session_rig.h"

namespace {

constexpr std::size_t kText = 255;
constexpr std::size_t kFdLineBatch = 256;

void send_progress(benchmark::State& state, rig::Backend backend) {
  rig::SessionRig t({.remote = true, .backend = backend, .start = rig::Start::line});
  t.line.batch = kFdLineBatch;
  t.line.arrives_when_pumped = true;
  t.machine->serial.wire(0, t.line, pc::Serial::usual_base(0), pc::Serial::usual_irq(0));
  comm::comm_open(*t);
  const std::string text(kText, '.');
  std::size_t sent = 0;
  for (auto _ : state) {
    comm::comm_send(*t, text);
    sent += text.size();
    if (t.line.sent().size() > (1u << 20)) t.line.take_sent();
  }
  comm::comm_drain(*t);
  state.SetBytesProcessed(static_cast<std::int64_t>(sent));
}

void BM_SendProgressInterrupt(benchmark::State& state) {
  send_progress(state, rig::Backend::interrupt);
}
void BM_SendProgressBios(benchmark::State& state) {
  send_progress(state, rig::Backend::bios);
}

BENCHMARK(BM_SendProgressInterrupt)->MinTime(1.0);
BENCHMARK(BM_SendProgressBios)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
