#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis/dual_scaling.h"
#include "analysis/workspace.h"
#include "toolkit/progress.h"

namespace kit::analysis {

// Bootstrap over subjects: how much the study's η² and stimulus scores would
// move with other subjects from the same population. Each of B replicates
// draws N subjects with replacement from the study's N, runs the same dual
// scaling on their dominance rows, and aligns its stimulus configuration to
// the study's; the spread of the replicates' values gives standard errors,
// percentile intervals and, for a pair of dimensions, confidence ellipses.
//
// Everything here works on the dominance rows alone (an N x n table of whole
// numbers) and on any N; nothing is tied to the workspace's arrays but the
// two functions that read a completed run.

// The subjects' dominance rows E, row by row: subject s (from 0), stimulus i
// (from 0) at s n + i.
struct SubjectRows {
  int stimulusCount = 0;  // n
  int subjectCount = 0;   // N
  std::vector<std::int32_t> dominance;

  DominanceRows Rows() const { return {dominance.data(), stimulusCount, subjectCount, stimulusCount}; }
};

// The workspace's Dominance after a run.
SubjectRows SubjectRowsOf(const AnalysisWorkspace& workspace);

// The kept solutions of one dual scaling as the plot uses them: η² and the
// stimulus scores multiplied by √λ (√λ_k √n x_k[i]).
struct Configuration {
  int stimulusCount = 0;  // n
  int solutionCount = 0;  // K, the solutions kept
  std::vector<long double> eta2;    // λ_1..λ_K, non-increasing
  std::vector<long double> scores;  // stimulus i, solution k (both from 1) at (i-1) K + (k-1)

  long double Score(int stimulus, int solution) const {
    return scores[static_cast<std::size_t>((stimulus - 1) * solutionCount + (solution - 1))];
  }
};

// What a completed run left in the workspace: Eigenvalues and the
// StimulusScores as the report multiplied them.
Configuration StudyConfiguration(const AnalysisWorkspace& workspace);

// Storage for DualScalingOf, reused from one call to the next.
struct DualScalingScratch {
  eigen::RealMatrix product;
  eigen::RealMatrix eigenvectors;
  eigen::RealMatrix stimulusScores;
  eigen::RealVector eigenvalues;
};

// The dual scaling of the rows through the run's own steps (SolveDominance,
// RescaleEigenvectors, StimulusScoresOf, TimesEigenvalueRoot), so the
// study's rows give the study's bits. Throws the KitError that
// ComputeSolutions or ComputeScores would throw; keeping no solution is not
// an error here (solutionCount 0).
Configuration DualScalingOf(const DominanceRows& rows, DualScalingScratch& scratch);

// The orthogonal k x k matrix R (row by row) that minimises ||X R - Y|| over
// all rotations and reflections, for the k x k cross product M = Xᵀ Y
// (orthogonal Procrustes; no scaling, no translation): R = U Vᵀ from the
// singular value decomposition M = U Σ Vᵀ. The decomposition is a one-sided
// Jacobi iteration on M (Hestenes), in extended precision; where M is
// singular, the columns of U for zero singular values complete an
// orthonormal basis, which leaves the fit as good as any other choice.
std::vector<long double> ProcrustesRotation(const std::vector<long double>& crossProduct, int k);

// The replicate's scores in its first k = min(K, K_replicate) dimensions,
// rotated onto the study's first k: X R, stimulus i, dimension d at
// (i-1) k + (d-1).
std::vector<long double> AlignedScores(const Configuration& replicate, const Configuration& study);

// A whole number from 0 to count - 1 (count >= 1), the same on every build:
// outputs x of the engine below 2^64 mod count are drawn again (so that each
// remainder is left by equally many x), the first other x gives x mod count.
// std::uniform_int_distribution is not used: its algorithm is the library's
// choice and differs between libraries.
std::uint64_t UniformIndex(std::mt19937_64& engine, std::uint64_t count);

// A bootstrap over fewer subjects than this says little: a handful of
// subjects can be drawn in few ways, and each replicate leaves out a third of
// them, so the spread of the replicates is a poor picture of the population's.
inline constexpr int FewestSubjectsForBootstrap = 10;

struct BootstrapSettings {
  int replicates = 1000;   // B
  std::uint64_t seed = 1;  // the seed of the one std::mt19937_64
  int threads = 2;         // any number gives the same results
  // Told, from the workers' threads, the share of the replicates begun, as
  // the phase "bootstrap"; none when null.
  toolkit::Progress* progress = nullptr;
};

// The replicates' values, with the study they were aligned to. Replicate b
// (from 1) draws its N subjects as the b-th run of N UniformIndex(engine, N)
// calls on one engine seeded with the seed, whatever the number of threads.
//
// Quantity q of a successful replicate: q = d - 1 for η² of solution d, and
// K + (i-1) K + (d-1) for the aligned score of stimulus i in dimension d,
// d = 1..K. A replicate that keeps fewer solutions than the study has η² 0
// and scores 0 beyond its own (the plotted score of a solution is √λ times
// the unit score, and the solutions it does not keep have λ below the
// solver's threshold): so every successful replicate counts in every row.
struct BootstrapRun {
  Configuration study;
  int replicates = 0;  // B
  // Per replicate (from 0): empty when it succeeded, else why it failed.
  std::vector<std::string> failures;
  // Quantity q of replicate b (from 0) at q B + b; unspecified for failures.
  std::vector<double> values;

