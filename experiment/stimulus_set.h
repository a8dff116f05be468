#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/one_based.h"

namespace kit::experiment {

// The fixed data of the experiment: eight stimuli shown by name, and the order in
// which the 28 unordered pairs of them are presented, each once.

constexpr int StimulusCount = 8;
constexpr int TrialCount = StimulusCount * (StimulusCount - 1) / 2;  // 28

// Name of stimulus 1..8, Shift-JIS bytes, drawn and written unconverted.
extern const toolkit::OneBasedArray<std::string_view, StimulusCount> StimulusNames;

// Trial t shows stimulus Left on the left and Right on the right.
struct ScheduleEntry {
  std::int32_t Left = 0;
  std::int32_t Right = 0;
};

// Trials 1..28 in presentation order. Every unordered pair occurs once; no
// stimulus appears in two consecutive trials; trials 2-5, 6-9, ..., 22-25 and
// {1, 26, 27, 28} each show all eight stimuli; odd stimuli are shown 4 times on
// the left and 3 times on the right, even ones the other way round; trials 2-5,
// 10-13 and 18-21 have the larger number on the left.
extern const toolkit::OneBasedArray<ScheduleEntry, TrialCount> TrialSchedule;

// Position 1..28 of the pair {i, j}, i < j, in the order (1,2), (1,3), ..., (1,8),
// (2,3), ..., (7,8): (i - 1)(16 - i)/2 + (j - i).
constexpr int CanonicalPairPosition(int i, int j) { return (i - 1) * (2 * StimulusCount - i) / 2 + (j - i); }

// A study of its own has 2 to 20 stimuli (the analysis takes no more) and
// n(n - 1)/2 trials; the eight fruits are the case n = 8.
constexpr int MinStimulusCount = 2;
constexpr int MaxStimulusCount = 20;
constexpr int MaxTrialCount = MaxStimulusCount * (MaxStimulusCount - 1) / 2;  // 190

constexpr int TrialCountFor(int stimuli) { return stimuli * (stimuli - 1) / 2; }

// Position of the pair {i, j}, i < j, in the order (1,2), (1,3), ..., (n-1,n)
// of a study of n stimuli.
constexpr int CanonicalPairPosition(int i, int j, int stimuli) { return (i - 1) * (2 * stimuli - i) / 2 + (j - i); }

// The stimuli of one study: Names(1..Count) are Shift-JIS bytes, drawn and
// written unconverted; Images(s) is the path of the picture shown for s, or
// empty where the name itself is shown.
struct StimulusSet {
  int Count = 0;
  toolkit::OneBasedArray<std::string, MaxStimulusCount> Names;
  toolkit::OneBasedArray<std::string, MaxStimulusCount> Images;
};

// The eight fruits by name, no pictures.
StimulusSet DesignedStimuli();

// The presentation order of one study: Entries(1..Trials) for Stimuli stimuli,
// Trials = Stimuli(Stimuli - 1)/2.
struct TrialOrder {
  int Stimuli = 0;
  int Trials = 0;
  toolkit::OneBasedArray<ScheduleEntry, MaxTrialCount> Entries;
};

// TrialSchedule as a TrialOrder of 8 stimuli.
TrialOrder DesignedSchedule();

bool SameStimuli(const StimulusSet& a, const StimulusSet& b);  // count and names; pictures aside
bool SameOrder(const TrialOrder& a, const TrialOrder& b);

}  // namespace kit::experiment
