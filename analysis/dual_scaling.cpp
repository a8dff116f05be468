#include "analysis/dual_scaling.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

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
  const long double divisor = DominanceDivisor(N, n);
  if (N == 0) return;
  for (int entry = -limit_; entry <= limit_; ++entry)
    quotients_[static_cast<std::size_t>(entry + limit_)] = static_cast<long double>(entry) / divisor;
}

namespace {

// The distinct scaled values and their products. A dominance entry is a whole
// number v with |v| <= n - 1, so E / √(f_r f_c) takes at most 2n - 1 values
// and the products of two entries at most (2n - 1)²: each is computed once,
// by the same operation the sum would perform (v / divisor, then the product
// of two such quotients, each rounded once to the 64-bit significand), and
// looked up after. The bits are those of computing every term afresh.
struct ScaledTables {
  int largest = 0;                  // M = max |E[s][i]|
  int width = 0;                    // 2M + 1
  std::vector<long double> value;   // v / divisor at v + M
  std::vector<long double> product; // value(a) * value(b) at (a + M) width + (b + M)
};

// Beyond this M a table of products would outgrow the cache it is meant for;
// the sum then multiplies the looked-up values itself (the same bits).
constexpr int LargestTabulatedProduct = 31;

ScaledTables TablesFor(const DominanceRows& e, long double divisor) {
  ScaledTables t;
  if (e.rows == 0) return t;  // nothing to divide (the divisor is 0)
  for (int s = 1; s <= e.rows; ++s)
    for (int i = 1; i <= e.columns; ++i) t.largest = std::max(t.largest, std::abs(e(s, i)));
  t.width = 2 * t.largest + 1;
  t.value.resize(static_cast<std::size_t>(t.width));
  for (int v = -t.largest; v <= t.largest; ++v)
    t.value[static_cast<std::size_t>(v + t.largest)] = static_cast<long double>(v) / divisor;
  if (t.largest <= LargestTabulatedProduct) {
    t.product.resize(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.width));
    for (int a = 0; a < t.width; ++a)
      for (int b = 0; b < t.width; ++b)
        t.product[static_cast<std::size_t>(a * t.width + b)] =
            t.value[static_cast<std::size_t>(a)] * t.value[static_cast<std::size_t>(b)];
  }
  return t;
}

// Subjects per block of the product's sums: their rows of E stay in the
// first-level cache while every sum of the upper triangle takes their terms.
constexpr int SubjectsPerBlock = 64;

// Adds to product(i, j), j = j0..j0 + 3, the terms of subjects s0..s1 in
// the order of s. The four sums are kept in local variables across the block,
// which hold them in the extended registers, and written back once: loading
// and storing an 80-bit sum for every term cost four fifths of a bootstrap
// over many subjects. Each sum still takes its terms one at a time in the
// order of the subjects, term + sum, so its bits are unchanged.
void AddFour(const DominanceRows& e, const ScaledTables& t, int s0, int s1, int i, int j0,
             eigen::RealMatrix& product) {
  long double a = product(i, j0), b = product(i, j0 + 1), c = product(i, j0 + 2), d = product(i, j0 + 3);
  const int m = t.largest;
  const std::int32_t* row = &e(s0, 1);
  if (!t.product.empty()) {
    const long double* table = t.product.data() + static_cast<std::ptrdiff_t>(m) * t.width + m;
    for (int s = s0; s <= s1; ++s, row += e.stride) {
      const long double* terms = table + static_cast<std::ptrdiff_t>(row[i - 1]) * t.width;
      const std::int32_t* j = row + (j0 - 1);
      a = terms[j[0]] + a;
      b = terms[j[1]] + b;
      c = terms[j[2]] + c;
      d = terms[j[3]] + d;
    }
  } else {
    const long double* value = t.value.data() + m;
    for (int s = s0; s <= s1; ++s, row += e.stride) {
      const long double si = value[row[i - 1]];
      const std::int32_t* j = row + (j0 - 1);
      a = si * value[j[0]] + a;
      b = si * value[j[1]] + b;
      c = si * value[j[2]] + c;
      d = si * value[j[3]] + d;
    }
  }
  product(i, j0) = a;
  product(i, j0 + 1) = b;
  product(i, j0 + 2) = c;
  product(i, j0 + 3) = d;
}

// The same for the one sum product(i, j).
void AddOne(const DominanceRows& e, const ScaledTables& t, int s0, int s1, int i, int j, eigen::RealMatrix& product) {
  long double a = product(i, j);
  const int m = t.largest;
  const std::int32_t* row = &e(s0, 1);
  if (!t.product.empty()) {
    const long double* table = t.product.data() + static_cast<std::ptrdiff_t>(m) * t.width + m;
    for (int s = s0; s <= s1; ++s, row += e.stride)
      a = table[static_cast<std::ptrdiff_t>(row[i - 1]) * t.width + row[j - 1]] + a;
  } else {
    const long double* value = t.value.data() + m;
    for (int s = s0; s <= s1; ++s, row += e.stride) a = value[row[i - 1]] * value[row[j - 1]] + a;
  }
  product(i, j) = a;
}

}  // namespace

void ProductOfScaledDominance(const DominanceRows& e, long double divisor, eigen::RealMatrix& product) {
  const int n = e.columns;
  const int N = e.rows;
  const ScaledTables t = TablesFor(e, divisor);
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) product(i, j) = 0;
  for (int s0 = 1; s0 <= N; s0 += SubjectsPerBlock) {
    const int s1 = std::min(N, s0 + SubjectsPerBlock - 1);
    for (int i = 1; i <= n; ++i) {
      int j = i;
      for (; j + 3 <= n; j += 4) AddFour(e, t, s0, s1, i, j, product);
      for (; j <= n; ++j) AddOne(e, t, s0, s1, i, j, product);
    }
  }
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j) product(j, i) = product(i, j);
}

long double DominanceDivisor(int subjectCount, int stimulusCount) {
  // The product under the root is formed from left to right in that order,
  // n (n-1) N (n-1).
  const long double nl = stimulusCount;
  return std::sqrt(nl * (nl - 1) * static_cast<long double>(subjectCount) * (nl - 1));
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
  // solver's threshold, and m <= n - 1. With n = 1 the divisor is 0, and the
  // quotient 0 / 0 is the fault that stops the run.
  const long double divisor = DominanceDivisor(N, n);
  CheckFloatingPointFaults();

  ProductOfScaledDominance(e, divisor, product);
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
