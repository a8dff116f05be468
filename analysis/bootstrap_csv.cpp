/*
 * Renders a bootstrap summary as CSV text with one row per solution dimension and then one row per
 * stimulus and dimension, each with its estimate, standard error and interval bounds.
 */
#include "analysis/bootstrap.h"
#include "analysis/scores_csv.h"
#include "toolkit/integer_text.h"

namespace kit::analysis {

std::string BootstrapCsv(const BootstrapSummary& summary, const std::vector<std::string>& stimulusLabels) {
  std::string out = "kind,number,label,dim,estimate,se,ci_low,ci_high\n";
  // The dim column comes after the fields BeginCsvRow writes, and the four extended-precision
  // values are narrowed to double for formatting.
  auto row = [&](const char* kind, int number, const std::string& label, int dim, const BootstrapEstimate& e) {
    BeginCsvRow(out, kind, number, label);
    toolkit::AppendInteger(out, dim);
    for (long double value : {e.estimate, e.standardError, e.low, e.high}) {
      out += ',';
      AppendCsvNumber(out, static_cast<double>(value));
    }
    out += '\n';
  };
  const int K = static_cast<int>(summary.solutions.size());
  for (int d = 1; d <= K; ++d) row("solution", d, "", d, summary.solutions[static_cast<std::size_t>(d - 1)]);
  // Stimulus estimates are stored K per stimulus, so with K = 4 stimulus 2 dimension 3 is at 1·4 +
  // 2 = 6; the label count sets how many stimuli are written.
  for (std::size_t i = 0; i < stimulusLabels.size(); ++i)
    for (int d = 1; d <= K; ++d)
      row("stimulus", static_cast<int>(i + 1), stimulusLabels[i], d,
          summary.stimuli[i * static_cast<std::size_t>(K) + static_cast<std::size_t>(d - 1)]);
  return out;
}

}  // namespace kit::analysis
