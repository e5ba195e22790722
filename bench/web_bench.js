// Figures of the web page in headless Chromium, each beside the bare
// canvas page (bench/yardstick_page.html, the floor) in the same run,
// rounds in turns:
//   - the sizes of the page's files, plain and gzipped (gzip -9): those it
//     fetches before it runs, and the glyph file it fetches once it runs
//   - time from the start of navigation to the first frame of the editing
//     screen, start() called at load (one navigation a round each)
//   - click to changed pixels: from the pointer's release (the event both
//     pages change their pixels for, see watchClicks) to the first
//     putImageData after it, and to the next frame after that (CLICKS a
//     round each, each at rest on a new place; the press and the release
//     sent one after the other)
//   - CPU use of the page's renderer processes over 5 s with no input, and
//     while the mouse moves over the canvas (60 moves a second)
// Usage: node bench/web_bench.js [--rounds N] [--clicks N]
//          [--only sizes,first,click,cpu] [--samples] [BUILD-WEB-FOLDER]
//          [ROUNDS]
// (bench/web_bench.sh builds the page first; default 7 rounds of 20
// clicks). With --samples each measurement is one line, "FIGURE WHO ROUND
// VALUE" (bench/all.sh makes its table of them); otherwise medians and
// ranges are printed. It asserts nothing.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const web = require('../tests/web/page.js');

