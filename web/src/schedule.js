// The presentation order of a study and its practice pairs, the same as the
// desktop program's for the same stimulus count and seed (its
// experiment/balanced_schedule.cpp and PracticePairs in
// experiment/session.cpp, step for step, draw for draw).
//
// A trial is { left, right }: stimulus numbers 1..n shown on the left and on
// the right. Every unordered pair is shown once; for n >= 5 no stimulus is
// shown in two consecutive trials; the trials fall into rounds of n div 2 in
// which no stimulus is shown twice; each stimulus is on the left and on the
// right equally often, or within one.

import { Mt19937_64, draw, shuffle } from './random.js';

export const MinStimuli = 2;
export const MaxStimuli = 20;

export function trialCountFor(stimuli) {
  return (stimuli * (stimuli - 1)) / 2;
}

// The designed order of the eight fruits, used for n = 8 without a seed.
const Designed = [
  [1, 2], [8, 4], [7, 5], [6, 1], [3, 2], [5, 8], [6, 7], [1, 3], [2, 4], [8, 6], [7, 1], [4, 3], [5, 2], [7, 8],
  [1, 4], [3, 5], [2, 6], [8, 1], [5, 4], [6, 3], [7, 2], [1, 5], [4, 6], [3, 7], [2, 8], [5, 6], [4, 7], [3, 8],
];

function share(a, b) {
  return a.left === b.left || a.left === b.right || a.right === b.left || a.right === b.right;
}

// The circle method on stimuli 0..n-1: for even n stimulus n-1 stays fixed
// and m = n - 1 rotate, for odd n all m = n rotate around an empty place.
// Sides follow the rotational tournament: a beats b when (b - a) mod m lies
// in 1 .. (m - 1)/2.
function circleRounds(n) {
  const even = n % 2 === 0;
  const m = even ? n - 1 : n;
  const mod = (x) => ((x % m) + m) % m;
  const beats = (a, b) => {
    const d = mod(b - a);
    return d >= 1 && d <= (m - 1) / 2;
  };
  const rounds = [];
  for (let r = 0; r < m; ++r) {
    const round = [];
    if (even) round.push(r % 2 === 0 ? { left: r, right: n - 1 } : { left: n - 1, right: r });
    for (let k = 1; k <= (m - 1) >> 1; ++k) {
      const a = (r + k) % m;
      const b = mod(r - k);
      round.push(beats(a, b) ? { left: a, right: b } : { left: b, right: a });
    }
    rounds.push(round);
  }
  return rounds;
}

// The rounds one after another, each round's first and last pair chosen by
// a depth-first search so that no stimulus spans a join when `separate`;
// the other pairs of a round keep their order. Null when there is no chain.
function chainRounds(rounds, separate) {
  const used = rounds.map(() => false);
  const total = rounds.reduce((sum, round) => sum + round.length, 0);
  const order = [];
  const extend = (last) => {
    if (order.length === total) return true;
    for (let r = 0; r < rounds.length; ++r) {
      if (used[r]) continue;
      const round = rounds[r];
      const size = round.length;
      for (let first = 0; first < size; ++first) {
        if (separate && last && share(last, round[first])) continue;
        for (let end = 0; end < size; ++end) {
          if (size > 1 && end === first) continue;
          if (size === 1 && end !== first) continue;
          const mark = order.length;
          order.push(round[first]);
          for (let p = 0; p < size; ++p) if (p !== first && p !== end) order.push(round[p]);
          if (end !== first) order.push(round[end]);
          used[r] = true;
          if (extend(order[order.length - 1])) return true;
          used[r] = false;
          order.length = mark;
        }
      }
    }
    return false;
  };
  return extend(null) ? order : null;
}

// The order of trials 1..n(n-1)/2 for `stimuli` stimuli (2..20) and `seed`
// (a BigInt, or null for the order that depends on n alone).
export function balancedSchedule(stimuli, seed = null) {
  if (!Number.isInteger(stimuli) || stimuli < MinStimuli || stimuli > MaxStimuli)
    throw new RangeError(`a study has ${MinStimuli} to ${MaxStimuli} stimuli, not ${stimuli}`);
  if (stimuli === 8 && seed === null) return Designed.map(([left, right]) => ({ left, right }));

  const rounds = circleRounds(stimuli);
  const number = Array.from({ length: stimuli }, (_, s) => s + 1);
  let exchangeSides = false;
  if (seed !== null) {
    const random = new Mt19937_64(seed);
    shuffle(number, random);
    exchangeSides = draw(random, 2) === 1;
    shuffle(rounds, random);
    for (const round of rounds) shuffle(round, random);
  }
  const chain = chainRounds(rounds, stimuli >= 5);
  return chain.map((pair) => {
    const left = number[pair.left];
    const right = number[pair.right];
    return exchangeSides ? { left: right, right: left } : { left, right };
  });
}

// The stream of the practice pairs, apart from the one the order is drawn
// from: the bytes of "practice".
const PracticeStream = 0x7072616374696365n;

// `count` practice pairs of `stimuli` stimuli: different pairs as long as
// there are any left (then again from the start), each with its sides drawn.
export function practicePairs(stimuli, count, seed = null) {
  const pairs = [];
  for (let a = 1; a <= stimuli; ++a) for (let b = a + 1; b <= stimuli; ++b) pairs.push({ left: a, right: b });
  const random = new Mt19937_64((seed === null ? 0n : BigInt(seed)) ^ PracticeStream);
  const chosen = [];
  let left = [];
  while (chosen.length < count) {
    if (left.length === 0) left = pairs.slice();
    const pair = { ...left[draw(random, left.length)] };
    left = left.filter((p) => !(p.left === pair.left && p.right === pair.right));
    if (draw(random, 2) === 1) [pair.left, pair.right] = [pair.right, pair.left];
    chosen.push(pair);
  }
  return chosen;
}
