#include "analysis/bootstrap.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "analysis/floating_point.h"
#include "analysis/scores_csv.h"
#include "toolkit/csv.h"
#include "toolkit/errors.h"
#include "toolkit/integer_text.h"

namespace kit::analysis {

namespace {

using Reals = std::vector<long double>;

std::size_t At(int row, int column, int columns) {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column);
}

// Column j of the k x k matrix a (row by row) as a dot product with column l
// of b.
long double ColumnDot(const Reals& a, int j, const Reals& b, int l, int k) {
  long double sum = 0;
  for (int r = 0; r < k; ++r) sum += a[At(r, j, k)] * b[At(r, l, k)];
  return sum;
}

// Sample mean and standard deviation (divisor m - 1) of the values in index
// order; the deviation is 0 for fewer than two values.
struct Spread {
  long double mean = 0;
  long double deviation = 0;
};

Spread SpreadOf(const std::vector<double>& values) {
  Spread spread;
  if (values.empty()) return spread;
  long double sum = 0;
  for (double v : values) sum += v;
  spread.mean = sum / static_cast<long double>(values.size());
  if (values.size() < 2) return spread;
  long double squares = 0;
  for (double v : values) squares += (v - spread.mean) * (v - spread.mean);
  spread.deviation = std::sqrt(squares / static_cast<long double>(values.size() - 1));
  return spread;
}

// Quantity q of the successful replicates, in replicate order.
std::vector<double> SuccessfulValues(const BootstrapRun& run, int quantity) {
  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(run.replicates));
  for (int b = 0; b < run.replicates; ++b)
    if (!run.Failed(b)) values.push_back(run.Value(quantity, b));
  return values;
}

BootstrapEstimate Estimate(const BootstrapRun& run, int quantity, long double studyValue) {
  std::vector<double> values = SuccessfulValues(run, quantity);
  BootstrapEstimate estimate;
  estimate.estimate = studyValue;
  estimate.standardError = SpreadOf(values).deviation;
  std::sort(values.begin(), values.end());
  if (values.empty()) return estimate;
  estimate.low = Percentile(values, 0.025L);
  estimate.high = Percentile(values, 0.975L);
  return estimate;
}

}  // namespace

SubjectRows SubjectRowsOf(const AnalysisWorkspace& w) {
  SubjectRows rows;
  rows.stimulusCount = w.StimulusCount;
  rows.subjectCount = w.SubjectCount;
  rows.dominance.reserve(static_cast<std::size_t>(w.SubjectCount * w.StimulusCount));
  for (int s = 1; s <= w.SubjectCount; ++s)
    for (int i = 1; i <= w.StimulusCount; ++i) rows.dominance.push_back(w.Dominance(s, i));
  return rows;
}

Configuration StudyConfiguration(const AnalysisWorkspace& w) {
  Configuration study;
  study.stimulusCount = w.StimulusCount;
  study.solutionCount = w.SolutionCount;
  for (int k = 1; k <= w.SolutionCount; ++k) study.eta2.push_back(w.Eigenvalues(k));
  for (int i = 1; i <= w.StimulusCount; ++i)
    for (int k = 1; k <= w.SolutionCount; ++k) study.scores.push_back(w.StimulusScores(i, k));
  return study;
}

Configuration DualScalingOf(const DominanceRows& rows, DualScalingScratch& scratch) {
  const int n = rows.columns;
  const int N = rows.rows;
  Configuration result;
  result.stimulusCount = n;
  SolveDominance(rows, scratch.product, result.solutionCount, scratch.eigenvalues, scratch.eigenvectors);
  // ComputeScores's steps for the stimuli, with its check of the status.
  const int m = result.solutionCount;
  ClearFloatingPointFaults();
  RescaleEigenvectors(N, n, m, scratch.eigenvectors);
  StimulusScoresOf(N, n, m, scratch.eigenvectors, scratch.stimulusScores);
  CheckFloatingPointFaults();
  for (int k = 1; k <= m; ++k) result.eta2.push_back(scratch.eigenvalues(k));
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= m; ++k)
      result.scores.push_back(TimesEigenvalueRoot(scratch.stimulusScores(i, k), scratch.eigenvalues(k)));
  CheckFloatingPointFaults();
  return result;
}

