// The exported study in a real headless Chromium, from file://, driven by
// keys as a subject drives it:
//
//   node run_session.mjs SCENARIO --wendro W --reference R --orvik O --work DIR [--shots DIR]
//   node run_session.mjs --list
//
// Each scenario exports web/tests/study/ with `wendro --web` into DIR, runs
// the page, and compares what it saves with what the desktop program
// (the reference program, through the desktop's run state) writes for the
// same study, seed and answers. Exit 0 passed, 1 failed, 77 skipped (no
// Chromium). --shots keeps a screenshot of each kind of screen.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { Browser, findChromium } from './cdp.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const studyFolder = join(here, '..', 'study');
const StimulusCount = 8;
const TrialCount = 28;
const HtmlLabel = '<img src=x onerror="alert(1)">';

// The answer to real trial t: a mixture of both sides.
const answerTo = (t) => (t % 3 === 0 || t % 5 === 1 ? 'r' : 'l');
const answers = Array.from({ length: TrialCount }, (_, k) => answerTo(k + 1)).join('');

function options() {
  const args = process.argv.slice(2);
  const named = { scenario: args[0] };
  for (let k = 1; k + 1 < args.length; k += 2) named[args[k].replace(/^--/, '')] = args[k + 1];
  return named;
}

class Failure extends Error {}
function expect(condition, what) {
  if (!condition) throw new Failure(what);
}
function expectEqual(actual, expected, what) {
  if (actual !== expected) throw new Failure(`${what}\n  expected: ${JSON.stringify(expected)}\n  actual:   ${JSON.stringify(actual)}`);
}

// RFC 4180 records of `text`.
function csvRecords(text) {
  const records = [];
  let fields = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        field += '"';
        ++i;
      } else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ',') {
      fields.push(field);
      field = '';
    } else if (c === '\r' && text[i + 1] === '\n') {
      fields.push(field);
      records.push(fields);
      fields = [];
      field = '';
      ++i;
    } else field += c;
  }
  if (field !== '' || fields.length > 0) records.push([...fields, field]);
  return records;
}

// The page's screen as a subject sees it, or null between screens.
const ScreenState = `(() => {
  const q = (s) => document.querySelector(s);
  if (q('.wendro-stopped')) return { screen: 'stopped', text: q('.wendro-stopped').innerText };
  if (q('#jspsych-html-button-response-stimulus')) return { screen: 'consent', text: q('#jspsych-html-button-response-stimulus').textContent };
  if (q('#jspsych-survey-text-next')) return { screen: 'questionnaire' };
  if (q('.wendro-download')) return { screen: 'end', text: q('.wendro-text').textContent, saved: q('.wendro-save-state').dataset.saved, state: q('.wendro-save-state').textContent };
  if (q('.wendro-name')) return { screen: 'prompt', text: q('.wendro-text').textContent };
  if (q('.wendro-go')) return { screen: 'text', text: q('.wendro-text').textContent, button: q('.wendro-go').textContent };
  if (q('.wendro-next')) return { screen: 'next' };
  if (q('.wendro-save-state')) return null;
  const shown = q('.wendro-screen[data-onset="taken"]');
  if (shown && q('.wendro-answer')) {
    const cell = (side) => {
      const c = q('.wendro-stimulus.wendro-' + side);
      const label = c.querySelector('.wendro-picture-label');
      return { label: label ? label.textContent : c.textContent, picture: !!c.querySelector('img') };
    };
    return { screen: 'pair', corner: q('.wendro-corner') ? q('.wendro-corner').textContent : '',
             left: cell('left'), right: cell('right'),
             buttons: [...document.querySelectorAll('.wendro-answer')].map((b) => b.textContent),
             strayImages: document.querySelectorAll('img[src="x"]').length };
  }
  return null;
})()`;

class Session {
  constructor(page, shots) {
    this.page = page;
    this.shots = shots;
    this.shotKinds = new Set();
    this.trialsShown = [];
    this.pairs = [];
  }

  async shoot(kind) {
    if (!this.shots || this.shotKinds.has(kind)) return;
    this.shotKinds.add(kind);
    await this.page.screenshot(join(this.shots, `${String(this.shotKinds.size).padStart(2, '0')}-${kind}.png`));
  }

  async state(what) {
    return this.page.waitFor(ScreenState, what);
  }

