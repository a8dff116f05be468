#pragma once

#include <cstdint>
#include <string_view>

#include "one_based.h"

// The fixed data of the experiment: eight stimuli shown by name, and the order in
// which the 28 unordered pairs of them are presented, each once.

constexpr int StimulusCount = 8;
constexpr int TrialCount = StimulusCount * (StimulusCount - 1) / 2;  // 28

// Name of stimulus 1..8, Shift-JIS bytes, drawn and written unconverted.
extern const OneBasedArray<std::string_view, StimulusCount> StimulusNames;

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
extern const OneBasedArray<ScheduleEntry, TrialCount> TrialSchedule;

// Position 1..28 of the pair {i, j}, i < j, in the order (1,2), (1,3), ..., (1,8),
// (2,3), ..., (7,8): (i - 1)(16 - i)/2 + (j - i).
constexpr int CanonicalPairPosition(int i, int j) { return (i - 1) * (2 * StimulusCount - i) / 2 + (j - i); }
