#pragma once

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
// anything else for the second), the pair order and the design matrix.
void RecodeAndDesign(AnalysisWorkspace& workspace);

// Dominance = Responses x Design.
void ComputeDominance(AnalysisWorkspace& workspace);

// ScaledDominance, ProductMatrix, and the eigen solver's SolutionCount,
// Eigenvalues and Eigenvectors. The solver's failures come back as a
// KitError with its message.
void ComputeSolutions(AnalysisWorkspace& workspace);

// Eigenvectors rescaled, then SubjectScores and StimulusScores (before the
// report multiplies them by √λ).
void ComputeScores(AnalysisWorkspace& workspace);

}  // namespace kit::analysis
