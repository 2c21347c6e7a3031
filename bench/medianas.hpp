#pragma once
// A console reporter that also keeps the median of every benchmark run with
// repetitions, so a benchmark program can print its ratios at the end.
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

class ColectorMedianas : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred)
        us_[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  /// The median of the benchmark named `n` in its own unit; 0 when it did not run.
  double valor(const std::string& n) const {
    auto it = us_.find(n);
    return it == us_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> us_;
};

}  // namespace bench
