#include "dual_scaling.h"

#include <cmath>

#include "errors.h"
#include "floating_point.h"
#include "symmetric_eigen.h"

void RecodeAndDesign(AnalysisWorkspace& w) {
  const int n = w.StimulusCount;
  const int N = w.SubjectCount;
  const int p = w.PairCount;
  for (int s = 1; s <= N; ++s)
    for (int k = 1; k <= p; ++k) w.Responses(s, k) = w.Responses(s, k) == 1 ? 1 : -1;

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

void ComputeSolutions(AnalysisWorkspace& w) {
  const int n = w.StimulusCount;
  const int N = w.SubjectCount;
  ClearFloatingPointFaults();

  const long double nl = n;
  const long double divisor = std::sqrt(nl * (nl - 1) * static_cast<long double>(N) * (nl - 1));
  for (int s = 1; s <= N; ++s)
    for (int i = 1; i <= n; ++i)
      w.ScaledDominance(s, i) = static_cast<long double>(w.Dominance(s, i)) / divisor;
  CheckFloatingPointFaults();

  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) {
      long double sum = 0;
      for (int s = 1; s <= N; ++s) sum = w.ScaledDominance(s, i) * w.ScaledDominance(s, j) + sum;
      w.ProductMatrix(i, j) = sum;
      w.ProductMatrix(j, i) = sum;
    }
  CheckFloatingPointFaults();

  try {
    SymmetricEigenSolve(w.ProductMatrix, n, n, w.SolutionCount, w.Eigenvalues, w.Eigenvectors);
  } catch (const EigenSolverFailure& failure) {
    throw KitError(failure.what());
  }
  CheckFloatingPointFaults();
}

void ComputeScores(AnalysisWorkspace& w) {
  const int n = w.StimulusCount;
  const int N = w.SubjectCount;
  const int m = w.SolutionCount;
  ClearFloatingPointFaults();

  const long double f = std::sqrt(static_cast<long double>(N * n) * static_cast<long double>(n - 1));
  for (int k = 1; k <= m; ++k)
    for (int i = 1; i <= n; ++i) w.Eigenvectors(i, k) = f * w.Eigenvectors(i, k);

  const long double nl = n;
  const long double pairRoot = std::sqrt(nl * (nl - 1));
  for (int k = 1; k <= m; ++k) {
    const long double eigenvalueRoot = std::sqrt(w.Eigenvalues(k));
    for (int s = 1; s <= N; ++s) {
      long double sum = 0;
      for (int i = 1; i <= n; ++i) sum = (w.ScaledDominance(s, i) * w.Eigenvectors(i, k)) / pairRoot + sum;
      w.SubjectScores(s, k) = sum / eigenvalueRoot;
    }
  }

  const long double subjectRoot = std::sqrt(static_cast<long double>(N) * (nl - 1));
  for (int k = 1; k <= m; ++k)
    for (int i = 1; i <= n; ++i) w.StimulusScores(i, k) = w.Eigenvectors(i, k) / subjectRoot;
  CheckFloatingPointFaults();
}
