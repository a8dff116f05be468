/*
 * Fills trial records from a schedule and stores each left/right response. It then rewrites
 * records so the smaller stimulus comes first, and a selection sort puts them into pair order.
 * Responses travel with their pairs through both steps, so callers run LoadSchedule,
 * RecordResponse for each trial, NormaliseTrials and then SortTrials.
 */
#include "experiment/trials.h"

#include <utility>

namespace kit::experiment {

void LoadSchedule(TrialRecords& trials) {
  for (int t = 1; t <= TrialCount; ++t) {
    trials(t).First = TrialSchedule(t).Left;
    trials(t).Second = TrialSchedule(t).Right;
  }
}

// Records beyond order.Trials keep whatever they held.
void LoadSchedule(TrialRecords& trials, const TrialOrder& order) {
  for (int t = 1; t <= order.Trials; ++t) {
    trials(t).First = order.Entries(t).Left;
    trials(t).Second = order.Entries(t).Right;
  }
}

void RecordResponse(TrialRecords& trials, int t, bool rightChosen) { trials(t).SecondChosen = rightChosen; }

void NormaliseTrials(TrialRecords& trials, int count) {
  for (int t = 1; t <= count; ++t) {
    TTrial& trial = trials(t);
    // Equal numbers fail this test and keep their response. For example, (3,2) with the left
    // chosen becomes (2,3) with SecondChosen true, which still names 3.
    if (trial.Second < trial.First) {
      std::swap(trial.First, trial.Second);
      trial.SecondChosen = !trial.SecondChosen;
    }
  }
}

bool TrialGreater(const TrialRecords& trials, int a, int b) {
  const TTrial& x = trials(a);
  const TTrial& y = trials(b);
  return x.First > y.First || (x.First == y.First && x.Second > y.Second);
}

void SwapTrials(TrialRecords& trials, int a, int b) { std::swap(trials(a), trials(b)); }

void SortTrials(TrialRecords& trials, int count) {
  for (int i = 1; i < count; ++i) {
    int m = i;
    for (int j = i + 1; j <= count; ++j)
      if (TrialGreater(trials, m, j)) m = j;
    if (m != i) SwapTrials(trials, i, m);
  }
}

}  // namespace kit::experiment