  int QuantityCount() const { return study.solutionCount * (study.stimulusCount + 1); }
  int FailedCount() const;
  bool Failed(int replicate) const { return !failures[static_cast<std::size_t>(replicate)].empty(); }
  double Value(int quantity, int replicate) const {
    return values[static_cast<std::size_t>(quantity) * static_cast<std::size_t>(replicates) +
                  static_cast<std::size_t>(replicate)];
  }
};

// What a replicate whose rows lead to no solution is told.
inline constexpr const char* KeepsNoSolution = "keeps no solution";

// Runs the replicates on `threads` threads; each stores its values by its
// replicate number, so the results do not depend on the threads. A replicate
// fails when its dual scaling throws (the message is kept) or keeps no
// solution. Memory: 8 B K (n + 1) bytes for the values.
BootstrapRun RunBootstrap(const SubjectRows& subjects, const Configuration& study, const BootstrapSettings& settings);

// One quantity over the successful replicates: the study's value, the sample
// standard deviation (divisor B_ok - 1) and the 2.5% and 97.5% percentiles.
struct BootstrapEstimate {
  long double estimate = 0;
  long double standardError = 0;
  long double low = 0;
  long double high = 0;
};

struct BootstrapSummary {
  std::vector<BootstrapEstimate> solutions;  // d = 1..K at d - 1
  std::vector<BootstrapEstimate> stimuli;    // stimulus i, dimension d at (i-1) K + (d-1)
};

// Needs at least two successful replicates.
BootstrapSummary Summarise(const BootstrapRun& run);

// The p-quantile of sorted values (0 <= p <= 1, at least one value) by R's
// default definition, type 7: with h = (m - 1) p over the m values from 0,
// x[⌊h⌋] + (h - ⌊h⌋) (x[⌊h⌋ + 1] - x[⌊h⌋]).
long double Percentile(const std::vector<double>& sorted, long double p);

// χ²₂(0.95) = -2 ln 0.05: a bivariate normal's 95% region is the ellipse
// (x - c)ᵀ Σ⁻¹ (x - c) <= χ²₂(0.95).
inline constexpr long double ChiSquare2Df95 = 5.991464547107979L;

// One stimulus's 95% confidence ellipse in a plane of two dimensions.
struct ConfidenceEllipse {
  long double centreX = 0;  // the study's point
  long double centreY = 0;
  // The covariance of the aligned replicate points (divisor B_ok - 1).
  long double varianceX = 0;
  long double covariance = 0;
  long double varianceY = 0;
  // √(χ²₂(0.95) μ) for the covariance's eigenvalues μ_1 >= μ_2, and the
  // angle of the major axis from the first dimension's axis towards the
  // second's, in radians, in (-π/2, π/2].
  long double semiMajor = 0;
  long double semiMinor = 0;
  long double angle = 0;
};

// The ellipse of each stimulus (from 1, at i - 1) for dimensions dimX and
// dimY; none when either is not one of the study's 1..K or they are equal.
std::vector<ConfidenceEllipse> ConfidenceEllipses(const BootstrapRun& run, int dimX, int dimY);

// The bootstrap table: UTF-8, RFC 4180, LF line ends, header
//   kind,number,label,dim,estimate,se,ci_low,ci_high
// then one row per solution (kind "solution", number and dim the solution,
// label empty, the estimate its η²) and per stimulus and dimension (kind
// "stimulus", the stimulus's number and label, the dimension, its score).
// Numbers as in the scores CSV.
std::string BootstrapCsv(const BootstrapSummary& summary, const std::vector<std::string>& stimulusLabels);

}  // namespace kit::analysis