std::vector<long double> ProcrustesRotation(const std::vector<long double>& crossProduct, int k) {
  assert(crossProduct.size() == At(k, 0, k));
  // One-sided Jacobi: plane rotations V applied to the columns of A = M until
  // every two columns are orthogonal; then A = M V = U Σ. Each rotation makes
  // its pair of columns orthogonal (Demmel and Veselić's choice of the
  // smaller angle); sweeps repeat until none is needed.
  Reals a = crossProduct;
  Reals v(At(k, 0, k), 0.0L);
  for (int j = 0; j < k; ++j) v[At(j, j, k)] = 1;
  constexpr long double tolerance = 8 * std::numeric_limits<long double>::epsilon();
  constexpr int maxSweeps = 100;
  // The squared column lengths are carried through the rotations of a sweep
  // (α - tγ and β + tγ, as in the two-sided method) and taken afresh at the
  // start of the next.
  Reals squares(static_cast<std::size_t>(k));
  for (int sweep = 0; sweep < maxSweeps; ++sweep) {
    for (int j = 0; j < k; ++j) squares[static_cast<std::size_t>(j)] = ColumnDot(a, j, a, j, k);
    bool rotated = false;
    for (int p = 0; p < k - 1; ++p)
      for (int q = p + 1; q < k; ++q) {
        long double& alpha = squares[static_cast<std::size_t>(p)];
        long double& beta = squares[static_cast<std::size_t>(q)];
        const long double gamma = ColumnDot(a, p, a, q, k);
        if (std::fabs(gamma) <= tolerance * std::sqrt(alpha) * std::sqrt(beta)) continue;
        rotated = true;
        const long double zeta = (beta - alpha) / (2 * gamma);
        const long double t = (zeta >= 0 ? 1 : -1) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
        const long double c = 1 / std::sqrt(1 + t * t);
        const long double s = c * t;
        for (Reals* matrix : {&a, &v})
          for (int r = 0; r < k; ++r) {
            long double& xp = (*matrix)[At(r, p, k)];
            long double& xq = (*matrix)[At(r, q, k)];
            const long double oldP = xp;
            xp = c * oldP - s * xq;
            xq = s * oldP + c * xq;
          }
        alpha -= t * gamma;
        beta += t * gamma;
      }
    if (!rotated) break;
  }

  // U: the columns of A over their lengths σ_j. A column whose σ is
  // negligible beside the largest is replaced by the unit vector that is
  // farthest from the columns kept so far, made orthogonal to them.
  Reals sigma(static_cast<std::size_t>(k));
  long double largest = 0;
  for (int j = 0; j < k; ++j) {
    sigma[static_cast<std::size_t>(j)] = std::sqrt(ColumnDot(a, j, a, j, k));
    largest = std::max(largest, sigma[static_cast<std::size_t>(j)]);
  }
  Reals u(At(k, 0, k), 0.0L);
  std::vector<bool> kept(static_cast<std::size_t>(k), false);
  for (int j = 0; j < k; ++j) {
    const long double length = sigma[static_cast<std::size_t>(j)];
    if (length <= k * tolerance * largest || length == 0) continue;
    for (int r = 0; r < k; ++r) u[At(r, j, k)] = a[At(r, j, k)] / length;
    kept[static_cast<std::size_t>(j)] = true;
  }
  for (int j = 0; j < k; ++j) {
    if (kept[static_cast<std::size_t>(j)]) continue;
    Reals best;
    long double bestLength = -1;
    for (int e = 0; e < k; ++e) {
      Reals candidate(static_cast<std::size_t>(k), 0.0L);
      candidate[static_cast<std::size_t>(e)] = 1;
      for (int pass = 0; pass < 2; ++pass)  // twice, for orthogonality to the last bits
        for (int l = 0; l < k; ++l) {
          if (!kept[static_cast<std::size_t>(l)]) continue;
          long double dot = 0;
          for (int r = 0; r < k; ++r) dot += u[At(r, l, k)] * candidate[static_cast<std::size_t>(r)];
          for (int r = 0; r < k; ++r) candidate[static_cast<std::size_t>(r)] -= dot * u[At(r, l, k)];
        }
      long double length = 0;
      for (long double x : candidate) length += x * x;
      length = std::sqrt(length);
      if (length > bestLength) {
        bestLength = length;
        best = candidate;
      }
    }
    for (int r = 0; r < k; ++r) u[At(r, j, k)] = best[static_cast<std::size_t>(r)] / bestLength;
    kept[static_cast<std::size_t>(j)] = true;
  }

  // R = U Vᵀ.
  Reals rotation(At(k, 0, k), 0.0L);
  for (int r = 0; r < k; ++r)
    for (int c = 0; c < k; ++c) {
      long double sum = 0;
      for (int j = 0; j < k; ++j) sum += u[At(r, j, k)] * v[At(c, j, k)];
      rotation[At(r, c, k)] = sum;
    }
  return rotation;
}

