// The paired trial as a jsPsych plugin: after Next (when asked for) and the
// interval (blank, or a "+"), two stimuli side by side (a name in large
// type, or a picture with its name small beneath), a mark in the top right
// corner (the progress, or the practice mark), and under each a button with
// the study's text. The left and right arrow keys answer as the buttons;
// space or Enter is Next. The response time runs from the first frame that
// shows the pair to the answering event's time stamp: the pair is put in
// the page, and the time stamp of the animation frame after the one that
// painted it is taken as its onset. An answer before that onset, or a key's
// auto-repeat, answers nothing.
//
// data: choice ('left' or 'right'), rt_ms, left and right (stimulus numbers).

import { element, freshPress, GoKeys } from './dom.js';

const ParameterNames = ['left', 'right', 'left_number', 'right_number', 'left_button', 'right_button', 'next',
  'wait_for_next', 'interval_ms', 'fixation', 'corner'];

function info() {
  const { ParameterType } = globalThis.jsPsychModule;
  const types = {
    left: ParameterType.OBJECT, right: ParameterType.OBJECT, left_number: ParameterType.INT,
    right_number: ParameterType.INT, left_button: ParameterType.STRING, right_button: ParameterType.STRING,
    next: ParameterType.STRING, wait_for_next: ParameterType.BOOL, interval_ms: ParameterType.INT,
    fixation: ParameterType.BOOL, corner: ParameterType.STRING,
  };
  // The pair is often known only when the trial starts: it may be filled in
  // by the node's on_start.
  const defaults = { left: null, right: null, left_number: 0, right_number: 0, left_button: '', right_button: '',
    wait_for_next: false, interval_ms: 0, fixation: false, corner: '', next: 'Next' };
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
    },
  };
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
      screen.append(stimulusElement(document, trial.left, 'left'), stimulusElement(document, trial.right, 'right'));
      if (trial.corner) screen.append(element(document, 'div', 'wendro-corner', trial.corner));
      const leftButton = element(document, 'button', 'wendro-answer wendro-left', trial.left_button);
      const rightButton = element(document, 'button', 'wendro-answer wendro-right', trial.right_button);
      leftButton.type = rightButton.type = 'button';
      screen.append(leftButton, rightButton);
      let onset = null;
      let answered = false;
      const answer = (choice, event) => {
        if (answered || onset === null) return;
        answered = true;
        listen(null);
        clear();
        this.jsPsych.finishTrial({
          choice,
          rt_ms: Math.max(0, event.timeStamp - onset),
          left: trial.left_number,
          right: trial.right_number,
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
      window.requestAnimationFrame(() =>
        window.requestAnimationFrame((time) => {
          onset = time;
          // For a test, or a researcher's check, that the pair now counts.
          screen.dataset.onset = 'taken';
        }),
      );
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
