// Figures of the web page in headless Chromium, each beside a yardstick in
// the same run: a minimal page that draws one 640 x 400 frame with
// putImageData at load, a pointer-sized block where the mouse moves (and
// the frame again where it was) and a point at each mouse press, and
// otherwise sits idle.
//   - the sizes of kazmap.wasm and kazmap.js, plain and gzipped
//   - time from the start of navigation to the first frame of the editing
//     screen, start() called at load (median of the runs)
//   - CPU use of the page's renderer processes over 5 s with no input
//   - the same while the mouse moves over the canvas (60 moves a second)
//   - click to changed pixels: from the mouse press event to the first
//     putImageData after it, and to the next frame after that (medians
//     over 20 clicks, each at rest on a new place; the press and the
//     release sent one after the other)
// Usage: node bench/web_bench.js [BUILD-WEB-FOLDER] [RUNS]
// (bench/web_bench.sh builds the page first). It asserts nothing.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const web = require('../tests/web/page.js');

const folder = path.resolve(process.argv[2] ||
                            path.join(__dirname, '..', 'build-web'));
const runs = Number(process.argv[3] || 7);

const kYardstick = `<!DOCTYPE html>
<html><head><meta charset="utf-8"><link rel="icon" href="data:,"></head>
<body><canvas id="screen" width="640" height="400"></canvas><script>
window.kazmap = {
  firstFrame: 0,
  async start() {
    const c = document.getElementById('screen');
    const context = c.getContext('2d');
    const pixels = new Uint8ClampedArray(640 * 400 * 4).fill(255);
    context.putImageData(new ImageData(pixels, 640, 400), 0, 0);
    const point = new ImageData(new Uint8ClampedArray([255, 255, 0, 255]),
                                1, 1);
    const block = new Uint8ClampedArray(12 * 19 * 4).fill(128);
    c.addEventListener('mousedown', (e) => {
      const r = c.getBoundingClientRect();
      context.putImageData(point, Math.floor(e.clientX - r.left),
                           Math.floor(e.clientY - r.top));
    });
    // A pointer-sized block follows the mouse: the old place and the new
    // one drawn again, as a moving pointer needs.
    let last = null;
    c.addEventListener('mousemove', (e) => {
      const r = c.getBoundingClientRect();
      const x = Math.floor(e.clientX - r.left), y = Math.floor(e.clientY - r.top);
      if (last) context.putImageData(new ImageData(pixels, 640, 400), 0, 0,
                                     last[0], last[1], 12, 19);
      context.putImageData(new ImageData(block, 12, 19), x, y);
      last = [x, y];
    });
    this.firstFrame = performance.now();
  },
  async timing() { return { firstFrame: this.firstFrame }; },
};
</script></body></html>
`;

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  const m = Math.floor(v.length / 2);
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// CPU seconds used so far by the browser's renderer processes.
function rendererCpu(profile) {
  const tick = 100;  // USER_HZ
  let total = 0;
  for (const pid of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    let cmdline;
    try {
      cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1');
    } catch (e) {
      continue;
    }
    if (!cmdline.includes('--type=renderer') || !cmdline.includes(profile)) {
      continue;
    }
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += (Number(fields[11]) + Number(fields[12])) / tick;
    } catch (e) {
      // The process ended.
    }
  }
  return total;
}

async function firstFrame(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 600 });
  await page.setCacheEnabled(false);
  await page.evaluateOnNewDocument(() => {
    window.addEventListener('load', () => window.kazmap.start('STAGE1'));
  });
  await page.goto(url, { waitUntil: 'load' });
  const t = await web.until(async () => {
    const timing = await page.evaluate(() => window.kazmap.timing());
    return timing.firstFrame ? timing : null;
  }, 20000, 'the first frame');
  return { page, ms: t.firstFrame, ready: t.ready || 0 };
}

async function cpuPercent(browser, page, moving) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
  await new Promise((r) => setTimeout(r, 500));
  const before = rendererCpu(browser.kazmapProfile);
  const start = Date.now();
  let i = 0;
  while (Date.now() - start < 5000) {
    if (moving) {
      await page.mouse.move(box.x + 20 + (i * 7) % 480,
                            box.y + 20 + (i * 3) % 360);
      ++i;
    }
    await new Promise((r) => setTimeout(r, moving ? 1000 / 60 : 100));
  }
  const seconds = (Date.now() - start) / 1000;
  return (rendererCpu(browser.kazmapProfile) - before) / seconds * 100;
}

