// The paired trial as a jsPsych plugin: after Next (when asked for) and the
// interval (blank, or a "+"), two stimuli side by side (a name in large
// type, or a picture with its name small beneath), a mark in the top right
// corner (the progress, or the practice mark), and under each a button with
// the study's text. The left and right arrow keys answer as the buttons;
// space or Enter is Next. The response time runs from the first frame that
// shows the pair to the answering event's time stamp: the pair is put in
// the page, and the time stamp of the animation frame after the one that
// painted it is taken as its onset. An answer before that onset, or a key's
// auto-repeat, answers nothing. A name too wide for its side is drawn
// smaller, and the other name of the pair at the same size (likewise the
// labels beneath two pictures), so that neither side looks the larger.
//
// When the page is hidden while the pair is on the screen (another tab, the
// screen locked), the trial is marked interrupted and its time starts again
// from the first frame after the page shows again; `interrupted` marks a
// trial from the start (its pair was shown before the page was reloaded).
//
// data: choice ('left' or 'right'), rt_ms, left and right (stimulus numbers),
// interrupted.

import { element, freshPress, GoKeys } from './dom.js';

const ParameterNames = ['left', 'right', 'left_number', 'right_number', 'left_button', 'right_button', 'next',
  'wait_for_next', 'interval_ms', 'fixation', 'corner', 'interrupted', 'on_shown'];

function info() {
  const { ParameterType } = globalThis.jsPsychModule;
  const types = {
    left: ParameterType.OBJECT, right: ParameterType.OBJECT, left_number: ParameterType.INT,
    right_number: ParameterType.INT, left_button: ParameterType.STRING, right_button: ParameterType.STRING,
    next: ParameterType.STRING, wait_for_next: ParameterType.BOOL, interval_ms: ParameterType.INT,
    fixation: ParameterType.BOOL, corner: ParameterType.STRING, interrupted: ParameterType.BOOL,
    on_shown: ParameterType.FUNCTION,
  };
  // The pair is often known only when the trial starts: it may be filled in
  // by the node's on_start.
  const defaults = { left: null, right: null, left_number: 0, right_number: 0, left_button: '', right_button: '',
    wait_for_next: false, interval_ms: 0, fixation: false, corner: '', next: 'Next', interrupted: false,
    on_shown: () => {} };
  const parameters = {};
  for (const name of ParameterNames) parameters[name] = { type: types[name], default: defaults[name] };
  return {
    name: 'paired-choice',
    version: '1.0.0',
    parameters,
    data: {
      choice: { type: ParameterType.STRING },
      rt_ms: { type: ParameterType.FLOAT },
      left: { type: ParameterType.INT },
      right: { type: ParameterType.INT },
      interrupted: { type: ParameterType.BOOL },
    },
  };
}

// The widest a name is drawn at its full size: 7/8 of the distance between
// the centres of the two sides (a third of the width). Labels beneath
// pictures fit the picture's box.
function nameRoom(window) {
  return (window.innerWidth / 3) * (7 / 8);
}

// The box a picture is fitted to: a third of the width less a margin each
// side (the style sheet's max-width of a picture).
function pictureRoom(window) {
  return window.innerWidth / 3 - 0.05 * window.innerHeight;
}

// Draws every element of `elements` at the size that lets the widest fit
// `room` pixels, when it is wider at its own size.
function fitTogether(window, elements, room) {
  if (elements.length === 0) return;
  const widest = Math.max(...elements.map((e) => e.getBoundingClientRect().width));
  if (widest <= room) return;
  const size = parseFloat(window.getComputedStyle(elements[0]).fontSize) * (room / widest);
  for (const e of elements) e.style.fontSize = `${size}px`;
}

// One stimulus: { label, image } with image a loaded <img> to copy, or null.
function stimulusElement(document, stimulus, side) {
  const cell = element(document, 'div', `wendro-stimulus wendro-${side}`);
  if (stimulus.image) {
    cell.classList.add('wendro-picture');
    const picture = stimulus.image.cloneNode(false);
    picture.alt = '';
    cell.append(picture, element(document, 'div', 'wendro-picture-label', stimulus.label));
  } else {
    cell.textContent = stimulus.label;
  }
  return cell;
}

