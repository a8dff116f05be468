// What a session keeps in the browser's storage so that a reload, a tab
// opened again or a crash resumes at the next unanswered trial with the same
// order: per study and subject, the seed and the answers so far, and whether
// the session is finished; per study, the subject whose session is unfinished,
// so that a reload of a page without the name in its address resumes too.
//
// `storage` is window.localStorage or anything with getItem and setItem;
// when it refuses (storage turned off, full), the session goes on in memory.

export class SessionStore {
  constructor(storage, studyId) {
    this.storage = storage;
    this.prefix = `wendro/${studyId}/`;
    this.memory = new Map();
    this.failed = false;
  }

  read(key) {
    try {
      const text = this.storage ? this.storage.getItem(this.prefix + key) : null;
      if (text !== null) return JSON.parse(text);
    } catch {
      this.failed = true;
    }
    return this.memory.has(key) ? this.memory.get(key) : null;
  }

  write(key, value) {
    this.memory.set(key, value);
    try {
      if (value === null) this.storage.removeItem(this.prefix + key);
      else this.storage.setItem(this.prefix + key, JSON.stringify(value));
    } catch {
      this.failed = true;
    }
  }

  // The subject of the study's unfinished session, or null.
  unfinishedSubject() {
    const subject = this.read('unfinished');
    return typeof subject === 'string' ? subject : null;
  }

  // The kept state of `subject`'s session: { seed: decimal text, answers:
  // [...], finished: bool, shown: the trial whose pair was on the screen
  // unanswered, or 0 }, or null when there is none.
  session(subject) {
    const kept = this.read(`subject/${subject}`);
    if (!kept || typeof kept.seed !== 'string' || !Array.isArray(kept.answers)) return null;
    return { seed: kept.seed, answers: kept.answers, finished: kept.finished === true, shown: Number.isInteger(kept.shown) ? kept.shown : 0 };
  }

  // Keeps `subject`'s session after a change: a pair shown, an answer, or its end.
  keep(subject, state) {
    this.write(`subject/${subject}`, { seed: state.seed, answers: state.answers, finished: state.finished, shown: state.shown });
    if (state.finished) {
      if (this.unfinishedSubject() === subject) this.write('unfinished', null);
    } else {
      this.write('unfinished', subject);
    }
  }
}
