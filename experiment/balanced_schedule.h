#pragma once

#include <cstdint>
#include <optional>

#include "experiment/stimulus_set.h"

namespace kit::experiment {

// Presentation orders for n = 2..20 stimuli with the properties of
// TrialSchedule, the fixed order of the eight fruits (stimulus_set.h):
//   - every unordered pair is shown exactly once;
//   - for n >= 5 no stimulus is shown in two consecutive trials (for n < 5
//     every two pairs share a stimulus or, for n = 4, no such order exists);
//   - the trials fall into rounds of n div 2 consecutive trials from trial 1,
//     and no stimulus is shown twice in a round: for even n every round shows
//     every stimulus once, for odd n each round leaves out one stimulus and each
//     stimulus is left out of one round;
//   - each stimulus is on the left and on the right equally often, or within
//     one when n - 1 is odd.
//
// The pairs come from the circle method of round-robin tables (rotate n - 1
// stimuli around a fixed one, or n around an empty place for odd n); sides
// follow the rotational tournament, in which a beats b when (b - a) mod m
// lies in 1..(m - 1)/2, so its m = odd rotating stimuli are balanced exactly.
// The rounds are then chained by a depth-first search that picks the first
// and last pair of each round so that no stimulus spans two rounds; only
// n = 5, with two pairs a round, ever needs to go back.
//
// Without a seed the order depends on n alone, and n = 8 gives TrialSchedule
// itself, so that eight stimuli without a seed are shown as the eight fruits
// always are. With a seed the stimuli are renumbered, the sides of every pair
// possibly exchanged, and the rounds and the pairs within them taken in an
// order drawn from the seed; the properties hold the same way. The draw uses
// std::mt19937_64, whose sequence the language fixes, and no library
// distribution, so a seed gives the same order on every build.
TrialOrder BalancedSchedule(int stimuli, std::optional<std::uint64_t> seed = std::nullopt);

}  // namespace kit::experiment
