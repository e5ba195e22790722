// What the web page's journal of the points costs, in headless Chromium,
// beside the same page with the journal off in the same run (rounds in
// turns, on and off, each first in every other round):
//   - click to changed pixels: from the pointer press to the first
//     putImageData after it and to the next frame after that (CLICKS a
//     round, each at rest on a new place, as bench/web_bench.js measures)
//   - the journal's write per change: the time localStorage.setItem takes
//     for the journal's item, for the first CLICKS points, and in the
//     first round once the journal holds about 1,000 records (its largest
//     before it is written anew)
// Usage: node bench/web_journal.js [BUILD-WEB-FOLDER] [ROUNDS] [CLICKS]
// (NODE_PATH as tests/web/run.sh sets it; default 5 rounds of 20 clicks).
// It prints medians and ranges and asserts nothing.
'use strict';

const path = require('path');
const web = require('../tests/web/page.js');

const folder = path.resolve(process.argv[2] ||
                            path.join(__dirname, '..', 'build-web'));
const rounds = Number(process.argv[3] || 5);
const clicks = Number(process.argv[4] || 20);

// In the page: each press's way to the canvas, and each write of the
// journal's item.
function watch() {
  const presses = [];
  const writes = [];
  let pending = null;
  window.addEventListener('pointerdown', (e) => {
    pending = { pressed: e.timeStamp, drawn: 0, shown: 0 };
  }, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    if (pending && pending.drawn === 0) {
      pending.drawn = performance.now();
      const p = pending;
      requestAnimationFrame(() => {
        p.shown = performance.now();
        presses.push(p);
      });
      pending = null;
    }
  };
  const set = Storage.prototype.setItem;
  Storage.prototype.setItem = function (key, value) {
    const t = performance.now();
    set.call(this, key, value);
    if (key === 'kazmap.journal') {
      writes.push({ ms: performance.now() - t, bytes: value.length });
    }
  };
  window.kazmapBench = { presses, writes };
}

async function round(browser, url, journal, large1000) {
  const { page } = await web.openPage(browser, url,
                                      { width: 800, height: 600 });
  try {
    await page.evaluate((on) => {
      localStorage.setItem('kazmap.aids', JSON.stringify({ journal: on }));
    }, journal);
    await page.evaluateOnNewDocument(watch);
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.kazmap !== undefined);
    await web.startByHand(page, 'STAGE1');
    const box = await web.canvasBox(page);
    for (let i = 0; i < clicks; ++i) {
      await page.mouse.move(box.x + 30 + (i * 23) % 460,
                            box.y + 40 + (i * 37) % 300);
      await new Promise((r) => setTimeout(r, 150));
      await page.mouse.down();
      await page.mouse.up();
      await web.until(async () => (await page.evaluate(
          () => window.kazmapBench.presses.length)) > i, 5000,
      'the click drawn');
    }
    // Places and takes back one point until the journal holds 1,000
    // records, then times the writes at that size.
    let large = [];
    if (journal && large1000) {
      await page.mouse.move(box.x + 200, box.y + 200);
      const records = () => page.evaluate(() => {
        const raw = localStorage.getItem('kazmap.journal') || '';
        return raw.split('\n').length - 2;
      });
      for (let i = 0; await records() < 920; i += 40) {
        for (let j = 0; j < 40; ++j) {
          await page.mouse.click(box.x + 200, box.y + 200,
                                 { button: j % 2 ? 'right' : 'left' });
        }
      }
      for (let i = 0; await records() < 960; ++i) {
        await page.mouse.click(box.x + 200, box.y + 200,
                               { button: i % 2 ? 'right' : 'left' });
      }
      // (Changes that come in one task are written together.)
      const before = await page.evaluate(() => window.kazmapBench.writes.length);
      const at = await records();
      for (let i = 0; i < 8; ++i) {
        await page.mouse.click(box.x + 200, box.y + 200,
                               { button: i % 2 ? 'right' : 'left' });
      }
      // (Past 1,000 records the journal is written anew, shorter.)
      await web.until(async () => {
        const n = await records();
        return n >= at + 8 || n < at;
      }, 5000, 'the writes');
      large = (await page.evaluate(() => window.kazmapBench.writes))
                  .slice(before);
    }
    const seen = await page.evaluate(() => window.kazmapBench);
    const timed = seen.presses.slice(0, clicks);
    return {
      drawn: timed.map((p) => p.drawn - p.pressed),
      shown: timed.map((p) => p.shown - p.pressed),
      writes: seen.writes.slice(0, clicks).map((w) => w.ms),
      large: large.map((w) => w.ms),
      largeBytes: large.length ? large[large.length - 1].bytes : 0,
    };
  } finally {
    await page.close();
  }
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  const m = v.length >> 1;
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

function range(values) {
  const v = [...values].sort((a, b) => a - b);
  return `${v[0].toFixed(3)}-${v[v.length - 1].toFixed(3)}`;
}

async function main() {
  const server = await web.serve(folder);
  const browser = await web.launch();
  const on = { drawn: [], shown: [], writes: [], large: [], largeBytes: 0 };
  const off = { drawn: [], shown: [] };
  try {
    for (let r = 0; r < rounds; ++r) {
      // (Each goes first in every other round.)
      for (const journal of r % 2 ? [false, true] : [true, false]) {
        const got = await round(browser, server.url, journal, r === 0);
        const into = journal ? on : off;
        into.drawn.push(...got.drawn);
        into.shown.push(...got.shown);
        if (journal) {
          on.writes.push(...got.writes);
          on.large.push(...got.large);
          if (got.largeBytes) on.largeBytes = got.largeBytes;
        }
      }
    }
  } finally {
    await browser.close();
    server.stop();
  }
  const line = (what, a, b) => {
    console.log(`${what}: journal on median ${median(a).toFixed(2)} ms ` +
                `[${range(a)}], off ${median(b).toFixed(2)} ms ` +
                `[${range(b)}], ratio ${(median(a) / median(b)).toFixed(2)}`);
  };
  console.log(`${rounds} rounds of ${clicks} clicks, on and off in turns`);
  line('press to changed canvas pixels', on.drawn, off.drawn);
  line('press to the next frame after the change', on.shown, off.shown);
  console.log(`the journal's write per change (first ${clicks} points): ` +
              `median ${median(on.writes).toFixed(3)} ms ` +
              `[${range(on.writes)}]`);
  console.log(`the journal's write per change at 1,000 records ` +
              `(${on.largeBytes} characters): median ` +
              `${median(on.large).toFixed(3)} ms [${range(on.large)}]`);
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
