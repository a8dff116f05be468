// A screen of text as a jsPsych plugin: the instructions with 開始, "本番を
// 始めます" with 開始 (after Next, as the last practice trial ends, and
// taking no key for its first 0.5 s, so a space pressed by habit does not
// start the trials), the name prompt (a text field, its label, and OK).
// Space or Enter is the button (in the name field Enter alone, as space is
// typed). The text goes in as text, its line breaks kept.
//
// data: response (the name field's text, or null).

import { element, freshPress, GoKeys } from './dom.js';

function info() {
  const { ParameterType } = globalThis.jsPsychModule;
  return {
    name: 'wendro-text-screen',
    version: '1.0.0',
    parameters: {
      text: { type: ParameterType.STRING, default: '' },
      button: { type: ParameterType.STRING, default: null },
      input: { type: ParameterType.STRING, default: null },
      label: { type: ParameterType.STRING, default: '' },
      // A Next button (this text) shown first, alone.
      next: { type: ParameterType.STRING, default: null },
      key_delay_ms: { type: ParameterType.INT, default: 0 },
      // Called with the trial's event on the button, before the screen ends
      // (a user's gesture, which the full screen needs).
      on_go: { type: ParameterType.FUNCTION, default: () => {} },
    },
    data: { response: { type: ParameterType.STRING } },
  };
}

export class TextScreenPlugin {
  static get info() {
    return info();
  }

  constructor(jsPsych) {
    this.jsPsych = jsPsych;
  }

  trial(displayElement, trial) {
    if (trial.next === null) {
      this.show(displayElement, trial);
      return;
    }
    const document = displayElement.ownerDocument;
    const screen = element(document, 'div', 'wendro-screen');
    const next = element(document, 'button', 'wendro-next', trial.next);
    next.type = 'button';
    screen.append(next);
    displayElement.replaceChildren(screen);
    let gone = false;
    const go = (event) => {
      if (gone) return;
      if (event.type === 'keydown') {
        if (!freshPress(event, GoKeys)) return;
        event.preventDefault();
      }
      gone = true;
      document.removeEventListener('keydown', go);
      this.show(displayElement, trial);
    };
    next.addEventListener('click', go);
    document.addEventListener('keydown', go);
  }

  show(displayElement, trial) {
    const document = displayElement.ownerDocument;
    const window = document.defaultView;
    const screen = element(document, 'div', 'wendro-screen');
    screen.append(element(document, 'div', trial.input === null ? 'wendro-text' : 'wendro-text wendro-prompt', trial.text));
    let field = null;
    if (trial.input !== null) {
      if (trial.label) screen.append(element(document, 'div', 'wendro-name-label', trial.label));
      field = element(document, 'input', 'wendro-name');
      field.type = 'text';
      field.value = trial.input;
      field.maxLength = 1024;
      screen.append(field);
    }
    displayElement.replaceChildren(screen);
    if (field) {
      field.focus();
      field.select();
    }
    if (trial.button === null) return;

    const button = element(document, 'button', 'wendro-go', trial.button);
    button.type = 'button';
    screen.append(button);
    let done = false;
    const keysFrom = window.performance.now() + trial.key_delay_ms;
    const go = (event) => {
      if (done) return;
      done = true;
      document.removeEventListener('keydown', onKey);
      trial.on_go(event);
      displayElement.replaceChildren();
      this.jsPsych.finishTrial({ response: field ? field.value : null });
    };
    const onKey = (event) => {
      if (!freshPress(event, field ? ['Enter'] : GoKeys)) return;
      event.preventDefault();
      if (event.timeStamp < keysFrom) return;
      go(event);
    };
    button.addEventListener('click', go);
    document.addEventListener('keydown', onKey);
  }
}