function parseArguments(argv) {
  const o = { rounds: 7, clicks: 20, only: null, samples: false,
              folder: path.join(__dirname, '..', 'build-web') };
  const positional = [];
  for (let i = 0; i < argv.length; ++i) {
    const a = argv[i];
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${a} needs a value`);
      return argv[++i];
    };
    if (a === '--rounds') o.rounds = Number(value());
    else if (a === '--clicks') o.clicks = Number(value());
    else if (a === '--only') o.only = new Set(value().split(','));
    else if (a === '--samples') o.samples = true;
    else if (a.startsWith('--')) throw new Error(`unknown option ${a}`);
    else positional.push(a);
  }
  if (positional.length > 0) o.folder = positional[0];
  if (positional.length > 1) o.rounds = Number(positional[1]);
  if (positional.length > 2) throw new Error('too many arguments');
  o.folder = path.resolve(o.folder);
  for (const n of [o.rounds, o.clicks]) {
    if (!Number.isInteger(n) || n < 1) {
      throw new Error('the rounds and the clicks are whole numbers from 1');
    }
  }
  const parts = ['sizes', 'first', 'click', 'cpu'];
  if (o.only) {
    for (const part of o.only) {
      if (!parts.includes(part)) throw new Error(`unknown part ${part}`);
    }
  } else {
    o.only = new Set(parts);
  }
  return o;
}

const kBarePage = fs.readFileSync(path.join(__dirname, 'yardstick_page.html'),
                                  'utf8');

// Serves `folder` on 127.0.0.1 at a free port, as a static server does,
// with the two headers that isolate a page from other origins: an
// isolated page's clock (performance.now, the events' timeStamp) counts
// in microseconds rather than in tenths of a millisecond, which the click
// figures, well under a millisecond, need. Both pages are served alike.
// Resolves to { url, stop }.
const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
function serveIsolated(folder) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    } catch (e) {
      response.writeHead(400).end();
      return;
    }
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (file !== root && !file.startsWith(root + path.sep)) {
      response.writeHead(404).end();
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
        'Cross-Origin-Opener-Policy': 'same-origin',
        'Cross-Origin-Embedder-Policy': 'require-corp',
        'Cache-Control': 'no-store',
      });
      response.end(bytes);
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      stop: () => server.close(),
    }));
  });
}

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

// A page that loads its files from the server each time: past the HTTP
// cache and the page's service worker.
async function freshPage(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 600 });
  await page.setBypassServiceWorker(true);
  return page;
}

async function firstFrame(browser, url) {
  const page = await freshPage(browser);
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

// Watches, in the page, how long each click takes to reach the canvas:
// from the release of the button to the first putImageData after it, and
// to the start of the first frame after that. Both pages change their
// pixels at the release: kazmap's point goes on the screen at the press
// but under the pointer, which hides it, and the first pixels that change
// are the point count's, which the program writes once the button is up
// (it waits for the release before its next pass); the bare page draws its
// point at the release too. Timed from the press, the figure would hold
// the browser driver's own gap between the press and the release it
// sends (2 to 4 ms), for kazmap but not for a page that draws at the
// press. The time from the press is kept beside, for the record.
function watchClicks() {
  const clicks = [];
  let pressed = 0;
  let pending = null;
  window.addEventListener('pointerdown', (e) => {
    pressed = e.timeStamp;
    pending = null;
  }, true);
  window.addEventListener('pointerup', (e) => {
    pending = { pressed, released: e.timeStamp, drawn: 0, shown: 0 };
  }, true);
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    if (pending && pending.drawn === 0) {
      pending.drawn = performance.now();
      const p = pending;
      // (Called just before the frame is drawn; its timestamp argument is
      // the frame's start, which may precede the release.)
      requestAnimationFrame(() => {
        p.shown = performance.now();
        clicks.push(p);
      });
      pending = null;
    }
  };
  window.kazmapClicks = clicks;
}

async function clickLatency(browser, url, count) {
  const page = await freshPage(browser);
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
  for (let i = 0; i < count; ++i) {
    // At rest on the new place first, so that only the press is timed.
    await page.mouse.move(box.x + 30 + (i * 23) % 460,
                          box.y + 40 + (i * 37) % 300);
    await new Promise((r) => setTimeout(r, 150));
    await page.mouse.down();
    await page.mouse.up();
    await web.until(async () => (await page.evaluate(
        () => window.kazmapClicks.length)) > i, 5000, 'the click drawn');
  }
  const clicks = await page.evaluate(() => window.kazmapClicks);
  await page.close();
  return {
    drawn: clicks.map((c) => c.drawn - c.released),
    shown: clicks.map((c) => c.shown - c.released),
    // The same from the press, the driver's gap included.
    fromPress: clicks.map((c) => c.drawn - c.pressed),
  };
}

function range(values) {
  const v = [...values].sort((a, b) => a - b);
  return `${v[0].toFixed(2)}-${v[v.length - 1].toFixed(2)}`;
}

async function main() {
  const o = parseArguments(process.argv.slice(2));
  // Every measurement as [figure, who, round, value].
  const samples = [];
  const add = (figure, who, round, value) => {
    samples.push([figure, who, round, value]);
    if (o.samples) console.log(`${figure} ${who} ${round} ${value.toFixed(3)}`);
  };

  if (o.only.has('sizes')) {
    // What the page fetches before it can run (the page, its script and
    // module, and at the first visit the service worker and the manifest),
    // then what it fetches once it runs (the glyph file, where the build
    // has one).
    const phases = [
      ['size', ['index.html', 'kazmap.js', 'kazmap.wasm', 'sw.js',
                'kazmap.webmanifest'], 'before it runs'],
      ['size-later', ['kazmap-glyphs.bin'], 'once it runs'],
    ];
    for (const [tag, names, when] of phases) {
      let total = 0;
      let totalGz = 0;
      for (const name of names) {
        const file = path.join(o.folder, name);
        if (!fs.existsSync(file)) continue;
        const bytes = fs.readFileSync(file);
        const gz = zlib.gzipSync(bytes, { level: 9 }).length;
        total += bytes.length;
        totalGz += gz;
        if (o.samples) {
          console.log(`${tag} ${name} ${bytes.length} ${gz}`);
        } else {
          console.log(`${name}: ${bytes.length} bytes, ${gz} gzipped`);
        }
      }
      if (!o.samples && total > 0) {
        console.log(`fetched ${when}: ${total} bytes, ${totalGz} gzipped`);
      }
    }
  }
  if (!o.only.has('first') && !o.only.has('click') && !o.only.has('cpu')) {
    return;
  }

  const bareDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kazmap-bare-'));
  fs.writeFileSync(path.join(bareDir, 'index.html'), kBarePage);
  // The navigation is timed from a plain static server, the clicks on
  // pages served isolated (serveIsolated): an isolated page's navigation
  // opens a browsing context group of its own, which made both pages'
  // first frames slower by tens of milliseconds.
  const server = await web.serve(o.folder);
  const bare = await web.serve(bareDir);
  const serverIsolated = await serveIsolated(o.folder);
  const bareIsolated = await serveIsolated(bareDir);
  const browser = await web.launch();
  try {
    const pages = [['kazmap', server.url, serverIsolated.url],
                   ['bare', bare.url, bareIsolated.url]];
    for (let round = 1; round <= o.rounds; ++round) {
      // Each round in turns, the one that goes first changing.
      const order = round % 2 ? pages : [...pages].reverse();
      for (const [who, url, isolatedUrl] of order) {
        if (o.only.has('first')) {
          const r = await firstFrame(browser, url);
          add('web.first', who, round, r.ms);
          if (who === 'kazmap' && r.ready) add('web.ready', who, round, r.ready);
          await r.page.close();
        }
        if (o.only.has('click')) {
          const c = await clickLatency(browser, isolatedUrl, o.clicks);
          for (const v of c.drawn) add('web.press', who, round, v);
          for (const v of c.shown) add('web.next', who, round, v);
          for (const v of c.fromPress) add('web.from-press', who, round, v);
        }
      }
    }
    if (o.only.has('cpu')) {
      for (const moving of [false, true]) {
        for (const [who, url] of pages) {
          const r = await firstFrame(browser, url);
          add(moving ? 'web.cpu.moving' : 'web.cpu.idle', who, 1,
              await cpuPercent(browser, r.page, moving));
          await r.page.close();
        }
      }
    }
  } finally {
    await browser.close();
    server.stop();
    bare.stop();
    serverIsolated.stop();
    bareIsolated.stop();
    fs.rmSync(bareDir, { recursive: true, force: true });
  }
  if (o.samples) return;

  const of = (figure, who) =>
    samples.filter((s) => s[0] === figure && s[1] === who).map((s) => s[3]);
  const line = (text, figure, unit) => {
    const k = of(figure, 'kazmap'), b = of(figure, 'bare');
    if (k.length === 0) return;
    const mk = median(k), mb = median(b);
    console.log(`${text}: kazmap median ${mk.toFixed(2)} ${unit} ` +
                `[${range(k)}], bare page ${mb.toFixed(2)} ${unit} ` +
                `[${range(b)}], ratio ${(mk / mb).toFixed(2)}`);
  };
  line(`navigation to first frame (${o.rounds} rounds)`, 'web.first', 'ms');
  if (of('web.ready', 'kazmap').length) {
    console.log('  the WebAssembly ready at ' +
                `${median(of('web.ready', 'kazmap')).toFixed(1)} ms`);
  }
  line(`release to changed canvas pixels (${o.rounds} x ${o.clicks} clicks)`,
       'web.press', 'ms');
  line('release to the next frame after the change', 'web.next', 'ms');
  line('  the same from the press (the driver\'s gap included)',
       'web.from-press', 'ms');
  line('renderer CPU idle over 5 s, % of a core', 'web.cpu.idle', '%');
  line('renderer CPU with the mouse moving, % of a core', 'web.cpu.moving', '%');
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
