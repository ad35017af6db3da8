// What every benchmark prints its result with: figures measured side by side in one run, kept
// by name, and their ratio written as scripts/bench.sh reads it (two decimals). With Google
// Benchmark at hand it also registers benchmarks by their fastest repetition and collects them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tbp::bench {

// Seconds per item of each figure of one run, by name; 0 for a figure that was not measured.
class Figures {
 public:
  void Record(const std::string& name, double seconds) { seconds_[name] = seconds; }

  double Seconds(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? 0.0 : found->second;
  }

  // Items per second; 0 for a figure that was not measured.
  double PerSecond(const std::string& name) const {
    const double seconds = Seconds(name);
    return seconds > 0 ? 1.0 / seconds : 0.0;
  }

 private:
  std::map<std::string, double> seconds_;
};

// numerator / denominator with two decimals, as every ratio line prints it.
inline std::string Ratio(double numerator, double denominator) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", numerator / denominator);
  return text;
}

// The fastest of the repetitions: on a shared machine the others mostly measure the neighbours.
inline double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

}  // namespace tbp::bench

#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>

// Registers a benchmark timed in real time over the given number of repetitions, reporting only
// the aggregates, among them "min": the fastest repetition, which RatioReporter keeps.
#define TBP_RATIO_BENCHMARK(function, repetitions, unit) \
  BENCHMARK(function)                                    \
      ->UseRealTime()                                    \
      ->Unit(unit)                                       \
      ->Repetitions(repetitions)                         \
      ->ComputeStatistics("min", tbp::bench::Fastest)    \
      ->ReportAggregatesOnly(true)

namespace tbp::bench {

// Google Benchmark's console output; the fastest repetition of each benchmark is recorded
// under the benchmark's function name (BM_...).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  Figures figures;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
        figures.Record(run.run_name.function_name,
                       run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Runs the benchmarks that the command line selects with Google Benchmark's console output, and
// gives the fastest repetition of each: the machine is shared, single runs are noisy.
inline Figures RunBenchmarks(int* argc, char** argv) {
  benchmark::Initialize(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.figures;
}

}  // namespace tbp::bench
#endif
