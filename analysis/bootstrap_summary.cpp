/*
 * Condenses a bootstrap run into one estimate per solution's eta2 and per stimulus score. The
 * study's own value is kept as the estimate. The standard deviation of the successful replicates
 * becomes the standard error, and their 2.5th and 97.5th percentiles become the interval. SpreadOf
 * also serves the ellipse code.
 */
#include <algorithm>
#include <cassert>
#include <cmath>

#include "analysis/bootstrap.h"

namespace kit::analysis {

namespace {

BootstrapEstimate Estimate(const BootstrapRun& run, int quantity, long double studyValue) {
  std::vector<double> values = run.SuccessfulValues(quantity);
  BootstrapEstimate estimate;
  estimate.estimate = studyValue;
  estimate.standardError = SpreadOf(values).deviation;
  std::sort(values.begin(), values.end());
  // Percentile needs sorted, non-empty input; with no successful replicates, low and high keep
  // their defaults.
  if (values.empty()) return estimate;
  estimate.low = Percentile(values, 0.025L);
  estimate.high = Percentile(values, 0.975L);
  return estimate;
}

}  // namespace

Spread SpreadOf(const std::vector<double>& values) {
  Spread spread;
  if (values.empty()) return spread;
  long double sum = 0;
  for (double v : values) sum += v;
  spread.mean = sum / static_cast<long double>(values.size());
  // A single value yields its mean, and the deviation keeps its default.
  if (values.size() < 2) return spread;
  long double squares = 0;
  for (double v : values) squares += (v - spread.mean) * (v - spread.mean);
  spread.deviation = std::sqrt(squares / static_cast<long double>(values.size() - 1));
  return spread;
}

long double Percentile(const std::vector<double>& sorted, long double p) {
  assert(!sorted.empty());
  // Interpolates linearly at rank (n - 1)p: with 5 values and p = 0.975, h = 3.9, giving sorted[3]
  // + 0.9·(sorted[4] - sorted[3]).
  const long double h = static_cast<long double>(sorted.size() - 1) * p;
  const auto low = static_cast<std::size_t>(std::floor(h));
  // With one value or p = 1 there is no next entry, so the last value is returned.
  if (low + 1 >= sorted.size()) return sorted.back();
  const long double fraction = h - static_cast<long double>(low);
  return sorted[low] + fraction * (static_cast<long double>(sorted[low + 1]) - sorted[low]);
}

BootstrapSummary Summarise(const BootstrapRun& run) {
  const Configuration& study = run.study;
  const int K = study.solutionCount;
  BootstrapSummary summary;
  for (int d = 1; d <= K; ++d)
    summary.solutions.push_back(Estimate(run, d - 1, study.eta2[static_cast<std::size_t>(d - 1)]));
  for (int i = 1; i <= study.stimulusCount; ++i)
    for (int d = 1; d <= K; ++d) summary.stimuli.push_back(Estimate(run, K + (i - 1) * K + (d - 1), study.Score(i, d)));
  return summary;
}

}  // namespace kit::analysis
