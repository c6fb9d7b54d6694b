// The text-file driver against the plainest line count there is: read() and memchr over the same
// transfer log, in the same run. Prints each speed in MB/s and the driver's share of the
// baseline's speed.
//
// The log is bench/data/TRANSFER.LOG (made by the bench_data target with tools/loggen).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "bench/host_session.h"
#include "platform/host/files.h"
#include "platform/pc/machine.h"
#include "session/file_access.h"
#include "session/session.h"
#include "support/fields.h"
#include "session/text_file.h"

namespace {

constexpr const char* kLogDos = "L:\\TRANSFER.LOG";
constexpr std::size_t kBaselineBuffer = session::TextFile::kLogBuffer;  // same reads as the driver

std::string log_path() {
  std::string path = TALLYSCOPE_BENCH_DATA;
  path += "/TRANSFER.LOG";
  return path;
}

std::int64_t log_size() {
  struct stat st {};
  if (::stat(log_path().c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

// A session on the real host with the benchmark data directory as drive L:.
struct DataSession : bench::HostSession {
  DataSession() : HostSession(TALLYSCOPE_BENCH_DATA) {}
};

bool check_log(benchmark::State& state) {
  if (log_size() <= 0) {
    state.SkipWithError(("no benchmark log at " + log_path() + " (build bench_data)").c_str());
    return false;
  }
  return true;
}

void BM_ReadMemchrLineCount(benchmark::State& state) {
  if (!check_log(state)) return;
  std::unique_ptr<char[]> buffer(new char[kBaselineBuffer]);
  std::int64_t lines = 0;
  for (auto _ : state) {
    int fd = ::open(log_path().c_str(), O_RDONLY);
    if (fd < 0) {
      state.SkipWithError("cannot open the log");
      return;
    }
    lines = 0;
    for (;;) {
      ssize_t n = ::read(fd, buffer.get(), kBaselineBuffer);
      if (n <= 0) break;
      const char* p = buffer.get();
      const char* end = p + n;
      while ((p = static_cast<const char*>(
                  std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
        ++lines;
        ++p;
      }
    }
    ::close(fd);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(state.iterations() * log_size());
}

// What the loop does with each line: nothing more, or the date and file name fields by
// get_field, as the door's file scan takes them.
enum class LineWork { none, get_field };

// The scan's loop: end-of-file test, one line into 80 characters, and the line's work.
template <LineWork kWork>
void BM_Driver(benchmark::State& state) {
  if (!check_log(state)) return;
  DataSession host;
  session::Session& s = *host.s;
  std::int64_t lines = 0;
  std::size_t checksum = 0;
  for (auto _ : state) {
    session::TextFile f;
    session::assign_text_file(s, f, kLogDos);
    session::set_text_buffer(f, session::TextFile::kLogBuffer);
    if (session::open_text_read(s, f) != 0) {
      state.SkipWithError("the driver cannot open the log");
      return;
    }
    lines = 0;
    support::PStr<80> line;
    while (!session::text_eof(s, f)) {
      session::fast_read_line(s, f, 81, line);
      ++lines;
      if constexpr (kWork == LineWork::get_field) {
        support::Str255 date = support::get_field(3, line.view(), ",");
        support::Str255 file = support::get_field(5, line.view(), ",");
        checksum += date.size() + file.size();
      } else {
        checksum += line.size();
      }
    }
    session::text_close(s, f);
    benchmark::DoNotOptimize(checksum);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(state.iterations() * log_size());
}

void BM_FastReadLine(benchmark::State& state) {
  BM_Driver<LineWork::none>(state);
}
void BM_FastReadLineGetField(benchmark::State& state) {
  BM_Driver<LineWork::get_field>(state);
}

BENCHMARK(BM_ReadMemchrLineCount)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FastReadLine)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FastReadLineGetField)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's speed so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) speed_[run.benchmark_name()] = it->second.value;
    }
  }

  void print_ratios() const {
    double base = 0;
    for (const auto& [name, bps] : speed_)
      if (name.rfind("BM_ReadMemchrLineCount", 0) == 0) base = bps;
    if (base <= 0) return;
    std::printf("\n%-44s %10s %8s\n", "text-file driver vs read()+memchr", "MB/s", "ratio");
    for (const auto& [name, bps] : speed_) {
      std::printf("%-44s %10.1f %8.2f\n", name.c_str(), bps / 1e6, bps / base);
    }
  }

 private:
  std::map<std::string, double> speed_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("transfer log: %s, %lld bytes\n", log_path().c_str(),
              static_cast<long long>(log_size()));
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
