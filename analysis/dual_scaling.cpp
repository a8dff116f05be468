#include "analysis/dual_scaling.h"

#include <cassert>
#include <cmath>

#include "analysis/floating_point.h"
#include "eigen/symmetric_eigen.h"
#include "toolkit/errors.h"

namespace kit::analysis {

void RecodeAndDesign(AnalysisWorkspace& w) {
  const int n = w.StimulusCount;
  const int N = w.SubjectCount;
  const int p = w.PairCount;
  // A tie is neither a win nor a loss for either stimulus of its pair: 0
  // adds nothing to either's dominance, and a subject's row of E still sums to
  // 0. The margins of the scaling (SolveDominance) count judgements, n(n-1)
  // per subject whatever they were, so they stay as they are.
  const bool ties = w.Responses.HoldsTies();
  for (int s = 1; s <= N; ++s)
    for (int k = 1; k <= p; ++k) {
      const std::int32_t code = w.Responses(s, k);
      w.Responses.Set(s, k, code == 1 ? 1 : ties && code == ResponseRows::Tie ? 0 : -1);
    }

  int k = 0;
  for (int i = 1; i <= n - 1; ++i)
    for (int j = i + 1; j <= n; ++j) w.Pairs(++k) = StimulusPair{i, j};

  for (int i = 1; i <= n; ++i)
    for (k = 1; k <= p; ++k)
      w.Design(k, i) = i == w.Pairs(k).First ? 1 : i == w.Pairs(k).Second ? -1 : 0;
}

void ComputeDominance(AnalysisWorkspace& w) {
  // Responses x Design, using that row k of Design is +1 at Pairs(k).First and
  // -1 at Pairs(k).Second only: integer sums, so the order does not matter.
  for (int s = 1; s <= w.SubjectCount; ++s) {
    for (int i = 1; i <= w.StimulusCount; ++i) w.Dominance(s, i) = 0;
    for (int k = 1; k <= w.PairCount; ++k) {
      w.Dominance(s, w.Pairs(k).First) += w.Responses(s, k);
      w.Dominance(s, w.Pairs(k).Second) -= w.Responses(s, k);
    }
  }
}

DominanceRows DominanceOf(const AnalysisWorkspace& w) {
  return {w.Dominance.Data(), w.Dominance.Columns(), w.SubjectCount, w.StimulusCount};
}

ScaledEntries::ScaledEntries(int N, int n) : limit_(n - 1) {
  // See SolveDominance for the divisor.
  const long double nl = n;
  const long double divisor = std::sqrt(nl * (nl - 1) * static_cast<long double>(N) * (nl - 1));
  if (N == 0) return;
  for (int entry = -limit_; entry <= limit_; ++entry)
    quotients_[static_cast<std::size_t>(entry + limit_)] = static_cast<long double>(entry) / divisor;
}

void SolveDominance(const DominanceRows& e, eigen::RealMatrix& product, int& solutionCount,
                    eigen::RealVector& eigenvalues, eigen::RealMatrix& eigenvectors) {
  const int n = e.columns;
  const int N = e.rows;
  ClearFloatingPointFaults();

  // Dual scaling reads E as a table whose margins are constant: a subject's
  // row holds n(n-1) entries (n(n-1)/2 judgements, each entered for both of
  // its stimuli), f_r = n(n-1), and a stimulus's column N(n-1) (it stands in
  // n-1 pairs for each subject), f_c = N(n-1). Scaling E by the root of the
  // product of the margins, E / √(f_r f_c), gives the product matrix
  // Eᵀ E / (f_r f_c) = Eᵀ E / (N n (n-1)²), whose eigenvalues are the squared
  // correlation ratios η² of the solutions. The rows of E sum to 0, so
  // (1, ..., 1) is a null vector: its zero eigenvalue is dropped by the
  // solver's threshold, and m <= n - 1. The product under the root is formed
  // from left to right in that order, n (n-1) N (n-1). With n = 1 it is 0,
  // and the quotient 0 / 0 is the fault that stops the run.
  const ScaledEntries scaled(N, n);
  CheckFloatingPointFaults();

  // Each sum over the subjects in turn, s = 1..N, one row of S at a time (a
  // pass per sum would stride through all of S n(n+1)/2 times); every sum
  // still takes its terms in the order of s.
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) product(i, j) = 0;
  for (int s = 1; s <= N; ++s)
    for (int i = 1; i <= n; ++i) {
      const long double si = scaled(e(s, i));
      for (int j = i; j <= n; ++j) product(i, j) = si * scaled(e(s, j)) + product(i, j);
    }
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) product(j, i) = product(i, j);
  CheckFloatingPointFaults();

  try {
    eigen::SymmetricEigenSolve(product, n, n, solutionCount, eigenvalues, eigenvectors);
  } catch (const eigen::EigenSolverFailure& failure) {
    throw toolkit::KitError(failure.what());
  }
  CheckFloatingPointFaults();
}

