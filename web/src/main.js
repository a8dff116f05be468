// The session in a browser, as the desktop program runs it with a study
// file: the subject's name (from the address, else asked), the instructions
// with 開始, the practice pairs marked 練習, "本番を始めます" with 開始, the
// trials with their progress, then the rows saved and the thanks. Before the
// first screen every picture is loaded; one that fails stops the start with
// its name. After every answer the answers so far are in the browser's
// storage, and opening the page again resumes at the next unanswered trial.
//
// The page's timeline.js calls Wendro.run({ before, after }): jsPsych
// timeline nodes shown before the session (a consent form) and after the
// last trial, before the rows are saved (a questionnaire, whose answers
// become extra columns after the desktop's, the same on every row).

import { textsFor } from './texts.js';
import { SessionStore } from './storage.js';
import { SubjectSession } from './session.js';
import { subjectName, fromAddress } from './subject.js';
import { csvText, fileNameFor, unknownColumns } from './rows.js';
import { saveRows, downloadText } from './submit.js';
import { element } from './dom.js';
import { PairedChoicePlugin } from './plugin-paired-choice.js';
import { TextScreenPlugin } from './plugin-text-screen.js';
import { EndScreenPlugin } from './plugin-end-screen.js';

// The announcement before the real trials takes no key for this long, as
// the desktop's.
const AnnouncementKeyDelayMs = 500;

// Loads every picture of `stimuli` (those with one); resolves with the loaded
// images by index, or rejects with the path of the first that failed.
export function preloadPictures(window, stimuli) {
  return Promise.all(
    stimuli.map((stimulus) => {
      if (!stimulus.picture) return Promise.resolve(null);
      const image = new window.Image();
      const loaded = new Promise((resolve, reject) => {
        image.onload = () => resolve();
        image.onerror = () => reject(stimulus.picture);
      });
      image.src = stimulus.picture;
      return loaded
        .then(() => image.decode())
        .then(
          () => image,
          () => Promise.reject(stimulus.picture),
        );
    }),
  );
}

// A screen that stops the page: `lines` as text, nothing to press.
function stop(document, lines) {
  const screen = element(document, 'div', 'wendro-screen wendro-stopped');
  for (const line of lines) screen.append(element(document, 'div', 'wendro-text', line));
  document.body.replaceChildren(screen);
}

// The answers of researchers' questionnaires (jsPsych data with a response
// object), as columns; a name the desktop's columns already have gets
// "answer_" before it.
function questionnaireColumns(jsPsych, header) {
  const extra = new Map();
  for (const data of jsPsych.data.get().values()) {
    const response = data.response;
    if (!response || typeof response !== 'object' || Array.isArray(response)) continue;
    for (const [name, value] of Object.entries(response)) {
      const column = header.includes(name) ? `answer_${name}` : name;
      extra.set(column, Array.isArray(value) ? value.join(';') : value === null || value === undefined ? '' : String(value));
    }
  }
  return extra;
}

function addressParameters(window) {
  const parameters = new window.URLSearchParams(window.location.search);
  const jatos = window.jatos;
  if (jatos && jatos.urlQueryParameters)
    for (const [name, value] of Object.entries(jatos.urlQueryParameters)) if (!parameters.has(name)) parameters.set(name, value);
  return parameters;
}

