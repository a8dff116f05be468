#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#include "real_matrix.h"

// The one store of the analysis: counts and labels read from the data file, and
// every matrix of the analysis with its results. Fixed arrays sized for the
// limits, indexed from 1; a run uses the leading part given by the counts.

constexpr int MaxStimuli = 20;
constexpr int MaxSubjects = 50;
constexpr int MaxPairs = MaxStimuli * (MaxStimuli - 1) / 2;  // 190
static_assert(MaxStimuli <= MaxOrder && MaxSubjects <= MaxOrder);

// Up to two bytes exactly as read from the data file (one Shift-JIS character).
struct ShortLabel {
  std::int32_t length = 0;
  std::array<char, 2> bytes{};
};

// The two stimuli of one paired comparison; First is the smaller.
struct StimulusPair {
  std::int32_t First = 0;
  std::int32_t Second = 0;
};

struct AnalysisWorkspace {
  // Responses(s, k): subject s on pair k, as read, then recoded to +1 / -1.
  OneBasedMatrix<std::int32_t, MaxSubjects, MaxPairs> Responses;
  // Design(k, i): +1 when i is Pairs(k).First, -1 when it is Pairs(k).Second.
  OneBasedMatrix<std::int32_t, MaxPairs, MaxStimuli> Design;
  // Dominance = Responses x Design (subjects x stimuli).
  OneBasedMatrix<std::int32_t, MaxSubjects, MaxStimuli> Dominance;
  OneBasedArray<StimulusPair, MaxPairs> Pairs;
  RealMatrix ScaledDominance;  // subjects x stimuli
  RealMatrix ProductMatrix;    // stimuli x stimuli; the eigen solver may deflate it
  RealMatrix Eigenvectors;     // column k: solution k over the stimuli
  RealMatrix StimulusScores;   // (stimulus, solution)
  RealMatrix SubjectScores;    // (subject, solution)
  RealVector Eigenvalues;      // eta squared of each solution
  std::int32_t PairCount = 0;
  std::int32_t StimulusCount = 0;
  std::int32_t SubjectCount = 0;
  std::int32_t SolutionCount = 0;
  OneBasedArray<ShortLabel, MaxStimuli> StimulusLabels;
  OneBasedArray<ShortLabel, MaxSubjects> SubjectLabels;
};

// The process-wide workspace of the analysis program. Tests make their own.
AnalysisWorkspace& TheWorkspace();
