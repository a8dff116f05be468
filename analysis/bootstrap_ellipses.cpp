/*
 * Builds a 95% confidence ellipse for each stimulus in the plane of two chosen dimensions. Each
 * ellipse is centred on the study's scores and shaped by the covariance of the successful
 * replicates' values on those dimensions. Replicate quantities list the K solution values first,
 * then K values per stimulus.
 */
#include <cstddef>

#include "analysis/bootstrap.h"

namespace kit::analysis {

std::vector<ConfidenceEllipse> ConfidenceEllipses(const BootstrapRun& run, int dimX, int dimY) {
  const Configuration& study = run.study;
  const int K = study.solutionCount;
  std::vector<ConfidenceEllipse> ellipses;
  // Dimensions outside 1..K, or the same dimension twice, give an empty result instead of a
  // degenerate plane.
  if (dimX < 1 || dimX > K || dimY < 1 || dimY > K || dimX == dimY) return ellipses;
  for (int i = 1; i <= study.stimulusCount; ++i) {
    // With K = 3, stimulus 2 on dimension 1 is quantity 3 + 3 + 0 = 6.
    const std::vector<double> xs = run.SuccessfulValues(K + (i - 1) * K + (dimX - 1));
    const std::vector<double> ys = run.SuccessfulValues(K + (i - 1) * K + (dimY - 1));
    // The covariance of the replicates' points (divisor B_ok - 1); none
    // below two of them.
    long double varianceX = 0, covariance = 0, varianceY = 0;
    // With fewer than two replicates every moment stays zero, so the ellipse collapses onto the
    // study's point.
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
      varianceX = xx / divisor;
      covariance = xy / divisor;
      varianceY = yy / divisor;
    }
    ellipses.push_back(EllipseOfCovariance(study.Score(i, dimX), study.Score(i, dimY), varianceX, covariance, varianceY));
  }
  return ellipses;
}

}  // namespace kit::analysis