  // Drives the page by keys until `until(state)` holds; returns that state.
  async drive(until, name = null) {
    for (let steps = 0; steps < 400; ++steps) {
      const state = await this.state('a screen');
      if (until(state)) return state;
      switch (state.screen) {
        case 'prompt':
          await this.shoot('name-prompt');
          expect(name !== null, 'the name was asked for, though the address gives it');
          await this.page.evaluate(`document.querySelector('.wendro-name').select()`);
          await this.page.type(name);
          await this.page.press('Enter');
          break;
        case 'text':
          await this.shoot(state.text === '本番を始めます' ? 'announce' : 'instructions');
          await this.page.press(this.pairs.length % 2 === 0 ? ' ' : 'Enter');
          break;
        case 'next':
          await this.shoot('next');
          await this.page.press(this.pairs.length % 2 === 0 ? 'Enter' : ' ');
          break;
        case 'pair': {
          this.pairs.push(state);
          expect(state.strayImages === 0, 'a label made an element of the page');
          if (state.corner === '練習') {
            await this.shoot('practice');
            await this.page.press('ArrowLeft');
          } else {
            const t = Number(state.corner.split(' / ')[0]);
            expectEqual(state.corner, `${t} / ${TrialCount}`, 'the progress of a trial');
            await this.shoot(state.left.picture || state.right.picture ? 'trial-picture' : 'trial');
            this.trialsShown.push(t);
            await this.page.press(answerTo(t) === 'r' ? 'ArrowRight' : 'ArrowLeft');
          }
          break;
        }
        case 'consent':
        case 'questionnaire':
        case 'end':
        case 'stopped':
          throw new Failure(`the page reached its ${state.screen} screen early: ${state.text}`);
      }
    }
    throw new Failure('the session did not end within 400 steps');
  }
}

