// The end of a session as a jsPsych plugin: the saving state ("保存中")
// while `save` runs, then the thanks, what became of the rows ("保存しまし
// た", "保存できませんでした", nothing after a download), and a button that
// downloads them again. It stays until the page is closed.

import { element } from './dom.js';

function info() {
  const { ParameterType } = globalThis.jsPsychModule;
  return {
    name: 'wendro-end-screen',
    version: '1.0.0',
    parameters: {
      // Returns a promise of 'jatos', 'server', 'downloaded', 'failed', or
      // 'kept' (an earlier visit saved them).
      save: { type: ParameterType.FUNCTION, default: async () => 'kept' },
      download: { type: ParameterType.FUNCTION, default: () => {} },
      texts: { type: ParameterType.OBJECT, default: {} },
    },
    data: { saved: { type: ParameterType.STRING } },
  };
}

export class EndScreenPlugin {
  static get info() {
    return info();
  }

  constructor(jsPsych) {
    this.jsPsych = jsPsych;
  }

  // Never finishes: the end screen is the last, and stays.
  trial(displayElement, trial) {
    const document = displayElement.ownerDocument;
    const texts = trial.texts;
    const screen = element(document, 'div', 'wendro-screen');
    const state = element(document, 'div', 'wendro-save-state', texts.saving);
    screen.append(state);
    displayElement.replaceChildren(screen);
    trial.save().then((saved) => this.showEnd(screen, state, saved, trial));
  }

  showEnd(screen, state, saved, trial) {
    const document = screen.ownerDocument;
    const texts = trial.texts;
    const shown = { jatos: texts.saved, server: texts.saved, failed: texts.not_saved }[saved] ?? '';
    state.textContent = shown;
    state.dataset.saved = saved;
    const button = element(document, 'button', 'wendro-download', texts.download);
    button.type = 'button';
    button.addEventListener('click', () => trial.download());
    screen.replaceChildren(element(document, 'div', 'wendro-text', texts.thanks), state, button);
  }
}
