// Figures of the web page in headless Chromium, each beside a yardstick in
// the same run: a minimal page that draws one 640 x 400 frame with
// putImageData at load and then sits idle.
//   - the sizes of kazmap.wasm and kazmap.js, plain and gzipped
//   - time from the start of navigation to the first frame of the editing
//     screen, start() called at load (median of the runs)
//   - CPU use of the page's renderer processes over 5 s with no input
//   - the same while the mouse moves over the canvas (60 moves a second)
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
    const pixels = new Uint8ClampedArray(640 * 400 * 4).fill(255);
    c.getContext('2d').putImageData(new ImageData(pixels, 640, 400), 0, 0);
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
  const t = await web.until(async () => (await page.evaluate(
      () => window.kazmap.timing())).firstFrame, 20000, 'the first frame');
  return { page, ms: t };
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
    for (let n = 0; n < runs; ++n) {
      for (const [which, url] of [['kazmap', server.url],
                                  ['yardstick', yard.url]]) {
        const r = await firstFrame(browser, url);
        page[which].push(r.ms);
        await r.page.close();
      }
    }
    const k = median(page.kazmap), y = median(page.yardstick);
    console.log(`navigation to first frame: median ${k.toFixed(1)} ms ` +
                `over ${runs} runs (yardstick ${y.toFixed(1)} ms, ` +
                `ratio ${(k / y).toFixed(2)})`);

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
