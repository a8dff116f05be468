#include "experiment/balanced_schedule.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace kit::experiment {

namespace {

struct Pair {
  int left;
  int right;
};

bool Share(const Pair& a, const Pair& b) {
  return a.left == b.left || a.left == b.right || a.right == b.left || a.right == b.right;
}

// A bounded draw from the engine's fixed sequence; the bias of the modulus is
// below 2^-58 for these bounds.
int Draw(std::mt19937_64& random, int bound) { return static_cast<int>(random() % static_cast<std::uint64_t>(bound)); }

template <typename T>
void Shuffle(std::vector<T>& items, std::mt19937_64& random) {
  for (int i = static_cast<int>(items.size()) - 1; i > 0; --i)
    std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(Draw(random, i + 1))]);
}

// Stimuli 0..n-1. Even n: stimulus n-1 stays fixed and m = n - 1 rotate;
// odd n: all m = n rotate and the fixed place is empty.
std::vector<std::vector<Pair>> CircleRounds(int n) {
  const bool even = n % 2 == 0;
  const int m = even ? n - 1 : n;
  auto beats = [m](int a, int b) {
    const int d = ((b - a) % m + m) % m;
    return d >= 1 && d <= (m - 1) / 2;
  };
  std::vector<std::vector<Pair>> rounds;
  for (int r = 0; r < m; ++r) {
    std::vector<Pair> round;
    // The fixed stimulus is on the right against even r, on the left against
    // odd r: n/2 times right, n/2 - 1 times left.
    if (even) round.push_back(r % 2 == 0 ? Pair{r, n - 1} : Pair{n - 1, r});
    for (int k = 1; k <= (m - 1) / 2; ++k) {
      const int a = (r + k) % m, b = ((r - k) % m + m) % m;
      round.push_back(beats(a, b) ? Pair{a, b} : Pair{b, a});
    }
    rounds.push_back(std::move(round));
  }
  return rounds;
}

class RoundChain {
 public:
  RoundChain(std::vector<std::vector<Pair>> rounds, bool separate)
      : rounds_(std::move(rounds)), used_(rounds_.size(), false), separate_(separate) {}

  // The rounds one after another, each round's pairs in an order that keeps
  // consecutive trials apart across the joins; empty when there is none.
  std::vector<Pair> Chain() {
    order_.clear();
    if (!Extend(std::nullopt)) return {};
    return order_;
  }

 private:
  // `last` is a copy: the trials it came from may move as the order grows.
  bool Extend(std::optional<Pair> last) {
    if (order_.size() == Total()) return true;
    for (std::size_t r = 0; r < rounds_.size(); ++r) {
      if (used_[r]) continue;
      const std::vector<Pair>& round = rounds_[r];
      const std::size_t size = round.size();
      for (std::size_t first = 0; first < size; ++first) {
        if (separate_ && last && Share(*last, round[first])) continue;
        // Which of the others ends the round; the rest keep their order.
        for (std::size_t end = 0; end < size; ++end) {
          if (size > 1 && end == first) continue;
          if (size == 1 && end != first) continue;
          const std::size_t mark = order_.size();
          order_.push_back(round[first]);
          for (std::size_t p = 0; p < size; ++p)
            if (p != first && p != end) order_.push_back(round[p]);
          if (end != first) order_.push_back(round[end]);
          used_[r] = true;
          if (Extend(order_.back())) return true;
          used_[r] = false;
          order_.resize(mark);
        }
      }
    }
    return false;
  }

  std::size_t Total() const {
    std::size_t total = 0;
    for (const auto& round : rounds_) total += round.size();
    return total;
  }

  std::vector<std::vector<Pair>> rounds_;
  std::vector<bool> used_;
  std::vector<Pair> order_;
  bool separate_;
};

}  // namespace

TrialOrder BalancedSchedule(int stimuli, std::optional<std::uint64_t> seed) {
  assert(stimuli >= MinStimulusCount && stimuli <= MaxStimulusCount);
  if (stimuli == StimulusCount && !seed) return DesignedSchedule();

  std::vector<std::vector<Pair>> rounds = CircleRounds(stimuli);
  std::vector<int> number(static_cast<std::size_t>(stimuli));
  for (int s = 0; s < stimuli; ++s) number[static_cast<std::size_t>(s)] = s + 1;
  bool exchangeSides = false;
  if (seed) {
    std::mt19937_64 random(*seed);
    Shuffle(number, random);
    exchangeSides = Draw(random, 2) == 1;
    Shuffle(rounds, random);
    for (auto& round : rounds) Shuffle(round, random);
  }

  const std::vector<Pair> chain = RoundChain(std::move(rounds), stimuli >= 5).Chain();
  assert(chain.size() == static_cast<std::size_t>(TrialCountFor(stimuli)));
  TrialOrder order;
  order.Stimuli = stimuli;
  order.Trials = TrialCountFor(stimuli);
  for (int t = 1; t <= order.Trials; ++t) {
    const Pair& p = chain[static_cast<std::size_t>(t - 1)];
    std::int32_t left = number[static_cast<std::size_t>(p.left)];
    std::int32_t right = number[static_cast<std::size_t>(p.right)];
    if (exchangeSides) std::swap(left, right);
    order.Entries(t) = {left, right};
  }
  return order;
}

}  // namespace kit::experiment
