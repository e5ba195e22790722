// What the browser test and the web benchmark share: a local http.server
// over a folder, Debian's chromium through puppeteer-core, and the page's
// window.kazmap driven from outside.
'use strict';

const { spawn, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const kChromium = process.env.KAZMAP_CHROMIUM || '/usr/bin/chromium';

// Serves `folder` with python3 -m http.server on 127.0.0.1 at a free port
// (or at `port`); resolves to { url, stop }.
function serve(folder, port = 0) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', String(port),
                                     '--bind', '127.0.0.1',
                                     '--directory', folder],
                         { stdio: ['ignore', 'pipe', 'pipe'] });
    let text = '';
    const timer = setTimeout(() => {
      server.kill();
      reject(new Error('http.server did not start: ' + text));
    }, 10000);
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /port (\d+)/.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve({
          url: `http://127.0.0.1:${m[1]}/`,
          stop: () => server.kill(),
        });
      }
    });
    server.stderr.on('data', () => {});  // its request log
    server.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`http.server ended (${code}): ${text}`));
    });
  });
}

// Chromium headless with a fresh profile, which is removed on close.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'kazmap-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update',
    '--disable-sync', `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: kChromium,
    ignoreDefaultArgs: true,
    args,
    defaultViewport: null,
  });
  browser.kazmapProfile = profile;
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Polls fn() (in node) until it returns a true value or `ms` pass.
async function until(fn, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Opens the page in a new tab with the given viewport; resolves to
// { page, requests } where requests lists every URL the page asked for.
// Each page has a browser context of its own, so that the files one keeps
// in the browser's storage are not another's.
async function openPage(browser, url, viewport) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const close = page.close.bind(page);
  page.close = async () => {
    await close();
    await context.close();
  };
  await page.setViewport(viewport);
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.kazmap !== undefined);
  return { page, requests, errors };
}

// Types the name into the page's field and presses Start; resolves once
// the program has drawn its first frame.
async function startByHand(page, name) {
  const before = await timing(page);
  await page.click('#name', { clickCount: 3 });
  await page.keyboard.type(name);
  await page.click('#go');
  await firstFrame(page, before);
}

async function timing(page) {
  return page.evaluate(() => kazmap.timing());
}

// Resolves once a run later than the one `before` (a timing()) began; and
// with firstFrame, once it has drawn its first frame.
async function runBegun(page, before) {
  await until(async () => (await timing(page)).started > before.started,
              20000, 'the start of a run');
}

async function firstFrame(page, before) {
  await until(async () => {
    const t = await timing(page);
    return t.started > before.started && t.firstFrame > 0;
  }, 20000, 'the first frame');
}

async function state(page) {
  return page.evaluate(() => kazmap.state());
}

async function endOfRun(page) {
  return until(async () => {
    const s = await state(page);
    return s !== 'running' ? s : null;
  }, 20000, 'the end of the run');
}

// savedFiles() with each file's bytes as a plain array.
async function savedFiles(page) {
  return page.evaluate(async () => {
    const files = await kazmap.savedFiles();
    const out = {};
    for (const name of Object.keys(files)) out[name] = Array.from(files[name]);
    return out;
  });
}

// Where the canvas stands on the page and its whole-number scale.
async function canvasBox(page) {
  return page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.left, y: r.top, scale: r.width / 640,
             width: r.width, height: r.height };
  });
}

// Runs the native kazmap headless with a script in a fresh folder that
// holds `given` ({ name: bytes }) first; `words` is the command line (a
// name, or an array of words). Returns { status, files: { name: Buffer },
// display: PNG Buffer or null, console: Buffer or null (console.bin),
// stderr: its standard error as text }.
function runNative(kazmap, words, scriptLines, given = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kazmap-native-'));
  try {
    for (const name of Object.keys(given)) {
      fs.writeFileSync(path.join(folder, name), given[name]);
    }
    const script = path.join(folder, '..', path.basename(folder) + '.txt');
    fs.writeFileSync(script, scriptLines.join('\n') + '\n');
    const dump = folder + '-dump';
    // The run's journal beside the folder, not in the user's state folder.
    const state = folder + '-state';
    const args = Array.isArray(words) ? words : [words];
    const r = spawnSync(kazmap, args, {
      cwd: folder,
      env: Object.assign({}, process.env,
                         { KAZMAP_SCRIPT: script, KAZMAP_DUMP: dump,
                           XDG_STATE_HOME: state }),
      timeout: 20000,
    });
    fs.rmSync(state, { recursive: true, force: true });
    const files = {};
    for (const f of fs.readdirSync(folder)) {
      files[f] = fs.readFileSync(path.join(folder, f));
    }
    const read = (file) => {
      const p = path.join(dump, file);
      return fs.existsSync(p) ? fs.readFileSync(p) : null;
    };
    const display = read('display.png');
    const console = read('console.bin');
    fs.rmSync(script, { force: true });
    fs.rmSync(dump, { recursive: true, force: true });
    return { status: r.status, files, display, console,
             stderr: r.stderr ? r.stderr.toString() : '' };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// Compares the page's screen (kazmap.screen(), what the canvas shows at
// its size) with a PNG of the same 640 x 400 screen, decoded by the
// browser; resolves to { count, box } of the pixels that differ (box:
// "x0,y0-x1,y1", empty when none do).
async function pixelsDifferingFrom(page, png) {
  return page.evaluate(async (dataUrl) => {
    const img = new Image();
    img.src = dataUrl;
    await img.decode();
    const other = document.createElement('canvas');
    other.width = 640;
    other.height = 400;
    const ctx = other.getContext('2d');
    ctx.drawImage(img, 0, 0);
    const want = ctx.getImageData(0, 0, 640, 400).data;
    const got = await kazmap.screen();
    let count = 0;
    let x0 = 640, y0 = 400, x1 = -1, y1 = -1;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] ||
          want[i + 2] !== got[i + 2]) {
        ++count;
        const x = (i / 4) % 640, y = Math.floor(i / 4 / 640);
        x0 = Math.min(x0, x);
        y0 = Math.min(y0, y);
        x1 = Math.max(x1, x);
        y1 = Math.max(y1, y);
      }
    }
    return { count, box: count ? `${x0},${y0}-${x1},${y1}` : '' };
  }, 'data:image/png;base64,' + png.toString('base64'));
}

// axe-core's default rules over the page as it stands: resolves to the
// violations, each as "id (impact): the first element's selector".
async function axeViolations(page) {
  if (!await page.evaluate(() => window.axe !== undefined)) {
    await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
  }
  return page.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations.map((v) => `${v.id} (${v.impact}): ` +
        v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', '));
  });
}

module.exports = {
  serve, launch, until, openPage, startByHand, timing, runBegun, firstFrame,
  state,
  endOfRun, savedFiles, canvasBox, runNative, pixelsDifferingFrom,
  axeViolations,
};
