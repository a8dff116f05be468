/*
 * Rotates a replicate configuration onto the study's so that their dimensions can be compared. The
 * cross products of the two score matrices over the stimuli go through a singular value
 * decomposition, and U Vᵀ, applied to the replicate's scores, gives the aligned scores. Matrices
 * are flat vectors read row by row through At.
 */
#include <algorithm>
#include <cassert>

#include "analysis/bootstrap.h"
#include "eigen/jacobi_svd.h"

namespace kit::analysis {

namespace {

using Reals = std::vector<long double>;

std::size_t At(int row, int column, int columns) {
  return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column);
}

}  // namespace

// Expects k×k entries, row-major. With k = 0 the loops do not run and the rotation is empty.
std::vector<long double> ProcrustesRotation(const std::vector<long double>& crossProduct, int k) {
  assert(crossProduct.size() == At(k, 0, k));
  const eigen::JacobiSvdResult svd = eigen::JacobiSvd(crossProduct, k);
  const Reals& u = svd.u;
  const Reals& v = svd.v;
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

// The result holds n rows of k scores, row i-1 for stimulus i, 0-based, unlike the 1-based Score
// of a Configuration.
std::vector<long double> AlignedScores(const Configuration& replicate, const Configuration& study) {
  assert(replicate.stimulusCount == study.stimulusCount);
  const int n = study.stimulusCount;
  // Only the first k dimensions of either configuration take part; for example, 3 and 2 solutions
  // give a 2×2 rotation and two aligned columns.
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

}  // namespace kit::analysis
