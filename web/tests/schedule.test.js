// The port of the desktop program's order and practice pairs: the engine
// against its known output, the order's properties, and (with the desktop
// reference program named in WENDRO_DESKTOP_REFERENCE) the same order and
// sides as the C++ schedule for every stimulus count and many seeds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';

import { Mt19937_64, parseSeed } from '../src/random.js';
import { balancedSchedule, practicePairs, trialCountFor } from '../src/schedule.js';

const shown = (pairs) => pairs.map((p) => `${p.left} ${p.right}`).join(',');

// Small seeds, the ends of the range and powers of two, and large seeds
// drawn from a fixed engine.
function seeds() {
  const list = [];
  for (let s = 0n; s < 40n; ++s) list.push(s);
  list.push(5489n, 1n << 31n, 1n << 32n, (1n << 32n) - 1n, 1n << 63n, (1n << 63n) - 1n, (1n << 64n) - 1n);
  const random = new Mt19937_64(20240501n);
  for (let k = 0; k < 20; ++k) list.push(random.next());
  return list;
}

test('the engine is std::mt19937_64: its 10000th word from the default seed', () => {
  const random = new Mt19937_64(5489n);
  let word = 0n;
  for (let k = 0; k < 10000; ++k) word = random.next();
  assert.equal(word, 9981545732273789042n);
});

test('a seed is read as the desktop --seed reads it', () => {
  const cases = [
    ['0', 0n],
    ['18446744073709551615', 18446744073709551615n],
    ['0007', 7n],
    ['18446744073709551616', null],
    ['-1', null],
    ['+1', null],
    ['1e3', null],
    [' 1', null],
    ['', null],
    [undefined, null],
  ];
  for (const [text, expected] of cases) assert.equal(parseSeed(text), expected, `seed text ${JSON.stringify(text)}`);
});

test('without a seed eight stimuli take the designed order', () => {
  assert.equal(
    shown(balancedSchedule(8)),
    '1 2,8 4,7 5,6 1,3 2,5 8,6 7,1 3,2 4,8 6,7 1,4 3,5 2,7 8,1 4,3 5,2 6,8 1,5 4,6 3,7 2,1 5,4 6,3 7,2 8,5 6,4 7,3 8',
  );
});

test('every order shows each pair once, apart and balanced', () => {
  for (let n = 2; n <= 20; ++n) {
    for (const seed of [null, 0n, 1n, 77n, (1n << 64n) - 1n]) {
      const order = balancedSchedule(n, seed);
      const where = `n = ${n}, seed ${seed}`;
      assert.equal(order.length, trialCountFor(n), where);
      const pairs = new Set(order.map((p) => `${Math.min(p.left, p.right)} ${Math.max(p.left, p.right)}`));
      assert.equal(pairs.size, order.length, `${where}: a pair shown twice`);
      const leftCount = new Array(n + 1).fill(0);
      order.forEach((p, t) => {
        leftCount[p.left] += 1;
        if (n >= 5 && t > 0) {
          const q = order[t - 1];
          assert.ok(![q.left, q.right].includes(p.left) && ![q.left, q.right].includes(p.right), `${where}: trials ${t} and ${t + 1} share a stimulus`);
        }
      });
      for (let s = 1; s <= n; ++s) {
        const right = n - 1 - leftCount[s];
        assert.ok(Math.abs(leftCount[s] - right) <= 1, `${where}: stimulus ${s} is ${leftCount[s]} times left, ${right} right`);
      }
    }
  }
});

test('the same order, sides and practice pairs as the desktop program', (t) => {
  const reference = process.env.WENDRO_DESKTOP_REFERENCE;
  if (!reference) {
    t.skip('WENDRO_DESKTOP_REFERENCE names no desktop reference program (the build\'s test sets it)');
    return;
  }
  const requests = [];
  for (let n = 2; n <= 20; ++n) {
    requests.push([n, null]);
    for (const seed of seeds()) requests.push([n, seed]);
  }
  const input = requests.map(([n, seed]) => `${n} ${seed === null ? '-' : seed}\n`).join('');
  const lines = execFileSync(reference, ['schedules'], { input, encoding: 'utf8', maxBuffer: 64 << 20 }).trimEnd().split('\n');
  assert.equal(lines.length, requests.length);
  let differences = 0;
  requests.forEach(([n, seed], k) => {
    const ours = `${n} ${seed === null ? '-' : seed}: ${shown(balancedSchedule(n, seed))}; ${shown(practicePairs(n, 10, seed))}`;
    if (ours !== lines[k] && differences++ < 5) assert.equal(ours, lines[k], `n = ${n}, seed ${seed}`);
  });
  assert.equal(differences, 0);
});

test('fewer practice pairs are the first of more, and every pair comes before one repeats', () => {
  for (const n of [2, 3, 5, 8]) {
    const ten = practicePairs(n, 10, 99n);
    for (let count = 0; count <= 10; ++count) assert.deepEqual(practicePairs(n, count, 99n), ten.slice(0, count));
    const distinct = new Set(ten.slice(0, Math.min(10, trialCountFor(n))).map((p) => `${Math.min(p.left, p.right)} ${Math.max(p.left, p.right)}`));
    assert.equal(distinct.size, Math.min(10, trialCountFor(n)), `n = ${n}`);
  }
});