std::vector<long double> AlignedScores(const Configuration& replicate, const Configuration& study) {
  assert(replicate.stimulusCount == study.stimulusCount);
  const int n = study.stimulusCount;
  const int k = std::min(study.solutionCount, replicate.solutionCount);
  Reals cross(At(k, 0, k), 0.0L);
  for (int a = 0; a < k; ++a)
    for (int b = 0; b < k; ++b) {
      long double sum = 0;
      for (int i = 1; i <= n; ++i) sum += replicate.Score(i, a + 1) * study.Score(i, b + 1);
      cross[At(a, b, k)] = sum;
    }
  const Reals rotation = ProcrustesRotation(cross, k);
  Reals aligned(At(n, 0, k), 0.0L);
  for (int i = 1; i <= n; ++i)
    for (int d = 0; d < k; ++d) {
      long double sum = 0;
      for (int a = 0; a < k; ++a) sum += replicate.Score(i, a + 1) * rotation[At(a, d, k)];
      aligned[At(i - 1, d, k)] = sum;
    }
  return aligned;
}

std::uint64_t UniformIndex(std::mt19937_64& engine, std::uint64_t count) {
  static_assert(std::mt19937_64::min() == 0 && std::mt19937_64::max() == std::numeric_limits<std::uint64_t>::max());
  const std::uint64_t rejected = (0 - count) % count;  // 2^64 mod count
  for (;;) {
    const std::uint64_t x = engine();
    if (x >= rejected) return x % count;
  }
}

int BootstrapRun::FailedCount() const {
  return static_cast<int>(std::count_if(failures.begin(), failures.end(), [](const auto& f) { return !f.empty(); }));
}

BootstrapRun RunBootstrap(const SubjectRows& subjects, const Configuration& study, const BootstrapSettings& settings) {
  const int B = settings.replicates;
  const int N = subjects.subjectCount;
  const int n = subjects.stimulusCount;
  const int K = study.solutionCount;
  assert(B >= 0 && N >= 1 && n == study.stimulusCount);
  BootstrapRun run;
  run.study = study;
  run.replicates = B;
  run.failures.assign(static_cast<std::size_t>(B), std::string());
  run.values.assign(static_cast<std::size_t>(run.QuantityCount()) * static_cast<std::size_t>(B), 0.0);

  // The draws of replicate b are the b-th block of N draws from the one
  // engine: a worker takes the next replicate number and draws its subjects
  // under one lock, so the blocks go out in replicate order to whichever
  // thread asks.
  std::mt19937_64 engine(settings.seed);
  std::mutex drawing;
  int next = 0;
  std::exception_ptr fault;  // anything but a failure of the analysis stops every worker

  auto replicates = [&] {
    auto scratch = std::make_unique<DualScalingScratch>();
    std::vector<std::int32_t> drawn(subjects.dominance.size());
    std::vector<std::uint64_t> draws(static_cast<std::size_t>(N));
    const DominanceRows rows{drawn.data(), n, N, n};
    for (;;) {
      int b;
      {
        std::lock_guard lock(drawing);
        if (next == B || fault) return;
        b = next++;
        if (settings.progress != nullptr) settings.progress->Report("bootstrap", static_cast<double>(b) / B);
        for (std::uint64_t& subject : draws) subject = UniformIndex(engine, static_cast<std::uint64_t>(N));
      }
      // The rows are copied outside the lock: the other threads draw meanwhile.
      for (int s = 0; s < N; ++s)
        std::copy_n(subjects.dominance.begin() + static_cast<std::ptrdiff_t>(draws[static_cast<std::size_t>(s)]) * n,
                    n, drawn.begin() + static_cast<std::ptrdiff_t>(s) * n);
      std::string& failure = run.failures[static_cast<std::size_t>(b)];
      try {
        const Configuration replicate = DualScalingOf(rows, *scratch);
        if (replicate.solutionCount == 0) {
          failure = KeepsNoSolution;
          continue;
        }
        const int k = std::min(K, replicate.solutionCount);
        const Reals aligned = AlignedScores(replicate, study);
        auto value = [&](int q) -> double& {
          return run.values[static_cast<std::size_t>(q) * static_cast<std::size_t>(B) + static_cast<std::size_t>(b)];
        };
        for (int d = 0; d < K; ++d) value(d) = d < replicate.solutionCount ? static_cast<double>(replicate.eta2[d]) : 0;
        for (int i = 0; i < n; ++i)
          for (int d = 0; d < K; ++d)
            value(K + i * K + d) = d < k ? static_cast<double>(aligned[At(i, d, k)]) : 0;
      } catch (const toolkit::KitError& error) {
        failure = error.Text();
      }
    }
  };
  auto work = [&] {
    try {
      replicates();
    } catch (...) {
      std::lock_guard lock(drawing);
      if (!fault) fault = std::current_exception();
    }
  };

  const int threads = std::clamp(settings.threads, 1, std::max(B, 1));
  {
    std::vector<std::jthread> helpers;
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
  }
  if (fault) std::rethrow_exception(fault);
  return run;
}

