// One subject's session: who, which seed, the order and practice pairs that
// follow from them, and the answers so far, kept in the store after every
// answer. A session of a subject whose answers the store already holds takes
// its seed from there, whatever the address says, so the order stays the one
// those answers were given in.

import { balancedSchedule, practicePairs } from './schedule.js';
import { parseSeed, drawSeed } from './random.js';

export class SubjectSession {
  // `seedText`: the address's seed (decimal text) or null; `newSeed`: draws
  // one when neither the store nor the address gives it.
  constructor(study, store, subject, seedText, newSeed = drawSeed) {
    this.study = study;
    this.store = store;
    this.subject = subject;
    const kept = store.session(subject);
    this.shown = 0;
    if (kept && (kept.answers.length > 0 || kept.finished || seedText === null)) {
      this.seed = parseSeed(kept.seed) ?? newSeed();
      this.answers = kept.answers;
      this.finished = kept.finished;
      this.shown = kept.shown;
    } else {
      this.seed = seedText === null ? newSeed() : parseSeed(seedText);
      this.answers = [];
      this.finished = false;
    }
    if (this.seed === null) throw new RangeError(`the seed is a whole number from 0 to 18446744073709551615: "${seedText}"`);
    this.resumed = this.answers.length > 0 && !this.finished;
    const count = study.stimuli.length;
    this.order = balancedSchedule(count, this.seed);
    this.practice = practicePairs(count, study.practice, this.seed);
    this.keep();
  }

  get seedText() {
    return this.seed.toString();
  }

  // Trial numbers run from 1; the next one not yet answered.
  get nextTrial() {
    return this.answers.length + 1;
  }

  get trialCount() {
    return this.order.length;
  }

  // Whether trial `trial` was on the screen, unanswered, when the page was
  // left: its answer is then marked interrupted.
  wasInterrupted(trial) {
    return this.shown === trial;
  }

  // The pair of trial `trial` has reached the screen.
  pairShown(trial) {
    if (trial !== this.nextTrial || this.shown === trial) return;
    this.shown = trial;
    this.keep();
  }

  // The answer to trial `trial` (which must be the next): the side chosen,
  // the response time in ms, and whether it was interrupted.
  answer(trial, choice, rtMs, interrupted = false) {
    if (trial !== this.nextTrial) return false;
    const { left, right } = this.order[trial - 1];
    this.answers.push({ trial, left, right, choice, rtMs, interrupted: interrupted === true });
    this.keep();
    return true;
  }

  finish() {
    this.finished = true;
    this.keep();
  }

  keep() {
    this.store.keep(this.subject, { seed: this.seedText, answers: this.answers, finished: this.finished, shown: this.shown });
  }

  // What the rows need besides the answers: labels 1-based by stimulus number.
  rowContext() {
    return { subject: this.subject, seed: this.seedText, labels: [''].concat(this.study.stimuli.map((s) => s.label)) };
  }
}