export async function runStudy({ window, study, before = [], after = [] }) {
  const document = window.document;
  const texts = textsFor(study);
  document.title = texts.title;
  if (study.lang === 'en') document.documentElement.lang = 'en';

  const unknown = unknownColumns(study.columns);
  if (unknown.length > 0) {
    stop(document, [`The page cannot fill the columns ${unknown.join(', ')}: export the study again.`]);
    return;
  }
  let images;
  try {
    images = await preloadPictures(window, study.stimuli);
  } catch (failed) {
    stop(document, [texts.picture_failed, String(failed)]);
    return;
  }
  const stimuli = study.stimuli.map((stimulus, index) => ({ label: stimulus.label, image: images[index] }));

  let storage = null;
  try {
    storage = window.localStorage;
  } catch {
    // storage turned off: the session is kept in memory alone
  }
  const store = new SessionStore(storage, study.id);
  const address = fromAddress(addressParameters(window));
  let session = null;
  const begin = (name) => {
    session = new SubjectSession(study, store, subjectName(name), address.seed);
  };
  try {
    if (address.subject !== null) begin(address.subject);
    else if (store.unfinishedSubject() !== null) begin(store.unfinishedSubject());
  } catch {
    stop(document, [texts.bad_seed, address.seed]);
    return;
  }

  const jsPsych = window.jsPsychModule.initJsPsych({});
  const fullScreen = () => {
    if (study.fullscreen && !document.fullscreenElement && document.documentElement.requestFullscreen)
      document.documentElement.requestFullscreen().catch(() => {});
  };
  const fresh = () => !session.resumed && !session.finished;
  const timeline = [...before];
  // A node shown only when `condition` holds as it is reached.
  const when = (condition, node) => ({ timeline: [node], conditional_function: condition });

  timeline.push(
    when(() => session === null, {
      type: TextScreenPlugin,
      text: texts.name_prompt,
      label: texts.name_label,
      input: '?',
      button: texts.ok,
      on_go: fullScreen,
      on_finish: (data) => {
        try {
          begin(data.response);
        } catch {
          jsPsych.abortExperiment();
          stop(document, [texts.bad_seed, address.seed]);
        }
      },
    }),
  );
  if (study.instructions)
    timeline.push(when(fresh, { type: TextScreenPlugin, text: study.instructions, button: texts.start, on_go: fullScreen }));

  // A pair's node: the pair and its marks are set when it starts, from the
  // session as it is then.
  const pairTrial = (which, condition, on_finish = () => {}) => when(condition, {
    type: PairedChoicePlugin,
    left_button: texts.left_button,
    right_button: texts.right_button,
    next: texts.next,
    interval_ms: study.intervalMs,
    fixation: study.fixation,
    on_start: (trial) => {
      const { pair, ...marks } = which();
      Object.assign(trial, {
        left: stimuli[pair.left - 1],
        right: stimuli[pair.right - 1],
        left_number: pair.left,
        right_number: pair.right,
        ...marks,
      });
    },
    on_finish,
  });
  for (let p = 1; p <= study.practice; ++p)
    timeline.push(
      pairTrial(() => ({ pair: session.practice[p - 1], wait_for_next: p > 1, corner: texts.practice_mark }), fresh),
    );
  if (study.practice > 0)
    timeline.push(
      when(fresh, {
        type: TextScreenPlugin,
        next: texts.next,
        text: texts.announce,
        button: texts.start,
        key_delay_ms: AnnouncementKeyDelayMs,
        on_go: fullScreen,
      }),
    );

  const trialCount = (study.stimuli.length * (study.stimuli.length - 1)) / 2;
  for (let t = 1; t <= trialCount; ++t)
    timeline.push(
      pairTrial(
        () => ({
          pair: session.order[t - 1],
          wait_for_next: t > 1,
          corner: study.progress ? `${t} / ${trialCount}` : '',
          interrupted: session.wasInterrupted(t),
          on_shown: () => session.pairShown(t),
        }),
        () => !session.finished && t >= session.nextTrial,
        (data) => session.answer(t, data.choice, data.rt_ms, data.interrupted),
      ),
    );

  for (const node of after) timeline.push(when(() => !session.finished, node));

  const rows = () => csvText(study.columns, session.answers, session.rowContext(), questionnaireColumns(jsPsych, study.columns));
  const download = () => downloadText(document, fileNameFor(session.subject), rows());
  timeline.push({
    type: EndScreenPlugin,
    texts,
    download,
    save: async () => {
      if (session.finished) return 'kept';
      session.finish();
      return saveRows({
        csv: rows(),
        fileName: fileNameFor(session.subject),
        jatos: window.jatos && typeof window.jatos.submitResultData === 'function' ? window.jatos : null,
        submitUrl: study.submitUrl,
        fetch: (...args) => window.fetch(...args),
        download: (name, text) => downloadText(document, name, text),
        sleep: (ms) => new Promise((resolve) => window.setTimeout(resolve, ms)),
      });
    },
  });
  await jsPsych.run(timeline);
}

// Starts the session of the study the page holds (study.js) once the page,
// and under JATOS its API, is ready.
export function run({ before = [], after = [] } = {}) {
  const window = globalThis.window;
  const start = () => runStudy({ window, study: window.wendroStudy, before, after });
  if (window.jatos && typeof window.jatos.onLoad === 'function') window.jatos.onLoad(start);
  else if (window.document.readyState === 'loading') window.document.addEventListener('DOMContentLoaded', start);
  else start();
}

globalThis.Wendro = { run };
