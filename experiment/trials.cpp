#include "trials.h"

#include <utility>

void LoadSchedule(TrialRecords& trials) {
  for (int t = 1; t <= TrialCount; ++t) {
    trials(t).First = TrialSchedule(t).Left;
    trials(t).Second = TrialSchedule(t).Right;
  }
}

void RecordResponse(TrialRecords& trials, int t, bool rightChosen) { trials(t).SecondChosen = rightChosen; }

void NormaliseTrials(TrialRecords& trials) {
  for (int t = 1; t <= TrialCount; ++t) {
    TTrial& trial = trials(t);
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

void SortTrials(TrialRecords& trials) {
  for (int i = 1; i < TrialCount; ++i) {
    int m = i;
    for (int j = i + 1; j <= TrialCount; ++j)
      if (TrialGreater(trials, m, j)) m = j;
    if (m != i) SwapTrials(trials, i, m);
  }
}
