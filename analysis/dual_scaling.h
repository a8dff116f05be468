#pragma once

#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "analysis/workspace.h"

namespace kit::analysis {

// Dual scaling of paired comparisons, on the workspace. With E the N x n
// dominance matrix (comparisons won minus comparisons lost per subject and
// stimulus), the eigenvalues of Eᵀ E / (N n (n-1)²) are the squared correlation
// ratios of the solutions; the scores follow from the unit eigenvectors x_k:
//   subject s:  (Σ_i E[s][i] x_k[i]) / ((n-1) √n)     (after the report's √λ_k)
//   stimulus i: √λ_k √n x_k[i]
// Each step runs in the order of its loops, so the bits agree with any other
// implementation of the same steps. Every step checks the floating-point status
// when it ends and throws ArithmeticError on a fault (n = 1 divides 0 by 0).

// Responses to +1 / -1 (a response of 1 counts for the pair's first stimulus,
// anything else for the second) or 0 (a tie of the long format, which counts
// for neither), the pair order and the design matrix.
void RecodeAndDesign(AnalysisWorkspace& workspace);

// Dominance = Responses x Design.
void ComputeDominance(AnalysisWorkspace& workspace);

// ProductMatrix, and the eigen solver's SolutionCount,
// Eigenvalues and Eigenvectors. The solver's failures come back as a
// KitError with its message.
void ComputeSolutions(AnalysisWorkspace& workspace);

// Eigenvectors rescaled, then SubjectScores and StimulusScores (before the
// report multiplies them by √λ).
void ComputeScores(AnalysisWorkspace& workspace);

// The steps above apart from the workspace, for any number of subjects: the
// workspace's run and a bootstrap replicate (analysis/bootstrap.h) call the
// same functions, so equal dominance rows give equal bits.

// An N x n table indexed from 1, over storage laid out row by row with
// `stride` elements from one row to the next: a view of the workspace's fixed
// arrays, or of a vector of any length.
template <typename T>
struct RowTable {
  T* first = nullptr;  // element (1, 1)
  std::ptrdiff_t stride = 0;
  int rows = 0;     // N
  int columns = 0;  // n

  T& operator()(int row, int column) const {
    assert(row >= 1 && row <= rows && column >= 1 && column <= columns);
    return first[(row - 1) * stride + (column - 1)];
  }
};

// The subjects' dominance rows E (subjects x stimuli).
using DominanceRows = RowTable<const std::int32_t>;
DominanceRows DominanceOf(const AnalysisWorkspace& workspace);

// √(n (n-1) N (n-1)), the product under the root formed from left to right.
long double DominanceDivisor(int subjectCount, int stimulusCount);

// The scaled dominance S = E / √(n(n-1) N(n-1)) by the entry of E. An entry is
// a whole number in -(n-1)..n-1, so S holds at most 2n - 1 values: each is
// divided once, here, as the division of that entry would give it, and looked
// up for every place that holds the entry. With N = 0 nothing is divided.
class ScaledEntries {
 public:
  ScaledEntries(int subjectCount, int stimulusCount);
  long double operator()(std::int32_t entry) const {
    assert(entry >= -limit_ && entry <= limit_);
    return quotients_[static_cast<std::size_t>(entry + limit_)];
  }

 private:
  int limit_;  // n - 1
  std::array<long double, 2 * MaxStimuli - 1> quotients_{};
};

// The product matrix, rows and columns 1..n: for i <= j, the sum over
// s = 1..N in that order of (E[s][i] / divisor) (E[s][j] / divisor) + sum,
// each quotient and product rounded to the extended type, mirrored to j < i.
// The same bits as that loop, but each distinct quotient and product is
// computed once, and the sums are kept in registers over blocks of subjects.
// With N = 0 nothing is divided and the product is 0.
void ProductOfScaledDominance(const DominanceRows& dominance, long double divisor, eigen::RealMatrix& product);

// ComputeSolutions on E: writes `product` (ProductOfScaledDominance), then
// calls the eigen solver with order and maxCount n. Clears the floating-point
// status first and checks it after each of the three steps (the divisor, the
// product with its quotients, the solver).
void SolveDominance(const DominanceRows& dominance, eigen::RealMatrix& product, int& solutionCount,
                    eigen::RealVector& eigenvalues, eigen::RealMatrix& eigenvectors);

// The first step of ComputeScores: column k = 1..m of the unit eigenvectors
// multiplied by √(N n (n-1)) in place.
void RescaleEigenvectors(int subjectCount, int stimulusCount, int solutionCount, eigen::RealMatrix& eigenvectors);

// The last step of ComputeScores: StimulusScores(i, k) = the rescaled
// Eigenvectors(i, k) / √(N (n-1)), k = 1..m.
void StimulusScoresOf(int subjectCount, int stimulusCount, int solutionCount, const eigen::RealMatrix& eigenvectors,
                      eigen::RealMatrix& stimulusScores);

// A score as the report prints it and the plot draws it: times √λ of its
// solution.
inline long double TimesEigenvalueRoot(long double score, long double eigenvalue) {
  return score * std::sqrt(eigenvalue);
}

}  // namespace kit::analysis