void ComputeSolutions(AnalysisWorkspace& w) {
  SolveDominance(DominanceOf(w), w.ProductMatrix, w.SolutionCount, w.Eigenvalues, w.Eigenvectors);
}

// With x_k the unit eigenvector of λ_k, ρ_k = √λ_k, the margins f_r = n(n-1)
// and f_c = N(n-1) of SolveDominance and the total f_t = N n (n-1): the normed
// stimulus weights of dual scaling are y = √(f_t / f_c) x_k = √n x_k
// (Σ_i f_c y_i² = f_t), and the normed subject weights their reciprocal
// averages E y / (f_r ρ_k). The factors below build both from the scaled
// matrix S = E / √(f_r f_c), one at a time. They stay apart rather than being
// reduced to the closed forms: their order of operations fixes the last bits
// that the report prints.

void RescaleEigenvectors(int N, int n, int m, eigen::RealMatrix& eigenvectors) {
  // √f_t, with N n an integer product: column k becomes √f_t x_k.
  const long double f = std::sqrt(static_cast<long double>(N * n) * static_cast<long double>(n - 1));
  for (int k = 1; k <= m; ++k)
    for (int i = 1; i <= n; ++i) eigenvectors(i, k) = f * eigenvectors(i, k);
}

void StimulusScoresOf(int N, int n, int m, const eigen::RealMatrix& eigenvectors, eigen::RealMatrix& stimulusScores) {
  // √f_c: √f_t x_k / √f_c = √n x_k = y; Σ_i of the squares of stimulus scores
  // k is n. The report's score blocks multiply both kinds of score by ρ_k,
  // which leaves (Σ_i E[s][i] x_k[i]) / ((n-1) √n) and √λ_k √n x_k[i].
  const long double nl = n;
  const long double subjectRoot = std::sqrt(static_cast<long double>(N) * (nl - 1));
  for (int k = 1; k <= m; ++k)
    for (int i = 1; i <= n; ++i) stimulusScores(i, k) = eigenvectors(i, k) / subjectRoot;
}

void ComputeScores(AnalysisWorkspace& w) {
  const int n = w.StimulusCount;
  const int N = w.SubjectCount;
  const int m = w.SolutionCount;
  ClearFloatingPointFaults();

  RescaleEigenvectors(N, n, m, w.Eigenvectors);

  // √f_r: S √f_t x_k / √f_r = E √f_t x_k / (f_r √f_c) = E y / f_r; then / ρ_k.
  // Σ_s of the squares of subject scores k is N, up to rounding.
  const long double nl = n;
  const long double pairRoot = std::sqrt(nl * (nl - 1));
  const ScaledEntries scaled(m > 0 ? N : 0, n);
  for (int k = 1; k <= m; ++k) {
    const long double eigenvalueRoot = std::sqrt(w.Eigenvalues(k));
    for (int s = 1; s <= N; ++s) {
      long double sum = 0;
      for (int i = 1; i <= n; ++i) sum = (scaled(w.Dominance(s, i)) * w.Eigenvectors(i, k)) / pairRoot + sum;
      w.SubjectScores(s, k) = sum / eigenvalueRoot;
    }
  }

  StimulusScoresOf(N, n, m, w.Eigenvectors, w.StimulusScores);
  CheckFloatingPointFaults();
}

}  // namespace kit::analysis