// Watches, in the page, how long each mouse press takes to reach the
// canvas: the first putImageData after the press, and the start of the
// first frame after that.
function watchClicks() {
  const clicks = [];
  let pending = null;
  window.addEventListener('mousedown', (e) => {
    pending = { pressed: e.timeStamp, released: 0, drawn: 0, shown: 0 };
  }, true);
  window.addEventListener('mouseup', (e) => {
    if (pending) pending.released = e.timeStamp;
  }, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    if (pending && pending.drawn === 0) {
      pending.drawn = performance.now();
      const p = pending;
      // (Called just before the frame is drawn; its timestamp argument is
      // the frame's start, which may precede the press.)
      requestAnimationFrame(() => {
        p.shown = performance.now();
        clicks.push(p);
      });
      pending = null;
    }
  };
  window.kazmapClicks = clicks;
}

async function clickLatency(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 600 });
  await page.evaluateOnNewDocument(watchClicks);
  await page.evaluateOnNewDocument(() => {
    window.addEventListener('load', () => window.kazmap.start('STAGE1'));
  });
  await page.goto(url, { waitUntil: 'load' });
  await web.until(async () => (await page.evaluate(
      () => window.kazmap.timing())).firstFrame, 20000, 'the first frame');
  const box = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
  const kClicks = 20;
  for (let i = 0; i < kClicks; ++i) {
    // At rest on the new place first, so that only the press is timed.
    await page.mouse.move(box.x + 30 + i * 23, box.y + 40 + (i * 37) % 300);
    await new Promise((r) => setTimeout(r, 150));
    await page.mouse.down();
    await page.mouse.up();
    await web.until(async () => (await page.evaluate(
        () => window.kazmapClicks.length)) > i, 5000, 'the click drawn');
  }
  const clicks = await page.evaluate(() => window.kazmapClicks);
  await page.close();
  return {
    drawn: median(clicks.map((c) => c.drawn - c.pressed)),
    shown: median(clicks.map((c) => c.shown - c.pressed)),
    // Drawn only once the button is up (a point under the pointer shows
    // first in the number beside the grid): the time from the release.
    afterRelease: median(clicks.filter((c) => c.released > 0)
                             .map((c) => c.drawn - c.released)),
  };
}

async function main() {
  for (const name of ['kazmap.wasm', 'kazmap.js']) {
    const bytes = fs.readFileSync(path.join(folder, name));
    const gz = zlib.gzipSync(bytes, { level: 9 }).length;
    console.log(`${name}: ${bytes.length} bytes, ${gz} gzipped`);
  }

  const yardDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kazmap-yard-'));
  fs.writeFileSync(path.join(yardDir, 'index.html'), kYardstick);
  const server = await web.serve(folder);
  const yard = await web.serve(yardDir);
  const browser = await web.launch();
  try {
    const page = { kazmap: [], yardstick: [] };
    const ready = [];
    for (let n = 0; n < runs; ++n) {
      for (const [which, url] of [['kazmap', server.url],
                                  ['yardstick', yard.url]]) {
        const r = await firstFrame(browser, url);
        page[which].push(r.ms);
        if (which === 'kazmap') ready.push(r.ready);
        await r.page.close();
      }
    }
    const k = median(page.kazmap), y = median(page.yardstick);
    console.log(`navigation to first frame: median ${k.toFixed(1)} ms ` +
                `over ${runs} runs (yardstick ${y.toFixed(1)} ms, ` +
                `ratio ${(k / y).toFixed(2)}); the WebAssembly ready at ` +
                `${median(ready).toFixed(1)} ms`);

    for (const moving of [false, true]) {
      const figures = {};
      for (const [which, url] of [['kazmap', server.url],
                                  ['yardstick', yard.url]]) {
        const r = await firstFrame(browser, url);
        figures[which] = await cpuPercent(browser, r.page, moving);
        await r.page.close();
      }
      console.log(`renderer CPU ${moving ? 'with the mouse moving' : 'idle'}` +
                  ` over 5 s: ${figures.kazmap.toFixed(1)} % of a core ` +
                  `(yardstick ${figures.yardstick.toFixed(1)} %)`);
    }

    const latency = {
      kazmap: await clickLatency(browser, server.url),
      yardstick: await clickLatency(browser, yard.url),
    };
    console.log('click to changed pixels: median ' +
                `${latency.kazmap.drawn.toFixed(2)} ms to the canvas, ` +
                `${latency.kazmap.shown.toFixed(1)} ms to the next frame ` +
                `(yardstick ${latency.yardstick.drawn.toFixed(2)} ms, ` +
                `${latency.yardstick.shown.toFixed(1)} ms); kazmap ` +
                `${latency.kazmap.afterRelease.toFixed(2)} ms from the ` +
                'release');
  } finally {
    await browser.close();
    server.stop();
    yard.stop();
    fs.rmSync(yardDir, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