long double Percentile(const std::vector<double>& sorted, long double p) {
  assert(!sorted.empty());
  const long double h = static_cast<long double>(sorted.size() - 1) * p;
  const auto low = static_cast<std::size_t>(std::floor(h));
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

std::vector<ConfidenceEllipse> ConfidenceEllipses(const BootstrapRun& run, int dimX, int dimY) {
  const Configuration& study = run.study;
  const int K = study.solutionCount;
  std::vector<ConfidenceEllipse> ellipses;
  if (dimX < 1 || dimX > K || dimY < 1 || dimY > K || dimX == dimY) return ellipses;
  for (int i = 1; i <= study.stimulusCount; ++i) {
    const std::vector<double> xs = SuccessfulValues(run, K + (i - 1) * K + (dimX - 1));
    const std::vector<double> ys = SuccessfulValues(run, K + (i - 1) * K + (dimY - 1));
    ConfidenceEllipse e;
    e.centreX = study.Score(i, dimX);
    e.centreY = study.Score(i, dimY);
    if (xs.size() >= 2) {
      const long double meanX = SpreadOf(xs).mean;
      const long double meanY = SpreadOf(ys).mean;
      long double xx = 0, xy = 0, yy = 0;
      for (std::size_t b = 0; b < xs.size(); ++b) {
        xx += (xs[b] - meanX) * (xs[b] - meanX);
        xy += (xs[b] - meanX) * (ys[b] - meanY);
        yy += (ys[b] - meanY) * (ys[b] - meanY);
      }
      const auto divisor = static_cast<long double>(xs.size() - 1);
      e.varianceX = xx / divisor;
      e.covariance = xy / divisor;
      e.varianceY = yy / divisor;
    }
    // The eigenvalues of [[a b] [b c]] are t ± r with t = (a + c) / 2 and
    // r = √(((a - c) / 2)² + b²); the major axis is at ½ atan2(2b, a - c).
    const long double centre = (e.varianceX + e.varianceY) / 2;
    const long double radius = std::hypot((e.varianceX - e.varianceY) / 2, e.covariance);
    e.semiMajor = std::sqrt(ChiSquare2Df95 * (centre + radius));
    e.semiMinor = std::sqrt(ChiSquare2Df95 * std::max(centre - radius, 0.0L));
    e.angle = std::atan2(2 * e.covariance, e.varianceX - e.varianceY) / 2;
    ellipses.push_back(e);
  }
  return ellipses;
}

std::string BootstrapCsv(const BootstrapSummary& summary, const std::vector<std::string>& stimulusLabels) {
  std::string out = "kind,number,label,dim,estimate,se,ci_low,ci_high\n";
  auto row = [&](const char* kind, int number, const std::string& label, int dim, const BootstrapEstimate& e) {
    out += kind;
    out += ',';
    toolkit::AppendInteger(out, number);
    out += ',';
    toolkit::AppendCsvField(out, label);
    out += ',';
    toolkit::AppendInteger(out, dim);
    for (long double value : {e.estimate, e.standardError, e.low, e.high}) {
      out += ',';
      AppendCsvNumber(out, static_cast<double>(value));
    }
    out += '\n';
  };
  const int K = static_cast<int>(summary.solutions.size());
  for (int d = 1; d <= K; ++d) row("solution", d, "", d, summary.solutions[static_cast<std::size_t>(d - 1)]);
  for (std::size_t i = 0; i < stimulusLabels.size(); ++i)
    for (int d = 1; d <= K; ++d)
      row("stimulus", static_cast<int>(i + 1), stimulusLabels[i], d,
          summary.stimuli[i * static_cast<std::size_t>(K) + static_cast<std::size_t>(d - 1)]);
  return out;
}

}  // namespace kit::analysis
