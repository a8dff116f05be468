/*
 * Implements the subject bootstrap. The workspace's dominance rows and kept configuration are
 * copied out. RunBootstrap's workers then take replicate numbers in turn and draw each replicate's
 * subjects from one shared engine under a lock. Each worker resamples the rows, reruns dual
 * scaling through DualScalingOf and aligns the result to the study with AlignedScores. Results go
 * into preallocated slots by replicate number, so the thread count does not change them. Failures
 * of the analysis are recorded per replicate, while any other exception halts all workers and is
 * rethrown.
 */
#include "analysis/bootstrap.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "analysis/floating_point.h"
#include "toolkit/errors.h"

namespace kit::analysis {

namespace {

// Row-major index into a table of `columns` columns, row and column from 0; the size_t arithmetic
// keeps the product out of int.
std::size_t At(int row, int column, int columns) {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column);
}

}  // namespace

SubjectRows SubjectRowsOf(const AnalysisWorkspace& w) {
  SubjectRows rows;
  rows.stimulusCount = w.StimulusCount;
  rows.subjectCount = w.SubjectCount;
  rows.dominance.reserve(static_cast<std::size_t>(w.SubjectCount * w.StimulusCount));
  // The workspace's Dominance is indexed from 1, while the rows are stored from 0, subject by
  // subject.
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
  // Faults are cleared before these steps, so the checks that follow judge only this replicate's
  // arithmetic.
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

std::uint64_t UniformIndex(std::mt19937_64& engine, std::uint64_t count) {
  static_assert(std::mt19937_64::min() == 0 && std::mt19937_64::max() == std::numeric_limits<std::uint64_t>::max());
  // For example, count 3 gives 2^64 mod 3 = 1, so only x = 0 is drawn again; the remaining 2^64 -
  // 1 values split evenly over the remainders 0, 1 and 2.
  const std::uint64_t rejected = (0 - count) % count;  // 2^64 mod count
  for (;;) {
    const std::uint64_t x = engine();
    if (x >= rejected) return x % count;
  }
}

int BootstrapRun::FailedCount() const {
  return static_cast<int>(std::count_if(failures.begin(), failures.end(), [](const auto& f) { return !f.empty(); }));
}

std::vector<double> BootstrapRun::SuccessfulValues(int quantity) const {
  std::vector<double> successful;
  successful.reserve(static_cast<std::size_t>(replicates));
  for (int b = 0; b < replicates; ++b)
    if (!Failed(b)) successful.push_back(Value(quantity, b));
  return successful;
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
  // Values are quantity-major: all B replicates of quantity 0 come first, then those of quantity
  // 1, so one quantity's replicates are contiguous.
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
    // Each worker owns its scratch and its resampled table, so only the draws and the shared
    // counter need the lock.
    auto scratch = std::make_unique<DualScalingScratch>();
    std::vector<std::int32_t> drawn(subjects.dominance.size());
    std::vector<std::uint64_t> draws(static_cast<std::size_t>(N));
    const DominanceRows rows{drawn.data(), n, N, n};
    for (;;) {
      int b;
      {
        std::lock_guard lock(drawing);
        // A fault from any worker makes the others return at their next turn instead of starting
        // more replicates.
        if (next == B || fault) return;
        b = next++;
        // Progress reports the share begun: replicate 250 of 1000 reports 0.25.
        if (settings.progress != nullptr) settings.progress->Report("bootstrap", static_cast<double>(b) / B);
        for (std::uint64_t& subject : draws) subject = UniformIndex(engine, static_cast<std::uint64_t>(N));
      }
      // The rows are copied outside the lock: the other threads draw meanwhile.
      for (int s = 0; s < N; ++s)
        std::copy_n(subjects.dominance.begin() + static_cast<std::ptrdiff_t>(draws[static_cast<std::size_t>(s)]) * n,
                    n, drawn.begin() + static_cast<std::ptrdiff_t>(s) * n);
      // Each replicate writes only its own failure entry and its own values, so these writes need
      // no lock.
      std::string& failure = run.failures[static_cast<std::size_t>(b)];
      try {
        const Configuration replicate = DualScalingOf(rows, *scratch);
        // Keeping no solution is recorded as a failure, not thrown, and continue skips the values,
        // which are left unspecified for failures.
        if (replicate.solutionCount == 0) {
          failure = KeepsNoSolution;
          continue;
        }
        // With K = 3 and a replicate that keeps 2, k = 2, so η² of solution 3 and every stimulus's
        // score in dimension 3 are written as 0.
        const int k = std::min(K, replicate.solutionCount);
        const std::vector<long double> aligned = AlignedScores(replicate, study);
        auto value = [&](int q) -> double& {
          return run.values[static_cast<std::size_t>(q) * static_cast<std::size_t>(B) + static_cast<std::size_t>(b)];
        };
        for (int d = 0; d < K; ++d) value(d) = d < replicate.solutionCount ? static_cast<double>(replicate.eta2[d]) : 0;
        for (int i = 0; i < n; ++i)
          for (int d = 0; d < K; ++d)
            value(K + i * K + d) = d < k ? static_cast<double>(aligned[At(i, d, k)]) : 0;
      } catch (const toolkit::KitError& error) {
        // Only a KitError counts as this replicate's failure; anything else escapes to `work` and
        // stops the whole run.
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

  // At least one thread and at most B: with B = 0 one worker still runs and returns at once.
  const int threads = std::clamp(settings.threads, 1, std::max(B, 1));
  {
    std::vector<std::jthread> helpers;
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
    // The calling thread works too. Leaving the block joins every jthread, so fault and run are
    // complete before they are read.
    work();
  }
  if (fault) std::rethrow_exception(fault);
  return run;
}

}  // namespace kit::analysis