export class PairedChoicePlugin {
  static get info() {
    return info();
  }

  constructor(jsPsych) {
    this.jsPsych = jsPsych;
  }

  trial(displayElement, trial) {
    const document = displayElement.ownerDocument;
    const window = document.defaultView;
    const screen = element(document, 'div', 'wendro-screen');
    displayElement.replaceChildren(screen);
    let onKey = null;
    const listen = (handler) => {
      if (onKey) document.removeEventListener('keydown', onKey);
      onKey = handler;
      if (onKey) document.addEventListener('keydown', onKey);
    };
    const clear = () => screen.replaceChildren();

    const showPair = () => {
      clear();
      const cells = [stimulusElement(document, trial.left, 'left'), stimulusElement(document, trial.right, 'right')];
      screen.append(...cells);
      fitTogether(window, cells.filter((c) => !c.classList.contains('wendro-picture')), nameRoom(window));
      const labels = cells.map((c) => c.querySelector('.wendro-picture-label')).filter((l) => l);
      fitTogether(window, labels, pictureRoom(window));
      if (trial.corner) screen.append(element(document, 'div', 'wendro-corner', trial.corner));
      const leftButton = element(document, 'button', 'wendro-answer wendro-left', trial.left_button);
      const rightButton = element(document, 'button', 'wendro-answer wendro-right', trial.right_button);
      leftButton.type = rightButton.type = 'button';
      screen.append(leftButton, rightButton);
      let onset = null;
      let answered = false;
      let interrupted = trial.interrupted;
      let frames = 0;  // which request of the onset's frames is current
      const takeOnset = () => {
        const request = ++frames;
        window.requestAnimationFrame(() =>
          window.requestAnimationFrame((time) => {
            if (request !== frames || answered) return;
            onset = time;
            // For a test, or a researcher's check, that the pair now counts.
            screen.dataset.onset = 'taken';
            trial.on_shown();
          }),
        );
      };
      const onVisibility = () => {
        if (document.visibilityState === 'hidden') {
          interrupted = true;
          onset = null;
          delete screen.dataset.onset;
        } else {
          takeOnset();
        }
      };
      document.addEventListener('visibilitychange', onVisibility);
      const answer = (choice, event) => {
        if (answered || onset === null) return;
        answered = true;
        listen(null);
        document.removeEventListener('visibilitychange', onVisibility);
        clear();
        this.jsPsych.finishTrial({
          choice,
          rt_ms: Math.max(0, event.timeStamp - onset),
          left: trial.left_number,
          right: trial.right_number,
          interrupted,
        });
      };
      leftButton.addEventListener('click', (event) => answer('left', event));
      rightButton.addEventListener('click', (event) => answer('right', event));
      listen((event) => {
        if (freshPress(event, ['ArrowLeft'])) answer('left', event);
        else if (freshPress(event, ['ArrowRight'])) answer('right', event);
        else return;
        event.preventDefault();
      });
      takeOnset();
    };

    const afterInterval = () => {
      clear();
      if (trial.interval_ms <= 0) {
        showPair();
        return;
      }
      if (trial.fixation) screen.append(element(document, 'div', 'wendro-fixation', '+'));
      listen(null);
      window.setTimeout(showPair, trial.interval_ms);
    };

    if (!trial.wait_for_next) {
      afterInterval();
      return;
    }
    const next = element(document, 'button', 'wendro-next', trial.next);
    next.type = 'button';
    screen.append(next);
    let gone = false;
    const go = () => {
      if (gone) return;
      gone = true;
      afterInterval();
    };
    next.addEventListener('click', go);
    listen((event) => {
      if (!freshPress(event, GoKeys)) return;
      event.preventDefault();
      go();
    });
  }
}
