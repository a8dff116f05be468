// How soon an exported page is ready for the first trial: from the start of
// the navigation to the frame that shows the first pair (the page's own
// clock, performance.now(), read when the pair is seen), in a headless
// Chromium already running. Prints "MEDIAN [MIN..MAX]" in ms over RUNS pages.
//
//   node page_ready.mjs INDEX_HTML RUNS
import { pathToFileURL } from 'node:url';

import { Browser, findChromium } from './cdp.mjs';

const [index, runsText] = process.argv.slice(2);
const chromium = findChromium();
if (!chromium) {
  console.log('no Chromium');
  process.exit(0);
}
const browser = await Browser.launch(chromium);
const times = [];
try {
  for (let run = 0; run < Number(runsText); ++run) {
    const page = await browser.newPage(null);
    // A subject of its own each time: nothing is resumed.
    await page.go(`${pathToFileURL(index)}?subject=bench${run}&seed=${run}`);
    times.push(await page.waitFor(`document.querySelector('.wendro-screen[data-onset="taken"]') && performance.now()`, 'the first pair', 20000));
    await page.send('Page.close').catch(() => {});
  }
} finally {
  await browser.close();
}
times.sort((a, b) => a - b);
const median = times.length % 2 ? times[(times.length - 1) / 2] : (times[times.length / 2 - 1] + times[times.length / 2]) / 2;
console.log(`${median.toFixed(1)} [${times[0].toFixed(1)}..${times[times.length - 1].toFixed(1)}]`);
