// A subject's session as the browser keeps it: the rows it saves, the answers
// kept after each trial and taken up again by a reload, the subject's name as
// the desktop keeps it, and where the rows go at the end.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { csvField, csvText, fileNameFor, millisecondsText, unknownColumns } from '../src/rows.js';
import { SessionStore } from '../src/storage.js';
import { SubjectSession } from '../src/session.js';
import { balancedSchedule } from '../src/schedule.js';
import { subjectName, fromAddress } from '../src/subject.js';
import { saveRows } from '../src/submit.js';

const Header = ['subject', 'trial', 'left', 'right', 'left_label', 'right_label', 'choice', 'rt_ms', 'seed', 'interrupted'];

const study = {
  id: 'study-1',
  stimuli: ['りんご', 'なし', 'かき', 'バナナ', 'キウイ'].map((label) => ({ label, picture: null })),
  practice: 2,
  columns: Header,
};

// localStorage as a Map, optionally refusing every write.
class FakeStorage {
  constructor({ refuse = false } = {}) {
    this.items = new Map();
    this.refuse = refuse;
  }
  getItem(key) {
    return this.items.has(key) ? this.items.get(key) : null;
  }
  setItem(key, value) {
    if (this.refuse) throw new Error('QuotaExceededError');
    this.items.set(key, String(value));
  }
  removeItem(key) {
    this.items.delete(key);
  }
}

test('a row is written as the desktop log writes it', () => {
  const cases = [
    ['plain field', csvField('りんご'), 'りんご'],
    ['a comma is quoted', csvField('a,b'), '"a,b"'],
    ['a quote is doubled', csvField('<img src="x">'), '"<img src=""x"">"'],
    ['a line break is quoted', csvField('a\nb'), '"a\nb"'],
    ['one decimal, truncated', millisecondsText(734.1999), '734.1'],
    ['a tenth is not lost to binary fractions', millisecondsText(0.3), '0.3'],
    ['whole milliseconds', millisecondsText(12), '12.0'],
    ['a negative time is zero', millisecondsText(-3), '0.0'],
    ['no time is zero', millisecondsText(NaN), '0.0'],
  ];
  for (const [what, actual, expected] of cases) assert.equal(actual, expected, what);

  const text = csvText(Header, [
    { trial: 1, left: 3, right: 1, choice: 'right', rtMs: 812.25, interrupted: false },
    { trial: 2, left: 2, right: 5, choice: 'left', rtMs: 640, interrupted: true },
  ], { subject: 'S,1', seed: '18446744073709551615', labels: ['', 'りんご', 'なし', 'かき', 'バナナ', 'a"b'] });
  assert.equal(
    text,
    'subject,trial,left,right,left_label,right_label,choice,rt_ms,seed,interrupted\r\n' +
      '"S,1",1,3,1,かき,りんご,right,812.2,18446744073709551615,0\r\n' +
      '"S,1",2,2,5,なし,"a""b",left,640.0,18446744073709551615,1\r\n',
  );
});

test('questionnaire columns follow the desktop columns, the same on every row', () => {
  const text = csvText(Header.slice(0, 2), [{ trial: 1 }, { trial: 2 }], { subject: 'A', seed: '1', labels: [] }, new Map([['age', '31'], ['note', 'x,y']]));
  assert.equal(text, 'subject,trial,age,note\r\nA,1,31,"x,y"\r\nA,2,31,"x,y"\r\n');
});

test('a column the page cannot fill is found before the session starts', () => {
  assert.deepEqual(unknownColumns(Header), []);
  assert.deepEqual(unknownColumns([...Header, 'mood']), ['mood']);
});

test('the downloaded file is named after the subject', () => {
  const cases = [
    ['S17', 'S17.csv'],
    ['被験者 A', '被験者 A.csv'],
    ['a/b\\c:d', 'a_b_c_d.csv'],
    ['..', '_.csv'],
    ['', 'subject.csv'],
  ];
  for (const [subject, expected] of cases) assert.equal(fileNameFor(subject), expected, `subject ${JSON.stringify(subject)}`);
});

test("the subject's name is kept as the desktop keeps it", () => {
  const cases = [
    ['first line only', 'S1\r\nsecond', 'S1'],
    ['Japanese kept', '被験者Ａ', '被験者Ａ'],
    ['a character Shift-JIS lacks becomes ?', 'a😀b', 'a?b'],
    ['255 characters at most', 'x'.repeat(300), 'x'.repeat(255)],
    ['empty stays empty', '', ''],
  ];
  for (const [what, typed, expected] of cases) assert.equal(subjectName(typed), expected, what);
});

test("the name and seed come from the address, ours before a panel's", () => {
  const cases = [
    ['?subject=S1&seed=5', { subject: 'S1', seed: '5' }],
    ['?PROLIFIC_PID=5f2a&STUDY_ID=x', { subject: '5f2a', seed: null }],
    ['?workerId=A1B2&seed=', { subject: 'A1B2', seed: null }],
    ['?subject=S2&PROLIFIC_PID=5f2a', { subject: 'S2', seed: null }],
    ['?subject=&participant=p9', { subject: 'p9', seed: null }],
    ['', { subject: null, seed: null }],
  ];
  for (const [search, expected] of cases) assert.deepEqual(fromAddress(new URLSearchParams(search)), expected, search);
});

