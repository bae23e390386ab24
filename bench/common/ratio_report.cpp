#include "common/ratio_report.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

namespace tavo::bench {

namespace {

// A ratio's line, without its newline.
std::string RatioLine(const Ratio& ratio, std::optional<double> value) {
  char line[512];
  if (!value) {
    std::snprintf(line, sizeof line, "ratio %-70s = missing", ratio.what.c_str());
    return line;
  }
  const double shown = *value * ratio.scale;
  int length = std::snprintf(line, sizeof line, "ratio %-70s = %9.*f", ratio.what.c_str(),
                             std::abs(shown) < 100.0 ? 3 : 0, shown);
  if (ratio.goal && length > 0 && static_cast<std::size_t>(length) < sizeof line) {
    const Goal& goal = *ratio.goal;
    const bool met = goal.atMost ? shown <= goal.limit : shown >= goal.limit;
    std::snprintf(line + length, sizeof line - static_cast<std::size_t>(length), "  goal %s %g %s",
                  goal.atMost ? "<=" : ">=", goal.limit, met ? "met" : "NOT MET");
  }
  return line;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    std::map<std::string, double>& figures = (median ? medians_ : runs_)[run.run_name.str()];
    const double seconds = 1.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    figures[kRealTime] = run.GetAdjustedRealTime() * seconds;
    figures[kCpuTime] = run.GetAdjustedCPUTime() * seconds;
    for (const auto& [name, counter] : run.counters) figures[name] = counter.value;
  }
}

std::optional<double> RatioReporter::Value(const Figure& figure) const {
  for (const Figures* figures : {&medians_, &runs_}) {
    const auto run = figures->find(figure.run);
    if (run == figures->end()) continue;
    const auto value = run->second.find(figure.quantity);
    if (value == run->second.end()) return std::nullopt;
    return value->second;
  }
  return std::nullopt;
}

std::optional<double> RatioReporter::Value(const Ratio& ratio) const {
  const std::optional<double> top = Value(ratio.top);
  if (!top || !ratio.bottom) return top;
  const std::optional<double> bottom = Value(*ratio.bottom);
  if (!bottom || *bottom == 0.0) return std::nullopt;
  return *top / *bottom;
}

void RatioReporter::Print(const std::vector<Ratio>& ratios) const {
  std::printf("\n");
  for (const Ratio& ratio : ratios) std::printf("%s\n", RatioLine(ratio, Value(ratio)).c_str());
}

int RunAndReport(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Print(ratios);
  benchmark::Shutdown();
  return 0;
}

}  // namespace tavo::bench
