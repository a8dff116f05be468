// The 64-bit Mersenne Twister, std::mt19937_64 of C++: the same seed gives
// the same sequence of 64-bit words as the desktop program's engine, which the
// C++ standard fixes (its 10000th word from the default seed 5489 is
// 9981545732273789042). Words are BigInts in 0 .. 2^64 - 1.
// Matsumoto & Nishimura, ACM TOMACS 8 (1998); the 64-bit parameters of
// Nishimura, ACM TOMACS 10 (2000).

const N = 312;
const M = 156;
const MatrixA = 0xb5026f5aa96619e9n;
const UpperMask = 0xffffffff80000000n;
const LowerMask = 0x7fffffffn;

export class Mt19937_64 {
  // `seed`: a BigInt or a whole Number; taken modulo 2^64 as the C++ engine does.
  constructor(seed) {
    this.state = new Array(N);
    this.state[0] = BigInt.asUintN(64, BigInt(seed));
    for (let i = 1; i < N; ++i) {
      const previous = this.state[i - 1];
      this.state[i] = BigInt.asUintN(64, 6364136223846793005n * (previous ^ (previous >> 62n)) + BigInt(i));
    }
    this.index = N;
  }

  next() {
    if (this.index >= N) this.twist();
    let x = this.state[this.index++];
    x ^= (x >> 29n) & 0x5555555555555555n;
    x ^= (x << 17n) & 0x71d67fffeda60000n;
    x ^= (x << 37n) & 0xfff7eee000000000n;
    x ^= x >> 43n;
    return x;
  }

  twist() {
    const s = this.state;
    for (let i = 0; i < N; ++i) {
      const x = (s[i] & UpperMask) | (s[(i + 1) % N] & LowerMask);
      let shifted = x >> 1n;
      if (x & 1n) shifted ^= MatrixA;
      s[i] = s[(i + M) % N] ^ shifted;
    }
    this.index = 0;
  }
}

// A draw in 0 .. bound - 1 as the desktop program makes it: the engine's
// next word modulo `bound`, no library distribution.
export function draw(random, bound) {
  return Number(random.next() % BigInt(bound));
}

// Fisher-Yates from the last item down, each exchange with draw(i + 1).
export function shuffle(items, random) {
  for (let i = items.length - 1; i > 0; --i) {
    const j = draw(random, i + 1);
    [items[i], items[j]] = [items[j], items[i]];
  }
}

// A seed as the desktop program's --seed takes it: a whole number from 0 to
// 2^64 - 1 in decimal digits alone. Returns the BigInt, or null.
export function parseSeed(text) {
  if (typeof text !== 'string' || !/^[0-9]+$/.test(text)) return null;
  const value = BigInt(text);
  return value < 1n << 64n ? value : null;
}

// A fresh seed from the browser's (or Node's) cryptographic source.
export function drawSeed(crypto = globalThis.crypto) {
  const words = new Uint32Array(2);
  crypto.getRandomValues(words);
  return (BigInt(words[0]) << 32n) | BigInt(words[1]);
}