async function waitForFile(path, what) {
  for (let k = 0; k < 500; ++k) {
    if (existsSync(path)) {
      const text = readFileSync(path, 'utf8');
      if (text.length > 0 && text.endsWith('\r\n')) return text;
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  throw new Failure(`no ${what} at ${path}`);
}

// The desktop's log of the same study, seed, subject and answers.
function desktopLog(o, seed, subject) {
  const log = join(o.work, `desktop-${subject}.csv`);
  rmSync(log, { force: true });
  execFileSync(o.reference, ['log', join(studyFolder, 'study.txt'), seed, subject, answers, log, join(o.work, 'desktop-responses.txt')]);
  return readFileSync(log, 'utf8');
}

// The page's rows against the desktop's: equal in every column but rt_ms,
// which has one decimal, and interrupted, which is 1 for the trials of
// `interrupted` and 0 for the others.
function compareWithDesktop(web, desktop, interrupted = new Set()) {
  expect(web.endsWith('\r\n') && !web.replace(/\r\n/g, '').includes('\n'), 'the rows end in CR LF');
  const ours = csvRecords(web);
  const theirs = csvRecords(desktop);
  expectEqual(ours[0].join(','), theirs[0].join(','), 'the header is the desktop log\'s');
  expectEqual(ours.length, theirs.length, 'the number of rows');
  const rt = theirs[0].indexOf('rt_ms');
  const marked = theirs[0].indexOf('interrupted');
  for (let r = 1; r < ours.length; ++r) {
    expect(/^[0-9]+\.[0-9]$/.test(ours[r][rt]), `row ${r}: rt_ms "${ours[r][rt]}" has one decimal`);
    expectEqual(ours[r][marked], interrupted.has(r) ? '1' : '0', `row ${r}: interrupted`);
    const without = (row) => row.filter((_, c) => c !== rt && c !== marked).join('|');
    expectEqual(without(ours[r]), without(theirs[r]), `row ${r} but its rt_ms`);
  }
}

function exportStudy(o, ...options) {
  const web = join(o.work, 'web');
  rmSync(web, { recursive: true, force: true });
  execFileSync(o.wendro, ['--study', join(studyFolder, 'study.txt'), ...options, '--web', web], { stdio: ['ignore', 'ignore', 'inherit'] });
  return web;
}

// A server on the loopback that answers the page's POSTs with `statuses` in
// turn (the last one again after that), allowing any origin as a submit
// address's server must; it keeps each body.
async function rowServer(statuses) {
  const bodies = [];
  const server = createServer((request, response) => {
    response.setHeader('Access-Control-Allow-Origin', '*');
    response.setHeader('Access-Control-Allow-Methods', 'POST');
    response.setHeader('Access-Control-Allow-Headers', 'Content-Type');
    if (request.method === 'OPTIONS') {
      response.writeHead(204).end();
      return;
    }
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      bodies.push({ type: request.headers['content-type'], body: Buffer.concat(chunks).toString('utf8') });
      response.writeHead(statuses[Math.min(bodies.length - 1, statuses.length - 1)]).end();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/rows`, bodies, close: () => new Promise((resolve) => server.close(resolve)) };
}

// The session to its end screen by keys; returns the end state.
async function wholeSession(page, url) {
  await page.go(url);
  const session = new Session(page, null);
  return session.drive((s) => s.screen === 'end');
}

const Scenarios = {
  async a_whole_session_by_keys_saves_the_desktop_log(o, browser) {
    const web = exportStudy(o);
    const downloads = join(o.work, 'downloads');
    const page = await browser.newPage(downloads);
    await page.go(`${pathToFileURL(join(web, 'index.html'))}?subject=S1&seed=5`);
    const session = new Session(page, o.shots);
    const end = await session.drive((s) => s.screen === 'end');
    await session.shoot('end');
    expectEqual(end.text, 'ありがとうございました', 'the end screen thanks');
    expectEqual(end.saved, 'downloaded', 'without JATOS or a submit address the rows are downloaded');
    expectEqual(session.trialsShown.join(','), Array.from({ length: TrialCount }, (_, k) => k + 1).join(','), 'the trials shown');
    expectEqual(session.pairs.filter((p) => p.corner === '練習').length, 2, 'the practice pairs');
    expectEqual(session.pairs[0].buttons.join('|'), '左の方が好き|右の方が好き', 'the response buttons');
    const web_csv = await waitForFile(join(downloads, 'S1.csv'), 'download');
    compareWithDesktop(web_csv, desktopLog(o, '5', 'S1'));
    const check = spawnSync(o.orvik, ['--check', join(downloads, 'S1.csv')], { encoding: 'utf8' });
    expectEqual(check.status, 0, `orvik --check reads the rows: ${check.stdout}${check.stderr}`);
    expectEqual(page.dialogs.length, 0, 'no dialog opened');
  },

  async a_reload_resumes_at_the_next_unanswered_trial(o, browser) {
    const web = exportStudy(o);
    const downloads = join(o.work, 'downloads');
    const page = await browser.newPage(downloads);
    await page.go(`${pathToFileURL(join(web, 'index.html'))}?subject=S2&seed=77`);
    const session = new Session(page, null);
    // Left with the pair of trial 5 on the screen: it comes back, marked.
    await session.drive((s) => s.screen === 'pair' && s.corner === `5 / ${TrialCount}`);
    await page.reload();
    const back = await session.drive((s) => s.screen === 'pair' && s.corner !== '練習' || s.screen === 'text');
    expectEqual(back.screen === 'pair' ? back.corner : back.text, `5 / ${TrialCount}`, 'the pair on the screen at the reload');
    // Left after the answer to trial 10.
    await session.drive((s) => s.screen === 'next' && session.trialsShown.length === 10);
    await page.reload();
    const resumed = await session.drive((s) => s.screen === 'pair' && s.corner !== '練習' || s.screen === 'text');
    expectEqual(resumed.screen === 'pair' ? resumed.corner : resumed.text, `11 / ${TrialCount}`, 'the first pair after the reload');
    await session.drive((s) => s.screen === 'end');
    expectEqual(session.trialsShown.join(','), Array.from({ length: TrialCount }, (_, k) => k + 1).join(','), 'each trial once');
    const rows = await waitForFile(join(downloads, 'S2.csv'), 'download');
    expectEqual(csvRecords(rows).length, TrialCount + 1, 'the header and a row per trial');
    compareWithDesktop(rows, desktopLog(o, '77', 'S2'), new Set([5]));
  },

  async the_name_is_asked_and_a_reload_keeps_it(o, browser) {
    const web = exportStudy(o);
    const page = await browser.newPage(null);
    await page.go(`${pathToFileURL(join(web, 'index.html'))}?seed=9`);
    const session = new Session(page, o.shots);
    const prompt = await session.state('the name prompt');
    expectEqual(prompt.screen, 'prompt', 'without a name in the address the page asks');
    expectEqual(prompt.text, 'あなたの名前を設定して下さい', 'the prompt\'s text');
    await session.drive((s) => s.screen === 'next' && session.trialsShown.length === 2, '被験者 A');
    await page.reload();
    const after = await session.drive((s) => s.screen === 'pair' && s.corner !== '練習' || s.screen === 'prompt');
    expectEqual(after.screen, 'pair', 'a reload goes on with the unfinished subject without asking again');
    expectEqual(after.corner, `3 / ${TrialCount}`, 'the next trial');
  },

  async a_label_with_html_shows_as_its_characters(o, browser) {
    const web = exportStudy(o);
    const page = await browser.newPage(null);
    await page.go(`${pathToFileURL(join(web, 'index.html'))}?subject=S3&seed=5`);
    const session = new Session(page, o.shots);
    const shown = await session.drive(
      (s) => s.screen === 'pair' && s.corner !== '練習' && (s.left.label === HtmlLabel || s.right.label === HtmlLabel),
    );
    await session.shoot('html-label');
    expectEqual(shown.strayImages, 0, 'the label made no element');
    expectEqual(page.dialogs.length, 0, 'no script of the label ran');
  },

  async the_rows_go_to_the_submit_address_tried_again(o, browser) {
    const server = await rowServer([503, 200]);
    try {
      const web = exportStudy(o, '--submit-url', server.url);
      const downloads = join(o.work, 'downloads');
      const page = await browser.newPage(downloads);
      const end = await wholeSession(page, `${pathToFileURL(join(web, 'index.html'))}?subject=S5&seed=5`);
      if (o.shots) await page.screenshot(join(o.shots, 'saved.png'));
      expectEqual(end.saved, 'server', 'the rows went to the server');
      expectEqual(end.state, '保存しました', 'the end screen says so');
      expectEqual(server.bodies.length, 2, 'one refused POST, then one taken');
      expectEqual(server.bodies[1].type, 'text/csv; charset=utf-8', 'the POST\'s type');
      compareWithDesktop(server.bodies[1].body, desktopLog(o, '5', 'S5'));
      expect(!existsSync(join(downloads, 'S5.csv')), 'nothing is downloaded when the server took the rows');
      // The page's policy lets it reach the submit address and nothing else.
      const other = await rowServer([200]);
      try {
        const reached = await page.evaluate(`fetch(${JSON.stringify(other.url)}, { method: 'POST', body: 'x' }).then(() => 'reached', () => 'blocked')`);
        expectEqual(reached, 'blocked', 'a POST to another address');
        expectEqual(other.bodies.length, 0, 'the other server heard nothing');
      } finally {
        await other.close();
      }
    } finally {
      await server.close();
    }
  },

  async a_server_that_never_takes_the_rows_leaves_them_to_download(o, browser) {
    const server = await rowServer([500]);
    try {
      const web = exportStudy(o, '--submit-url', server.url);
      const downloads = join(o.work, 'downloads');
      const page = await browser.newPage(downloads);
      const end = await wholeSession(page, `${pathToFileURL(join(web, 'index.html'))}?subject=S6&seed=6`);
      if (o.shots) await page.screenshot(join(o.shots, 'not-saved.png'));
      expectEqual(end.saved, 'failed', 'the rows were not saved');
      expectEqual(end.state, '保存できませんでした', 'the end screen says so');
      expectEqual(server.bodies.length, 4, 'the first try and three more');
      await page.evaluate(`document.querySelector('.wendro-download').click()`);
      compareWithDesktop(await waitForFile(join(downloads, 'S6.csv'), 'download'), desktopLog(o, '6', 'S6'));
    } finally {
      await server.close();
    }
  },

  async under_jatos_the_rows_are_its_result_data(o, browser) {
    const web = exportStudy(o);
    // What JATOS serves beside the page, reduced to what the page uses.
    writeFileSync(
      join(web, 'jatos.js'),
      `window.jatos = { urlQueryParameters: { PROLIFIC_PID: 'P7' }, submitted: [],
         onLoad(start) { setTimeout(start, 0); },
         submitResultData(text) { this.submitted.push(text); return Promise.resolve(); } };\n`,
    );
    const downloads = join(o.work, 'downloads');
    const page = await browser.newPage(downloads);
    const end = await wholeSession(page, `${pathToFileURL(join(web, 'index.html'))}?seed=7`);
    expectEqual(end.saved, 'jatos', 'the rows went to JATOS');
    expectEqual(end.state, '保存しました', 'the end screen says so');
    const submitted = await page.evaluate('window.jatos.submitted');
    expectEqual(submitted.length, 1, 'one result');
    compareWithDesktop(submitted[0], desktopLog(o, '7', 'P7'));
  },

  async a_consent_form_and_a_questionnaire_around_the_session(o, browser) {
    const web = exportStudy(o);
    // The guide's example, as a researcher writes it into timeline.js.
    writeFileSync(
      join(web, 'timeline.js'),
      `const consent = {
         type: jsPsychHtmlButtonResponse,
         stimulus: '<p>I have read the information sheet and agree to take part.</p>',
         choices: ['I agree'],
       };
       const questionnaire = { type: jsPsychSurveyText, questions: [{ prompt: 'Your age', name: 'age' }] };
       Wendro.run({ before: [consent], after: [questionnaire] });\n`,
    );
    const downloads = join(o.work, 'downloads');
    const page = await browser.newPage(downloads);
    await page.go(`${pathToFileURL(join(web, 'index.html'))}?subject=S8&seed=8`);
    const session = new Session(page, o.shots);
    const consent = await session.state('the consent form');
    expectEqual(consent.screen, 'consent', 'the first screen');
    await session.shoot('consent');
    await page.evaluate(`document.querySelector('#jspsych-html-button-response-btngroup button').click()`);
    await session.drive((s) => s.screen === 'questionnaire');
    await session.shoot('questionnaire');
    await page.evaluate(`document.querySelector('#input-0').value = '31'; document.querySelector('#jspsych-survey-text-next').click()`);
    const end = await session.drive((s) => s.screen === 'end');
    expectEqual(end.saved, 'downloaded', 'the rows are downloaded');
    const rows = csvRecords(await waitForFile(join(downloads, 'S8.csv'), 'download'));
    const desktop = csvRecords(desktopLog(o, '8', 'S8'));
    expectEqual(rows[0].join(','), `${desktop[0].join(',')},age`, 'the answer\'s column after the desktop\'s');
    expectEqual(rows.length, TrialCount + 1, 'a row per trial');
    for (let r = 1; r < rows.length; ++r) expectEqual(rows[r][rows[r].length - 1], '31', `row ${r}: the answer`);
    const withoutAnswer = rows.map((row) => row.slice(0, -1).map((f) => (/[",\r\n]/.test(f) ? `"${f.replace(/"/g, '""')}"` : f)).join(',') + '\r\n').join('');
    compareWithDesktop(withoutAnswer, desktopLog(o, '8', 'S8'));
  },

  async a_missing_picture_stops_the_start_with_its_name(o, browser) {
    const web = exportStudy(o);
    unlinkSync(join(web, 'stimuli', 'pear.png'));
    const page = await browser.newPage(null);
    await page.go(`${pathToFileURL(join(web, 'index.html'))}?subject=S4&seed=5`);
    const state = await page.waitFor(ScreenState, 'a screen');
    if (o.shots) await page.screenshot(join(o.shots, '90-missing-picture.png'));
    expectEqual(state.screen, 'stopped', 'the start stops');
    expect(state.text.includes('stimuli/pear.png'), `the stop names the picture: ${state.text}`);
  },
};

async function main() {
  const o = options();
  if (o.scenario === '--list') {
    console.log(Object.keys(Scenarios).join('\n'));
    return 0;
  }
  const scenario = Scenarios[o.scenario];
  if (!scenario) {
    console.error(`unknown scenario ${o.scenario}; --list lists them`);
    return 2;
  }
  const chromium = findChromium();
  if (!chromium) {
    console.log('SKIP: no Chromium at /usr/bin/chromium (Debian: apt-get install chromium; scripts/setup.sh installs it)');
    return 77;
  }
  // A fresh folder: a file left by an earlier run must not pass for this one's.
  rmSync(o.work, { recursive: true, force: true });
  mkdirSync(o.work, { recursive: true });
  if (o.shots) {
    o.shots = join(o.shots, o.scenario);
    rmSync(o.shots, { recursive: true, force: true });
    mkdirSync(o.shots, { recursive: true });
  }
  const browser = await Browser.launch(chromium);
  try {
    await scenario(o, browser);
    console.log(`PASS ${o.scenario}`);
    return 0;
  } catch (error) {
    console.error(`FAIL ${o.scenario}: ${error instanceof Failure ? error.message : error.stack}`);
    return 1;
  } finally {
    await browser.close();
  }
}

process.exitCode = await main();
