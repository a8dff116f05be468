#include "experiment/stimulus_set.h"

namespace kit::experiment {

// The names as Shift-JIS escapes, so the bytes do not depend on the encoding
// this source file is read in.
const toolkit::OneBasedArray<std::string_view, StimulusCount> StimulusNames{{
    "\x82\xe8\x82\xf1\x82\xb2",  // ringo, apple
    "\x82\xc8\x82\xb5",          // nashi, pear
    "\x82\xa9\x82\xab",          // kaki, persimmon
    "\x83\x6f\x83\x69\x83\x69",  // banana
    "\x83\x4c\x83\x45\x83\x43",  // kiui, kiwi fruit
    "\x82\xd4\x82\xc7\x82\xa4",  // budou, grape
    "\x82\xa2\x82\xbf\x82\xb2",  // ichigo, strawberry
    "\x82\xe0\x82\xe0",          // momo, peach
}};

const toolkit::OneBasedArray<ScheduleEntry, TrialCount> TrialSchedule{{{
    {1, 2}, {8, 4}, {7, 5}, {6, 1}, {3, 2}, {5, 8}, {6, 7}, {1, 3}, {2, 4}, {8, 6}, {7, 1}, {4, 3}, {5, 2}, {7, 8},
    {1, 4}, {3, 5}, {2, 6}, {8, 1}, {5, 4}, {6, 3}, {7, 2}, {1, 5}, {4, 6}, {3, 7}, {2, 8}, {5, 6}, {4, 7}, {3, 8},
}}};

StimulusSet DesignedStimuli() {
  StimulusSet set;
  set.Count = StimulusCount;
  for (int s = 1; s <= StimulusCount; ++s) set.Names(s) = std::string(StimulusNames(s));
  return set;
}

TrialOrder DesignedSchedule() {
  TrialOrder order;
  order.Stimuli = StimulusCount;
  order.Trials = TrialCount;
  for (int t = 1; t <= TrialCount; ++t) order.Entries(t) = TrialSchedule(t);
  return order;
}

bool SameStimuli(const StimulusSet& a, const StimulusSet& b) {
  if (a.Count != b.Count) return false;
  for (int s = 1; s <= a.Count; ++s)
    if (a.Names(s) != b.Names(s)) return false;
  return true;
}

bool SameOrder(const TrialOrder& a, const TrialOrder& b) {
  if (a.Stimuli != b.Stimuli || a.Trials != b.Trials) return false;
  for (int t = 1; t <= a.Trials; ++t)
    if (a.Entries(t).Left != b.Entries(t).Left || a.Entries(t).Right != b.Entries(t).Right) return false;
  return true;
}

}  // namespace kit::experiment
