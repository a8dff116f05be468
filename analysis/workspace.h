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

// A rows x columns table of 32-bit integers indexed from 1.
template <int Rows, int Columns>
struct IntegerTable {
  std::array<std::int32_t, Rows * Columns> element{};

  std::int32_t& operator()(int row, int column) {
    assert(row >= 1 && row <= Rows && column >= 1 && column <= Columns);
    return element[(row - 1) * Columns + (column - 1)];
  }
  std::int32_t operator()(int row, int column) const {
    assert(row >= 1 && row <= Rows && column >= 1 && column <= Columns);
    return element[(row - 1) * Columns + (column - 1)];
  }
};

// A list indexed from 1.
template <typename T, int Size>
struct IndexedList {
  std::array<T, Size> element{};

  T& operator()(int i) {
    assert(i >= 1 && i <= Size);
    return element[i - 1];
  }
  const T& operator()(int i) const {
    assert(i >= 1 && i <= Size);
    return element[i - 1];
  }
};

struct AnalysisWorkspace {
  // Responses(s, k): subject s on pair k, as read, then recoded to +1 / -1.
  IntegerTable<MaxSubjects, MaxPairs> Responses;
  // Design(k, i): +1 when i is Pairs(k).First, -1 when it is Pairs(k).Second.
  IntegerTable<MaxPairs, MaxStimuli> Design;
  // Dominance = Responses x Design (subjects x stimuli).
  IntegerTable<MaxSubjects, MaxStimuli> Dominance;
  IndexedList<StimulusPair, MaxPairs> Pairs;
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
  IndexedList<ShortLabel, MaxStimuli> StimulusLabels;
  IndexedList<ShortLabel, MaxSubjects> SubjectLabels;
};

// The process-wide workspace of the analysis program. Tests make their own.
AnalysisWorkspace& TheWorkspace();
