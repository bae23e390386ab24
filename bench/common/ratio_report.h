// The ratios a benchmark suite prints after its runs: each is a figure of a
// case over the same figure of its baseline, both measured side by side in the
// same run of the suite, with the goal the project set for it. With
// --benchmark_repetitions the medians are compared, else the one run of each.
// One line each, after the runs:
//
//   ratio <what> = <value> [goal <= 2 met | goal >= 0.5 NOT MET]
//   ratio <what> = missing                       (a run did not run or failed)
//
// Each ratio is defined once, in its suite's main; scripts/bench_table.py
// collects these lines from every suite's output into one table.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavo::bench {

// What a figure reads of a run: its wall or CPU time per iteration (in
// seconds, whatever the run's unit), or one of its counters by name.
inline constexpr const char* kRealTime = "real_time";
inline constexpr const char* kCpuTime = "cpu_time";

struct Figure {
  // The run's name as Google Benchmark reports it ("BM_X/1/real_time").
  std::string run;
  // kRealTime, kCpuTime or a counter's name.
  std::string quantity = kCpuTime;
};

// What the ratio must stay at or below (`atMost`), or at or above.
struct Goal {
  bool atMost = true;
  double limit = 0.0;
};
inline constexpr Goal AtMost(double limit) { return {true, limit}; }
inline constexpr Goal AtLeast(double limit) { return {false, limit}; }

struct Ratio {
  // What is compared; never holds " = ", which ends it in the line.
  std::string what;
  Figure top;
  // Nothing: `top` alone, for a counter that is a ratio already (two parts
  // timed in turn inside one run), or a time shown as a figure.
  std::optional<Figure> bottom;
  // Nothing for a ratio shown only.
  std::optional<Goal> goal;
  // The value's scale: 1e6 shows a time figure (`top` alone) in µs.
  double scale = 1.0;
};

// The console report, keeping each run's figures for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // The figure's value, the median's where there is one; nothing when the
  // run did not run or has no such counter.
  std::optional<double> Value(const Figure& figure) const;
  // The ratio's value; nothing when a figure is missing or the bottom is 0.
  std::optional<double> Value(const Ratio& ratio) const;
  // Prints the ratios' lines (a blank line first).
  void Print(const std::vector<Ratio>& ratios) const;

 private:
  // Figures by run name, then quantity: the one run's, or the median's.
  using Figures = std::map<std::string, std::map<std::string, double>>;
  Figures runs_;
  Figures medians_;
};

// A suite's main: Google Benchmark's flags, every benchmark through a
// RatioReporter, then the ratios. Returns the process's exit code.
int RunAndReport(int argc, char** argv, const std::vector<Ratio>& ratios);

}  // namespace tavo::bench
