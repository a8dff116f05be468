#pragma once

#include <cstdint>

#include "experiment/stimulus_set.h"
#include "toolkit/one_based.h"

namespace kit::experiment {

// One trial's pair and response. While the run lasts, First is the stimulus shown
// on the left, Second the one on the right, and SecondChosen says the right one
// was preferred. After NormaliseTrials, First < Second and SecondChosen says the
// larger-numbered stimulus was preferred.
struct TTrial {
  std::int32_t First = 0;
  std::int32_t Second = 0;
  bool SecondChosen = false;
};

// Records 1..count, indexed by trial number until SortTrials reorders them;
// count is 28 for the eight fruits, n(n - 1)/2 for a study of n stimuli.
using TrialRecords = toolkit::OneBasedArray<TTrial, MaxTrialCount>;

// First and Second of every record from the schedule; SecondChosen is untouched.
void LoadSchedule(TrialRecords& trials);
// The same from records 1..order.Trials of another order.
void LoadSchedule(TrialRecords& trials, const TrialOrder& order);

// SecondChosen of record t: false for the left stimulus, true for the right one.
void RecordResponse(TrialRecords& trials, int t, bool rightChosen);

// Every record with Second < First gets the two exchanged and SecondChosen
// negated, so it says the same about the same pair; the others stay as they are.
void NormaliseTrials(TrialRecords& trials, int count = TrialCount);

// (First, Second) of record a is lexicographically greater than that of b;
// false for equal pairs.
bool TrialGreater(const TrialRecords& trials, int a, int b);

// Exchanges records a and b whole, so a response stays with its pair.
void SwapTrials(TrialRecords& trials, int a, int b);

// Selection sort into ascending (First, Second). Each pass takes the lowest
// index among equal minima and exchanges only when that is not already in
// place, so sorted records are never exchanged. After NormaliseTrials on
// records loaded from a schedule, record k holds the k-th pair of the
// canonical order (1,2), (1,3), ..., (n-1,n).
void SortTrials(TrialRecords& trials, int count = TrialCount);

}  // namespace kit::experiment