test('a reload takes up the kept answers and seed: no trial lost, none twice', () => {
  const storage = new FakeStorage();
  const first = new SubjectSession(study, new SessionStore(storage, study.id), 'S1', '42');
  assert.equal(first.nextTrial, 1);
  for (let t = 1; t <= 4; ++t) assert.ok(first.answer(t, t % 2 ? 'left' : 'right', 500 + t));
  assert.ok(!first.answer(7, 'left', 1), 'a trial out of turn is refused');
  assert.ok(!first.answer(4, 'left', 1), 'a trial answered already is refused');

  // The page opened again, its address without the seed, or with another.
  for (const seedText of [null, '99']) {
    const again = new SubjectSession(study, new SessionStore(storage, study.id), 'S1', seedText);
    assert.equal(again.seedText, '42', `seed ${seedText}`);
    assert.equal(again.nextTrial, 5);
    assert.ok(again.resumed);
    assert.deepEqual(again.order, balancedSchedule(5, 42n));
    assert.deepEqual(again.answers.map((a) => a.trial), [1, 2, 3, 4]);
  }
  assert.equal(new SessionStore(storage, study.id).unfinishedSubject(), 'S1');
  assert.equal(new SessionStore(storage, 'another-study').session('S1'), null, 'another study keeps its own');
});

test('a pair on the screen when the page was left comes back interrupted', () => {
  const storage = new FakeStorage();
  const first = new SubjectSession(study, new SessionStore(storage, study.id), 'S1', '7');
  first.answer(1, 'left', 300);
  first.pairShown(2);
  const again = new SubjectSession(study, new SessionStore(storage, study.id), 'S1', null);
  assert.ok(again.wasInterrupted(2));
  assert.ok(!again.wasInterrupted(3));
  again.answer(2, 'right', 200, again.wasInterrupted(2));
  assert.deepEqual(again.answers.map((a) => a.interrupted), [false, true]);
});

test('a finished session is not resumed, and the next subject is not taken for it', () => {
  const storage = new FakeStorage();
  const store = new SessionStore(storage, study.id);
  const session = new SubjectSession(study, store, 'S1', '3');
  for (let t = 1; t <= session.trialCount; ++t) session.answer(t, 'left', 1);
  session.finish();
  assert.equal(store.unfinishedSubject(), null);
  const again = new SubjectSession(study, new SessionStore(storage, study.id), 'S1', null);
  assert.ok(again.finished && !again.resumed);
});

test('without a seed one is drawn and kept; a bad one is refused', () => {
  const storage = new FakeStorage();
  const session = new SubjectSession(study, new SessionStore(storage, study.id), 'S9', null, () => 123456789012345678n);
  assert.equal(session.seedText, '123456789012345678');
  assert.throws(() => new SubjectSession(study, new SessionStore(storage, study.id), 'S10', '-1'), RangeError);
});

test('storage that refuses writes leaves the session going in memory', () => {
  const store = new SessionStore(new FakeStorage({ refuse: true }), study.id);
  const session = new SubjectSession(study, store, 'S1', '5');
  assert.ok(session.answer(1, 'left', 10));
  assert.equal(store.session('S1').answers.length, 1);
  assert.ok(store.failed);
});

// A fetch that answers `statuses` in turn (a number is a response's status,
// 'down' a network failure), recording each call.
function fakeFetch(statuses) {
  const calls = [];
  const fetch = async (url, init) => {
    calls.push({ url, init });
    const status = statuses[Math.min(calls.length - 1, statuses.length - 1)];
    if (status === 'down') throw new TypeError('Failed to fetch');
    return { ok: status >= 200 && status < 300, status };
  };
  return { fetch, calls };
}

test('the rows go to JATOS, the submit address (tried again) or a download', async () => {
  const sleeps = [];
  const sleep = async (ms) => void sleeps.push(ms);
  const downloads = [];
  const download = (name, text) => downloads.push([name, text]);
  const base = { csv: 'subject\r\nS1\r\n', fileName: 'S1.csv', jatos: null, submitUrl: null, sleep, download };

  const submitted = [];
  const jatos = { submitResultData: async (text) => void submitted.push(text) };
  assert.equal(await saveRows({ ...base, jatos, submitUrl: 'https://x.org/s', fetch: fakeFetch([200]).fetch }), 'jatos');
  assert.deepEqual(submitted, [base.csv]);

  const flaky = fakeFetch(['down', 503, 200]);
  assert.equal(await saveRows({ ...base, submitUrl: 'https://x.org/s', fetch: flaky.fetch }), 'server');
  assert.equal(flaky.calls.length, 3);
  assert.deepEqual(sleeps, [1000, 2000]);
  assert.equal(flaky.calls[0].init.method, 'POST');
  assert.equal(flaky.calls[0].init.body, base.csv);
  assert.equal(flaky.calls[0].init.headers['Content-Type'], 'text/csv; charset=utf-8');

  sleeps.length = 0;
  const down = fakeFetch(['down']);
  assert.equal(await saveRows({ ...base, submitUrl: 'https://x.org/s', fetch: down.fetch }), 'failed');
  assert.equal(down.calls.length, 4);
  assert.deepEqual(sleeps, [1000, 2000, 4000]);
  assert.deepEqual(downloads, [], 'a failed submission downloads nothing by itself');

  assert.equal(await saveRows({ ...base, fetch: down.fetch }), 'downloaded');
  assert.deepEqual(downloads, [['S1.csv', base.csv]]);

  const refusing = { submitResultData: async () => Promise.reject(new Error('offline')) };
  assert.equal(await saveRows({ ...base, jatos: refusing }), 'failed');
});
