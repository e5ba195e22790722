// The web page in a real headless Chromium, against the native build:
//   - the name typed into the page, three clicks on the canvas and the
//     space bar keep STAGE1.KAZ byte for byte as the native kazmap writes it
//     for the same points, and the last screen is the native one pixel for
//     pixel, and offer it for download at once; at scale 1 and 2; the space
//     bar does not scroll the page;
//   - a break through F12 or Pause keeps nothing;
//   - an uploaded file is continued: its points and one more click save the
//     file kaztool composes for all the points, as kazmap --continue does
//     with the same file and click, with its last screen; the kept file
//     continues from the list, downloads as its bytes and is deleted from
//     the list; the kept files are there again when the page is opened
//     again, and what the browser's storage holds outside drive A is left
//     out; an upload that is no flight-space file is refused and kept
//     nowhere;
//   - with the pointer over the canvas before the run begins, a click
//     without motion places the point at the program's own (240, 173);
//   - whatever the browser's storage holds (names too deep or too long or
//     with NUL, values that are no text, no JSON, 20,000 files), the page
//     opens and answers, names what it left out in one line, sets the
//     stored drive aside and starts clean at the next visit;
//   - an invalid name (MAP.DAT) ends in the native error report: the same
//     console bytes, the same screen;
//   - the page asks for nothing but its own files;
//   - on a phone (touch), three taps, Take back, three taps and Save keep
//     the native file; from 320 px wide to 4K the screen and every control
//     are in the window, a screen between whole scales drawn by the sharp
//     filter; a keyboard alone uploads, continues and saves a file;
//     axe-core finds nothing; a reload while the program runs asks first;
//     a Share link continues its file byte for byte in another browser
//     context, a link that does not check is refused; opened from file://
//     the page says how to serve it; after one visit it is installable and
//     runs with the network off, and a new build replaces the cached one;
//   - the path and the underlay show and hide beside the screen and leave
//     the saved file and the machine's screen as without them, the
//     underlay and its opacity are kept across a reload, and a picture
//     that cannot be read is refused;
//   - every change of the points is kept in the browser's storage, survives
//     a reload and recovers into the whole file byte for byte, a break
//     keeps it, a save removes it, off keeps nothing, and a journal that
//     does not check is refused or cut in one line; the preview's marker
//     moves, reference paths are drawn in their colours (a bad one and a
//     ninth refused) and the path keeps a dark outline, while the
//     machine's screen stays as it was.
//   node web_test.js BUILD-WEB-FOLDER PATH/TO/kazmap PATH/TO/kaztool
'use strict';

const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const web = require('./page.js');

const [folderArg, kazmapArg, kaztoolArg] = process.argv.slice(2);
if (!folderArg || !kazmapArg || !kaztoolArg) {
  console.error('usage: node web_test.js BUILD-WEB-FOLDER PATH/TO/kazmap ' +
                'PATH/TO/kaztool');
  process.exit(2);
}
const folder = path.resolve(folderArg);
const kazmap = path.resolve(kazmapArg);
const kaztool = path.resolve(kaztoolArg);

let failures = 0;
function check(ok, what, detail) {
  if (ok) {
    console.log('ok: ' + what);
  } else {
    console.log('FAIL: ' + what + (detail ? ': ' + detail : ''));
    ++failures;
  }
}

function same(a, b) {
  return a !== undefined && b !== undefined && a.length === b.length &&
         Array.from(a).every((v, i) => v === b[i]);
}

function describeBytes(bytes) {
  return bytes === undefined ? 'none'
                             : `${bytes.length} bytes: ` +
                                   Buffer.from(bytes).toString('latin1');
}

// Clicks plane position (x, y) on the canvas: the last page pixel of the
// scaled plane pixel, as the window test does.
async function clickPlane(page, box, x, y, button) {
  const s = box.scale;
  await page.mouse.click(box.x + x * s + s - 1, box.y + y * s + s - 1,
                         { button });
}

function onlyLocal(requests, url) {
  // (data: and blob: URLs are the page's and the test's own bytes.)
  const others = requests.filter((r) => !r.startsWith(url) &&
                                        !r.startsWith('data:') &&
                                        !r.startsWith('blob:'));
  return { ok: others.length === 0, detail: others.join(' ') };
}

// The file kaztool writes for these points under NAME.KAZ: the bytes the
// program writes for them (editor/flight_space_format.h).
function composed(name, points, scratch) {
  const csv = path.join(scratch, name + '.csv');
  const out = path.join(scratch, name + '.KAZ');
  fs.writeFileSync(csv, 'x,y\n' + points.map((p) => p.join(',')).join('\n') +
                            '\n');
  fs.rmSync(out, { force: true });
  const r = spawnSync(kaztool, ['import', csv, '-o', out]);
  if (r.status !== 0) {
    throw new Error('kaztool import failed: ' + r.stderr.toString());
  }
  return { path: out, bytes: fs.readFileSync(out) };
}

async function pressSpaceKept(page) {
  await page.evaluate(() => {
    document.addEventListener('keydown', (e) => {
      window.spacePrevented = e.defaultPrevented;
    }, { once: true });
  });
  await page.keyboard.press('Space');
}

async function threeClicks(browser, url) {
  const cases = [
    { scale: 1, viewport: { width: 800, height: 600 } },
    { scale: 2, viewport: { width: 1400, height: 1000 } },
  ];
  const points = [[100, 50], [300, 200], [600, 390]];
  const native = web.runNative(kazmap, 'STAGE1', [
    ...points.map(([x, y]) => `move ${x} ${y}\nclick left`),
    'key space',
  ]);
  check(native.status === 0 && native.files['STAGE1.KAZ'] !== undefined,
        'native kazmap keeps STAGE1.KAZ', `status ${native.status}`);
  const want = native.files['STAGE1.KAZ'];

  for (const c of cases) {
    const what = `scale ${c.scale}`;
    const { page, requests, errors } =
        await web.openPage(browser, url, c.viewport);
    await web.startByHand(page, 'STAGE1');
    const box = await web.canvasBox(page);
    check(box.scale === c.scale, `${what}: the canvas is at scale ` + c.scale,
          `scale ${box.scale}`);
    for (const [x, y] of points) await clickPlane(page, box, x, y, 'left');
    await pressSpaceKept(page);
    const ending = await web.endOfRun(page);
    check(ending === 'normal', `${what}: the program ends normally`, ending);
    check(await page.evaluate(() => window.spacePrevented) === true,
          `${what}: the page does not take the space bar`);
    check(await page.evaluate(() => window.scrollY) === 0,
          `${what}: the page has not scrolled`);
    const files = await web.savedFiles(page);
    const names = Object.keys(files);
    check(names.length === 1 && names[0] === 'STAGE1.KAZ',
          `${what}: STAGE1.KAZ is the one file kept`, names.join(' '));
    check(same(files['STAGE1.KAZ'], want),
          `${what}: STAGE1.KAZ is byte for byte the native one`,
          describeBytes(files['STAGE1.KAZ']));
    const offered = await page.$$eval('#status a.saved', async (links) =>
      Promise.all(links.map(async (a) => ({
        download: a.download,
        bytes: Array.from(new Uint8Array(
            await (await fetch(a.href)).arrayBuffer())),
      }))));
    check(offered.length === 1 && offered[0].download === 'STAGE1.KAZ' &&
              same(offered[0].bytes, want),
          `${what}: the saved file is offered for download at once`,
          offered.map((o) => o.download).join(' '));
    const d = await web.pixelsDifferingFrom(page, native.display);
    check(d.count === 0, `${what}: the last screen is the native one`,
          `${d.count} pixels differ in ${d.box}`);
    const local = onlyLocal(requests, url);
    check(local.ok, `${what}: the page fetches only its own files`,
          local.detail);
    check(errors.length === 0, `${what}: no errors on the page`,
          errors.join(' | '));
    await page.close();
  }
}

async function breaks(browser, url) {
  // The page's input comes once the editing screen waits for it, each event
  // in its own time; the native script waits as long.
  const native = web.runNative(kazmap, 'STAGE1', [
    'wait 1000', 'move 50 50', 'click left', 'wait 1000', 'key stop',
    'wait 1000', 'key return',
  ]);
  check(native.status === 0 && Object.keys(native.files).length === 0,
        'native kazmap keeps nothing after a break', `status ${native.status}`);
  for (const key of ['F12', 'Pause']) {
    const { page, errors } = await web.openPage(browser, url,
                                                { width: 800, height: 600 });
    await web.startByHand(page, 'STAGE1');
    const box = await web.canvasBox(page);
    await clickPlane(page, box, 50, 50, 'left');
    await page.keyboard.press(key);
    // The break report waits at its key prompt for any key; the status
    // line says so at once, with the terminal's line.
    const atPrompt = await web.until(() => page.evaluate(() => kazmap.message()),
                                     20000, 'the key prompt');
    const status = await page.$eval('#status', (e) => e.textContent);
    check(await web.state(page) === 'running' &&
              status.startsWith(atPrompt.charAt(0).toUpperCase() +
                                atPrompt.slice(1)) &&
              status.includes('waits for a key'),
          `${key}: the break report waits for a key, and the page names it`,
          status);
    await page.keyboard.press('Enter');
    const ending = await web.endOfRun(page);
    check(ending === 'break', `${key}: the program ends in a break`, ending);
    const message = await page.evaluate(() => kazmap.message());
    check(message !== '' && native.stderr === 'kazmap: ' + message + '\n',
          `${key}: the page gives the native terminal's line`,
          `${message} | native: ${native.stderr}`);
    const files = await web.savedFiles(page);
    check(Object.keys(files).length === 0, `${key}: nothing is kept`,
          Object.keys(files).join(' '));
    const d = await web.pixelsDifferingFrom(page, native.display);
    check(d.count === 0, `${key}: the last screen is the native one`,
          `${d.count} pixels differ in ${d.box}`);
    check(errors.length === 0, `${key}: no errors on the page`,
          errors.join(' | '));
    await page.close();
  }
}

// Loads the page again in its tab, as a user's next visit.
async function reopen(page) {
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.kazmap !== undefined);
  await page.evaluate(() => kazmap.savedFiles());
}

async function continuing(browser, url) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kazmap-web-'));
  try {
    // Saved points at the edges of the area, one twice.
    const saved = [[0, 0], [511, 383], [240, 173], [240, 173]];
    const upload = composed('STAGE2', saved, scratch);
    const { page, errors } = await web.openPage(browser, url,
                                                { width: 800, height: 600 });
    // An upload is continued under its own name.
    const input = await page.$('#upload');
    let before = await web.timing(page);
    await input.uploadFile(upload.path);
    await web.firstFrame(page, before);
    check(await page.$eval('#name', (e) => e.value) === 'STAGE2',
          'upload: the name field shows the file\'s name');
    let box = await web.canvasBox(page);
    await clickPlane(page, box, 100, 50, 'left');
    await page.keyboard.press('Space');
    let ending = await web.endOfRun(page);
    check(ending === 'normal', 'upload: the continued run ends normally',
          ending);
    const one = composed('STAGE2', [...saved, [100, 50]], scratch).bytes;
    let files = await web.savedFiles(page);
    check(same(files['STAGE2.KAZ'], one),
          'upload: the saved points and one click save the composed file',
          describeBytes(files['STAGE2.KAZ']));
    // The same as kazmap --continue with the same file and click.
    const native = web.runNative(
        kazmap, ['--continue', 'STAGE2'],
        ['move 100 50', 'click left', 'key space'],
        { 'STAGE2.KAZ': upload.bytes });
    check(native.status === 0 && same(native.files['STAGE2.KAZ'], one),
          'native kazmap --continue saves the same file',
          `status ${native.status}, ` +
              describeBytes(native.files['STAGE2.KAZ']));
    const d = await web.pixelsDifferingFrom(page, native.display);
    check(d.count === 0,
          'upload: the last screen is the one of kazmap --continue',
          `${d.count} pixels differ in ${d.box}`);

    // The kept file continues from the list.
    before = await web.timing(page);
    await page.click('#files .file[data-name="STAGE2.KAZ"] .continue');
    await web.firstFrame(page, before);
    box = await web.canvasBox(page);
    await clickPlane(page, box, 7, 9, 'left');
    await page.keyboard.press('Space');
    ending = await web.endOfRun(page);
    check(ending === 'normal', 'list: the continued run ends normally',
          ending);
    const two = composed('STAGE2', [...saved, [100, 50], [7, 9]],
                         scratch).bytes;
    files = await web.savedFiles(page);
    check(same(files['STAGE2.KAZ'], two),
          'list: the kept file and one more click save the composed file',
          describeBytes(files['STAGE2.KAZ']));

    // Its download link holds its bytes, under its name (the address is
    // made when the pointer comes over it).
    await page.hover('#files .file[data-name="STAGE2.KAZ"] a');
    const link = await page.$eval(
        '#files .file[data-name="STAGE2.KAZ"] a', async (a) => ({
          download: a.download,
          bytes: Array.from(new Uint8Array(
              await (await fetch(a.href)).arrayBuffer())),
        }));
    check(link.download === 'STAGE2.KAZ' && same(link.bytes, two),
          'list: the download is the kept file', link.download);

    // Opened again, the page has the file on drive A and in its list.
    await reopen(page);
    files = await web.savedFiles(page);
    check(Object.keys(files).length === 1 && same(files['STAGE2.KAZ'], two) &&
              await page.$('#files .file[data-name="STAGE2.KAZ"]') !== null,
          'reopened: the kept file is on drive A and in the list again',
          Object.keys(files).join(' '));

    // A file that is no flight-space file is refused and kept nowhere.
    const bad = path.join(scratch, 'STAGE3.KAZ');
    fs.writeFileSync(bad, Buffer.from(one).toString('latin1')
                              .replace(', 511 ', ', 511  '), 'latin1');
    before = await web.timing(page);
    // (The page was loaded again: its field is a new element.)
    await (await page.$('#upload')).uploadFile(bad);
    await web.runBegun(page, before);
    ending = await web.endOfRun(page);
    const message = await page.evaluate(() => kazmap.message());
    check(ending === 'refused' && message.startsWith('STAGE3.KAZ:3: '),
          'upload: a file that does not check is refused with its line',
          `${ending}: ${message}`);
    files = await web.savedFiles(page);
    check(files['STAGE3.KAZ'] === undefined,
          'upload: the refused file is not kept');

    // Delete takes the file off the list and off drive A.
    await page.click('#files .file[data-name="STAGE2.KAZ"] .delete');
    files = await web.savedFiles(page);
    check(Object.keys(files).length === 0 &&
              await page.$('#files .file') === null,
          'list: delete removes the file', Object.keys(files).join(' '));
    await reopen(page);
    files = await web.savedFiles(page);
    check(Object.keys(files).length === 0,
          'reopened: a deleted file stays deleted', Object.keys(files).join(' '));

    // What the browser's storage holds is put back only plainly beneath
    // drive A; the rest is left out, and the page says so.
    await page.evaluate((bytes) => {
      const text = String.fromCharCode(...bytes);
      localStorage.setItem('kazmap.driveA', JSON.stringify({
        '../OUTSIDE.KAZ': btoa(text),
        'MAPS/STAGE2.KAZ': btoa(text),
        'MAPS/./X.KAZ': btoa(text),
      }));
    }, Array.from(two));
    await reopen(page);
    files = await web.savedFiles(page);
    const trouble = await page.$eval('#files', (e) => e.textContent);
    check(Object.keys(files).join(' ') === 'MAPS/STAGE2.KAZ' &&
              same(files['MAPS/STAGE2.KAZ'], two) &&
              trouble.includes('../OUTSIDE.KAZ') &&
              trouble.includes('MAPS/./X.KAZ'),
          'reopened: stored files outside drive A are left out and named',
          Object.keys(files).join(' ') + ' | ' + trouble);
    check(errors.length === 0, 'continue: no errors on the page',
          errors.join(' | '));
    await page.close();
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// The pointer over the canvas before the run begins: until it moves, the
// program reads its own place, (240, 173), and a click without motion puts
// the point there; the first motion counts.
async function firstReading(browser, url) {
  const native = web.runNative(kazmap, 'STAGE1', [
    'click left', 'move 100 50', 'click left', 'key space',
  ]);
  const want = native.files['STAGE1.KAZ'];
  check(native.status === 0 && want !== undefined,
        'native kazmap keeps the first reading\'s point',
        `status ${native.status}`);
  const { page, errors } = await web.openPage(browser, url,
                                              { width: 800, height: 600 });
  const box = await web.canvasBox(page);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  // Started from the keyboard, so that the pointer stays where it is.
  const before = await web.timing(page);
  await page.$eval('#name', (e) => { e.value = 'STAGE1'; });
  await page.focus('#name');
  await page.keyboard.press('Enter');
  await web.firstFrame(page, before);
  await page.mouse.down();
  await page.mouse.up();
  await clickPlane(page, box, 100, 50, 'left');
  await page.keyboard.press('Space');
  const ending = await web.endOfRun(page);
  check(ending === 'normal', 'first reading: the program ends normally',
        ending);
  const files = await web.savedFiles(page);
  check(same(files['STAGE1.KAZ'], want),
        'first reading: a click before any motion is at (240, 173)',
        describeBytes(files['STAGE1.KAZ']));
  check(errors.length === 0, 'first reading: no errors on the page',
        errors.join(' | '));
  await page.close();
}

// Whatever the browser's storage holds, the page opens and answers: names
// too deep, too long, with NUL, values that are no text, an item that is
// no JSON or no object of files are left out (named in one line), the
// stored item as it was is set aside, and the next visit starts clean; a
// drive of 20,000 files is put back whole.
async function poisonedStorage(browser, url) {
  const { page, errors } = await web.openPage(browser, url,
                                              { width: 900, height: 700 });
  const ok = btoa('ok\r\n');
  const many = {};
  for (let i = 0; i < 20000; ++i) {
    many['F' + String(i).padStart(7, '0') + '.KAZ'] = ok;
  }
  const cases = [
    { what: 'a name of 100 parts', files: ['OK.KAZ'],
      item: JSON.stringify({ [Array(100).fill('A').join('/') + '.KAZ']: ok,
                             'OK.KAZ': ok }),
      says: ['1 of the files', 'A/A/A/', 'too many parts'] },
    { what: 'a name of 3,200 parts', files: ['OK.KAZ'],
      item: JSON.stringify({ [Array(3200).fill('A').join('/') + '.KAZ']: ok,
                             'OK.KAZ': ok }),
      says: ['1 of the files', 'A/A/A/', 'too long'] },
    { what: 'a name of 100,000 characters', files: ['OK.KAZ'],
      item: JSON.stringify({ ['N'.repeat(100000) + '.KAZ']: ok,
                             'OK.KAZ': ok }),
      says: ['1 of the files', 'NNNN...', 'too long'] },
    { what: 'NUL in a name', files: ['OK.KAZ'],
      item: JSON.stringify({ 'A\u0000B.KAZ': ok, 'OK.KAZ': ok }),
      says: ['A\\x00B.KAZ', 'NUL'] },
    { what: 'values that are no text', files: ['OK.KAZ'],
      item: '{"N.KAZ": 123, "O.KAZ": {"a": 1}, "P.KAZ": null, ' +
            '"OK.KAZ": "' + ok + '"}',
      says: ['3 of the files', 'N.KAZ', 'no text'] },
    { what: 'an item that is no JSON', files: [], item: '{"OK.KAZ": ',
      says: ['could not be read back'] },
    { what: 'an item that is no object of files', files: [],
      item: '["OK.KAZ"]', says: ['no object of files'] },
    { what: '20,000 files', files: Object.keys(many),
      item: JSON.stringify(many), says: [] },
  ];
  for (const c of cases) {
    await page.evaluate((item) => {
      localStorage.removeItem('kazmap.driveA.aside');
      localStorage.setItem('kazmap.driveA', item);
    }, c.item);
    await reopen(page);
    const names = Object.keys(await page.evaluate(
        async () => kazmap.savedFiles())).sort();
    const trouble = await page.$eval('#files', (e) => {
      const note = e.querySelector('.trouble');
      return note ? note.textContent : '';
    });
    const aside = await page.evaluate(
        () => localStorage.getItem('kazmap.driveA.aside'));
    check(names.join(' ') === c.files.join(' '),
          `stored ${c.what}: the page answers with what could be put back`,
          names.slice(0, 5).join(' '));
    if (c.says.length > 0) {
      check(c.says.every((piece) => trouble.includes(piece)) &&
                trouble.length < 600,
            `stored ${c.what}: one line names what was left out`, trouble);
      check(aside === c.item,
            `stored ${c.what}: the stored drive is set aside as it was`,
            String(aside).slice(0, 80));
      await reopen(page);
      const again = await page.$('#files .trouble');
      const kept = Object.keys(await page.evaluate(
          async () => kazmap.savedFiles())).sort();
      check(again === null && kept.join(' ') === c.files.join(' '),
            `stored ${c.what}: the next visit starts clean`,
            kept.join(' '));
    } else {
      check(trouble === '' && aside === null,
            `stored ${c.what}: nothing is left out`, trouble);
      const more = await page.$eval('#files .more', (e) => e.textContent);
      check(more.startsWith('and 19800 more files'),
            `stored ${c.what}: the list shows the first files and the count ` +
                'of the rest', more);
    }
  }
  check(errors.length === 0, 'stored drives: no errors on the page',
        errors.join(' | '));
  await page.close();
}

async function invalidName(browser, url) {
  const native = web.runNative(kazmap, 'MAP.DAT', ['key return']);
  check(native.status === 0 && native.console !== null,
        'native kazmap reports MAP.DAT', `status ${native.status}`);
  const { page, errors } = await web.openPage(browser, url,
                                              { width: 800, height: 600 });
  await web.startByHand(page, 'MAP.DAT');
  await page.keyboard.press('Enter');
  const ending = await web.endOfRun(page);
  check(ending === 'error 64', 'MAP.DAT: the program ends with error 64',
        ending);
  const message = await page.evaluate(() => kazmap.message());
  check(message.startsWith('the program ended with run-time error 64') &&
            native.stderr === 'kazmap: ' + message + '\n',
        'MAP.DAT: the page gives the native terminal\'s line',
        `${message} | native: ${native.stderr}`);
  const consoleBytes = await page.evaluate(
      async () => Array.from(await kazmap.console()));
  check(same(consoleBytes, native.console),
        'MAP.DAT: the console is byte for byte the native one',
        describeBytes(consoleBytes));
  const d = await web.pixelsDifferingFrom(page, native.display);
  check(d.count === 0, 'MAP.DAT: the last screen is the native one',
        `${d.count} pixels differ in ${d.box}`);
  check(errors.length === 0, 'MAP.DAT: no errors on the page',
        errors.join(' | '));
  await page.close();
}

// The full-width glyphs but those of the program's own texts come in
// kazmap-glyphs.bin, which the page fetches once it runs: the editing
// screen shows while the file is held back, and a name with a rarer
// character shows, once the file is there, as the native program shows it.
async function glyphFile(browser, url) {
  const name = '\u9b31\u9676';  // two kanji the program's texts lack
  const native = web.runNative(kazmap, name, ['key space']);
  check(native.status === 0 && native.display !== null &&
            native.files[name + '.KAZ'] !== undefined,
        'glyphs: native kazmap saves a file with a kanji name',
        `status ${native.status}`);
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    await page.setViewport({ width: 800, height: 600 });
    // (The service worker's own fetches would pass the page's hold.)
    await page.setBypassServiceWorker(true);
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.setRequestInterception(true);
    const held = [];
    page.on('request', (r) => {
      if (new URL(r.url()).pathname.endsWith('/kazmap-glyphs.bin')) {
        held.push(r);
      } else {
        r.continue();
      }
    });
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.kazmap !== undefined);
    await web.startByHand(page, name);
    check(held.length <= 1 &&
              await page.evaluate(() => kazmap.state()) === 'running',
          'glyphs: the editing screen shows before the glyph file arrives');
    await page.keyboard.press('Space');
    await web.until(async () => held.length > 0, 20000,
                    'the page asking for the glyph file');
    for (const r of held) r.continue();
    const ending = await web.endOfRun(page);
    check(ending === 'normal', 'glyphs: the program ends normally', ending);
    const d = await web.pixelsDifferingFrom(page, native.display);
    check(d.count === 0,
          'glyphs: the closing screen with the kanji name is the native one',
          `${d.count} pixels differ in ${d.box}`);
    const files = await web.savedFiles(page);
    check(same(files[name + '.KAZ'], native.files[name + '.KAZ']),
          'glyphs: the file is byte for byte the native one',
          describeBytes(files[name + '.KAZ'] || []));
    check(errors.length === 0, 'glyphs: no errors on the page',
          errors.join(' | '));
  } finally {
    await page.close();
    await context.close();
  }
}

// ---- any screen, touch, the keyboard, accessibility, leaving, offline,
// links

// Where a tap or click at page position (x, y) lands on the plane, as the
// page hands it over: device pixels from the canvas's corner, over the
// canvas's size in device pixels (the window's WindowToPlane).
function planeAt(box, ratio, x, y) {
  const w = Math.round(box.width * ratio);
  const h = Math.round(box.height * ratio);
  const dx = Math.floor((x - box.x) * ratio);
  const dy = Math.floor((y - box.y) * ratio);
  return [Math.min(639, Math.max(0, Math.floor(dx * 640 / w))),
          Math.min(399, Math.max(0, Math.floor(dy * 400 / h)))];
}

// A whole page position near plane pixel (x, y) (a touch's place comes in
// whole page pixels), and where the page takes it to be.
function aimAt(box, ratio, x, y) {
  const px = Math.round(box.x + (x + 0.5) * box.width / 640);
  const py = Math.round(box.y + (y + 0.5) * box.height / 400);
  return { x: px, y: py, plane: planeAt(box, ratio, px, py) };
}

// A phone held upright: the page is laid out at its width, taps place
// points, Take back and Save are buttons, and the file is the native one.
async function phone(browser, url) {
  const viewport = { width: 390, height: 844, isMobile: true, hasTouch: true,
                     deviceScaleFactor: 3 };
  const { page, errors } = await web.openPage(browser, url, viewport);
  const laid = await page.evaluate(() => ({
    width: document.documentElement.clientWidth,
    font: parseFloat(getComputedStyle(document.getElementById('status'))
        .fontSize),
    touch: getComputedStyle(document.getElementById('screen')).touchAction,
  }));
  check(laid.width === 390 && laid.font >= 14 && laid.touch === 'none',
        'phone: laid out at the phone\'s width, text readable, the screen ' +
            'takes every touch', JSON.stringify(laid));
  const before = await web.timing(page);
  await page.tap('#go');
  await web.firstFrame(page, before);
  const box = await web.canvasBox(page);
  const canvas = await page.$eval('#screen', (c) => ({
    width: c.width, height: c.height, whole: c.classList.contains('whole'),
  }));
  check(box.x >= 0 && box.x + box.width <= 390 && box.width >= 360 &&
            canvas.width === Math.round(box.width * 3) && !canvas.whole,
        'phone: the screen fills the width, drawn at the device\'s pixels',
        `${box.width} CSS px, canvas ${canvas.width} x ${canvas.height}`);
  const targets = [[100, 50], [300, 200], [500, 380], [40, 300], [256, 192],
                   [10, 10]];
  const aims = targets.map(([x, y]) => aimAt(box, 3, x, y));
  for (const a of aims.slice(0, 3)) await page.touchscreen.tap(a.x, a.y);
  await page.tap('#take-back');
  for (const a of aims.slice(3)) await page.touchscreen.tap(a.x, a.y);
  await page.tap('#save');
  const ending = await web.endOfRun(page);
  const native = web.runNative(kazmap, 'STAGE1', [
    ...aims.slice(0, 3).map((a) => `move ${a.plane[0]} ${a.plane[1]}\n` +
                                   'click left'),
    'click right',
    ...aims.slice(3).map((a) => `move ${a.plane[0]} ${a.plane[1]}\n` +
                                'click left'),
    'key space',
  ]);
  const files = await web.savedFiles(page);
  check(ending === 'normal' && native.status === 0 &&
            same(files['STAGE1.KAZ'], native.files['STAGE1.KAZ']),
        'phone: three taps, Take back, three taps and Save keep the native ' +
            'file', `${ending}: ${describeBytes(files['STAGE1.KAZ'])}`);
  const menu = await page.$eval('#screen', (c) => c.dispatchEvent(
      new MouseEvent('contextmenu', { bubbles: true, cancelable: true })));
  check(menu === false, 'phone: a long press opens no menu over the screen');

  // A pen's tip on the same path: down and up at a place is a left click
  // there.
  const again = await web.timing(page);
  await page.tap('#go');
  await web.firstFrame(page, again);
  const pen = aimAt(box, 3, 200, 120);
  await page.evaluate(() => {
    window.addEventListener('pointerdown', (e) => {
      window.pressedBy = e.pointerType;
    }, { capture: true, once: true });
  });
  const client = await page.createCDPSession();
  for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased']) {
    await client.send('Input.dispatchMouseEvent', {
      type, x: pen.x, y: pen.y, button: type === 'mouseMoved' ? 'none' : 'left',
      buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1,
      pointerType: 'pen' });
  }
  await page.tap('#save');
  const penEnding = await web.endOfRun(page);
  const penNative = web.runNative(kazmap, 'STAGE1', [
    `move ${pen.plane[0]} ${pen.plane[1]}`, 'click left', 'key space',
  ]);
  const penFiles = await web.savedFiles(page);
  check(penEnding === 'normal' &&
            await page.evaluate(() => window.pressedBy) === 'pen' &&
            same(penFiles['STAGE1.KAZ'], penNative.files['STAGE1.KAZ']),
        'phone: a pen\'s tap places the point as a click does',
        describeBytes(penFiles['STAGE1.KAZ']));
  check(errors.length === 0, 'phone: no errors on the page',
        errors.join(' | '));
  await page.close();
}

// The canvas's pixels against the screen's, each canvas pixel the average
// of the screen pixels its area covers: the largest difference in a
// channel.
function sharpDifference(screen, canvas, w, h) {
  let worst = 0;
  for (let j = 0; j < h; ++j) {
    const y0 = j * 400 / h;
    const y1 = (j + 1) * 400 / h;
    for (let i = 0; i < w; ++i) {
      const x0 = i * 640 / w;
      const x1 = (i + 1) * 640 / w;
      const sum = [0, 0, 0];
      for (let y = Math.floor(y0); y < y1; ++y) {
        const wy = Math.min(y1, y + 1) - Math.max(y0, y);
        for (let x = Math.floor(x0); x < x1; ++x) {
          const wx = Math.min(x1, x + 1) - Math.max(x0, x);
          for (let c = 0; c < 3; ++c) {
            sum[c] += wx * wy * screen[(y * 640 + x) * 4 + c];
          }
        }
      }
      const area = (x1 - x0) * (y1 - y0);
      for (let c = 0; c < 3; ++c) {
        worst = Math.max(worst, Math.abs(sum[c] / area -
                                         canvas[(j * w + i) * 4 + c]));
      }
    }
  }
  return worst;
}

// From 320 px wide to 4K: the whole screen and every control are in the
// window with nothing cut, and a screen between whole scales is the sharp
// filter's.
async function anyScreen(browser, url) {
  const cases = [
    { what: '400 px window', viewport: { width: 400, height: 800 } },
    { what: '320 px window at 2x', viewport: { width: 320, height: 640,
                                              deviceScaleFactor: 2 } },
    { what: '4K window', viewport: { width: 3840, height: 2160 }, whole: 5 },
  ];
  const ids = ['name', 'go', 'upload-button', 'screen', 'take-back', 'save',
               'break', 'share', 'full', 'status'];
  for (const c of cases) {
    const { page, errors } = await web.openPage(browser, url, c.viewport);
    const before = await web.timing(page);
    await page.evaluate(() => { kazmap.start('STAGE1'); });
    await web.firstFrame(page, before);
    const shown = await page.evaluate((names) => {
      const boxes = {};
      for (const id of names) {
        const r = document.getElementById(id).getBoundingClientRect();
        boxes[id] = [r.left, r.top, r.right, r.bottom];
      }
      return { boxes, scrollWidth: document.documentElement.scrollWidth };
    }, ids);
    const out = ids.filter((id) => {
      const [l, t, r, b] = shown.boxes[id];
      return l < 0 || t < 0 || r > c.viewport.width + 0.5 ||
             b > c.viewport.height + 0.5;
    });
    check(out.length === 0 && shown.scrollWidth <= c.viewport.width,
          `${c.what}: the whole screen and every control are in the window`,
          out.map((id) => `${id} at ${shown.boxes[id].join(',')}`).join(' ') +
              ` (page ${shown.scrollWidth} wide)`);
    // The screen and the canvas read at one moment.
    const drawn = await page.evaluate(async () => {
      const c = document.getElementById('screen');
      const screen = await kazmap.screen();
      const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height)
                         .data;
      const r = c.getBoundingClientRect();
      return { screen: Array.from(screen), canvas: Array.from(pixels),
               width: c.width, height: c.height, cssWidth: r.width,
               whole: c.classList.contains('whole') };
    });
    if (c.whole) {
      check(drawn.whole && drawn.cssWidth === 640 * c.whole,
            `${c.what}: the screen at scale ${c.whole} in whole pixels`,
            `${drawn.cssWidth} CSS px`);
    } else {
      const ratio = c.viewport.deviceScaleFactor || 1;
      const worst = sharpDifference(drawn.screen, drawn.canvas, drawn.width,
                                    drawn.height);
      check(!drawn.whole &&
                drawn.width === Math.round(drawn.cssWidth * ratio) &&
                worst <= 1.5,
            `${c.what}: the screen is the sharp filter's at the device's ` +
                'pixels', `canvas ${drawn.width} x ${drawn.height}, ` +
                `largest difference ${worst.toFixed(2)}`);
    }
    check(errors.length === 0, `${c.what}: no errors on the page`,
          errors.join(' | '));
    await page.close();
  }
}

// The focused element's id (or tag), and whether it shows a focus ring.
async function focused(page) {
  return page.evaluate(() => {
    const e = document.activeElement;
    const style = getComputedStyle(e);
    return { id: e.id || e.tagName.toLowerCase(),
             ring: e.matches(':focus-visible') && style.outlineStyle !== 'none' &&
                   parseFloat(style.outlineWidth) >= 2 };
  });
}

// A keyboard alone: Tab reaches the upload, Enter chooses the file, the run
// continues it, Tab and Enter take the last point back, Tab and the space
// bar save; every stop shows its focus ring.
async function keyboardOnly(browser, url) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kazmap-web-'));
  try {
    const saved = [[10, 10], [200, 100], [500, 300]];
    const upload = composed('STAGE4', saved, scratch);
    const { page, errors } = await web.openPage(browser, url,
                                                { width: 800, height: 600 });
    const stops = [];
    for (let i = 0; i < 8; ++i) {
      await page.keyboard.press('Tab');
      stops.push(await focused(page));
      if (stops[stops.length - 1].id === 'upload-button') break;
    }
    check(stops.map((f) => f.id).join(' ') === 'name go upload-button' &&
              stops.every((f) => f.ring),
          'keyboard: Tab goes to the name, Start and the upload, each with ' +
              'its focus ring', JSON.stringify(stops));
    const before = await web.timing(page);
    const choosing = page.waitForFileChooser();
    // (A call that comes back after the browser has taken the request to
    // catch the file chooser, which a key sent at once could overtake.)
    await page.evaluate(() => true);
    await page.keyboard.press('Enter');
    const chooser = await choosing;
    await chooser.accept([upload.path]);
    await web.firstFrame(page, before);
    const onScreen = await focused(page);
    await page.keyboard.press('Tab');
    const onTakeBack = await focused(page);
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    const onSave = await focused(page);
    check(onScreen.id === 'screen' && onTakeBack.id === 'take-back' &&
              onSave.id === 'save' && onScreen.ring && onTakeBack.ring &&
              onSave.ring,
          'keyboard: the run has the screen, then Take back and Save, each ' +
              'with its focus ring',
          JSON.stringify([onScreen, onTakeBack, onSave]));
    await page.keyboard.press('Space');
    const ending = await web.endOfRun(page);
    const native = web.runNative(kazmap, ['--continue', 'STAGE4'],
                                 ['click right', 'key space'],
                                 { 'STAGE4.KAZ': upload.bytes });
    const files = await web.savedFiles(page);
    check(ending === 'normal' && native.status === 0 &&
              same(files['STAGE4.KAZ'], native.files['STAGE4.KAZ']) &&
              !same(files['STAGE4.KAZ'], upload.bytes),
          'keyboard: the uploaded file, its last point taken back, saves as ' +
              'kazmap --continue does', describeBytes(files['STAGE4.KAZ']));
    check(errors.length === 0, 'keyboard: no errors on the page',
          errors.join(' | '));
    await page.close();
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// axe-core's default rules find nothing, in each state the page takes: at
// rest with kept files, a note on the stored drive and a link to copy; a
// run; its key prompt; a phone.
async function accessible(browser, url) {
  const report = async (page, what) => {
    const found = await web.axeViolations(page);
    check(found.length === 0, `axe: nothing ${what}`, found.join(' | '));
  };
  const { page, errors } = await web.openPage(browser, url,
                                              { width: 800, height: 600 });
  const named = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const s = document.getElementById('status');
    return c.getAttribute('role') + ' ' + c.getAttribute('aria-label') +
           ' ' + s.getAttribute('aria-live');
  });
  check(named === 'application KAZMAP screen polite',
        'axe: the screen has a role and a name, the status line is live',
        named);
  await page.evaluate(() => {
    localStorage.setItem('kazmap.driveA', JSON.stringify({ '../X.KAZ': '' }));
  });
  await reopen(page);
  await web.startByHand(page, 'STAGE1');
  await report(page, 'while the program runs');
  const box = await web.canvasBox(page);
  await clickPlane(page, box, 100, 50, 'left');
  await page.keyboard.press('F12');
  await web.until(() => page.evaluate(() => kazmap.message()), 20000,
                  'the key prompt');
  await report(page, 'at the key prompt');
  await page.click('#status .close-report');
  await web.endOfRun(page);
  await web.startByHand(page, 'STAGE1');
  await clickPlane(page, box, 100, 50, 'left');
  await page.keyboard.press('Space');
  await web.endOfRun(page);
  await page.click('#share');
  await page.waitForSelector('#share-link');
  await report(page, 'with kept files, the stored drive\'s note and a link');
  check(errors.length === 0, 'axe: no errors on the page',
        errors.join(' | '));
  await page.close();
  const small = await web.openPage(browser, url, {
    width: 390, height: 844, isMobile: true, hasTouch: true,
    deviceScaleFactor: 3 });
  await report(small.page, 'on a phone');
  await small.page.close();
}

// A reload while the program edits asks first; at the key prompt it does
// not, as the window's close.
async function leaving(browser, url) {
  const { page, errors } = await web.openPage(browser, url,
                                              { width: 800, height: 600 });
  await web.startByHand(page, 'STAGE1');
  const box = await web.canvasBox(page);
  await clickPlane(page, box, 100, 50, 'left');
  const asked = new Promise((resolve) => page.once('dialog', resolve));
  page.reload().catch(() => {});
  const dialog = await asked;
  const type = dialog.type();
  await dialog.dismiss();
  check(type === 'beforeunload' && await web.state(page) === 'running',
        'leaving: a reload while the program runs asks first, and the ' +
            'run goes on when the user stays', type);
  await page.keyboard.press('F12');
  await web.until(() => page.evaluate(() => kazmap.message()), 20000,
                  'the key prompt');
  let askedAgain = false;
  page.on('dialog', (d) => {
    askedAgain = true;
    d.accept();
  });
  await reopen(page);
  check(!askedAgain && await web.state(page) === 'ready',
        'leaving: at the key prompt the page reloads without a question');
  check(errors.length === 0, 'leaving: no errors on the page',
        errors.join(' | '));
  await page.close();
}

// After one visit the page opens and saves with the network off, it can be
// installed, and a new build served replaces the cached one.
async function offline(browser) {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'kazmap-offline-'));
  let server = null;
  try {
    fs.cpSync(folder, copy, { recursive: true });
    server = await web.serve(copy);
    const port = Number(/:(\d+)\//.exec(server.url)[1]);
    // The default context, where the browser offers to install pages.
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.setViewport({ width: 800, height: 600 });
    await page.goto(server.url, { waitUntil: 'load' });
    await page.waitForFunction(
        () => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    const client = await page.createCDPSession();
    const manifest = await client.send('Page.getAppManifest');
    const data = JSON.parse(manifest.data || '{}');
    const install = await client.send('Page.getInstallabilityErrors');
    check(manifest.errors.length === 0 && data.display === 'standalone' &&
              data.name === 'KAZMAP' && data.icons.length >= 2 &&
              install.installabilityErrors.length === 0,
          'offline: the page has its manifest and can be installed',
          JSON.stringify(install.installabilityErrors));

    server.stop();
    server = null;
    await page.setOfflineMode(true);
    await reopen(page);
    await web.startByHand(page, 'STAGE1');
    const box = await web.canvasBox(page);
    for (const [x, y] of [[100, 50], [300, 200]]) {
      await clickPlane(page, box, x, y, 'left');
    }
    await page.keyboard.press('Space');
    const ending = await web.endOfRun(page);
    const native = web.runNative(kazmap, 'STAGE1', [
      'move 100 50', 'click left', 'move 300 200', 'click left', 'key space',
    ]);
    const files = await web.savedFiles(page);
    check(ending === 'normal' &&
              same(files['STAGE1.KAZ'], native.files['STAGE1.KAZ']),
          'offline: with the network off the page opens, runs and saves',
          `${ending}: ${describeBytes(files['STAGE1.KAZ'])}`);

    // A new build: a new page and a new service worker on the same server.
    await page.setOfflineMode(false);
    const html = path.join(copy, 'index.html');
    fs.writeFileSync(html, fs.readFileSync(html, 'utf8')
        .replace('<title>', '<meta name="kazmap-test" content="next">' +
                            '<title>'));
    const sw = path.join(copy, 'sw.js');
    fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8')
        .replace(/const kBuild = '[^']*';/, 'const kBuild = \'next\';'));
    // Newer than the browser saw them, to the second the server tells.
    const later = new Date(Date.now() + 10000);
    for (const file of [html, sw]) fs.utimesSync(file, later, later);
    server = await web.serve(copy, port);
    await reopen(page);
    await web.until(async () => {
      const names = await page.evaluate(async () => caches.keys());
      return names.length === 1 && names[0].endsWith(' next');
    }, 20000, 'the new build\'s cache alone');
    await reopen(page);
    const next = await page.$('meta[name="kazmap-test"]');
    check(next !== null,
          'offline: a new build served replaces the cached one');
    check(errors.length === 0, 'offline: no errors on the page',
          errors.join(' | '));
    await page.close();
  } finally {
    if (server) server.stop();
    fs.rmSync(copy, { recursive: true, force: true });
  }
}

// Points at random places of three-digit coordinates (a fixed sequence):
// the longest lines, which a link packs least well.
function scattered(count) {
  const points = [];
  let seed = 12345;
  const next = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return Math.floor(seed / 65536) % n;
  };
  for (let i = 0; i < count; ++i) {
    points.push([100 + next(412), 100 + next(284)]);
  }
  return points;
}

// Opens a link in a context of its own and takes its offer; resolves to
// the file the continued run saves.
async function continueLink(browser, link, name) {
  const { page, errors } = await web.openPage(browser, link,
                                              { width: 800, height: 600 });
  await page.waitForSelector('#status .take-link');
  const before = await web.timing(page);
  await page.click('#status .take-link');
  await web.firstFrame(page, before);
  await page.keyboard.press('Space');
  const ending = await web.endOfRun(page);
  const files = await web.savedFiles(page);
  const address = await page.evaluate(() => location.hash);
  await page.close();
  return { ending, bytes: files[name], address, errors };
}

// Share: a link that carries the file opens in a new context and continues
// it byte for byte, a 500-point file too; a link that does not check is
// refused with its first fault and changes nothing.
async function sharing(browser, url) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kazmap-web-'));
  try {
    const { page, errors } = await web.openPage(browser, url,
                                                { width: 800, height: 600 });
    await web.startByHand(page, 'STAGE1');
    const box = await web.canvasBox(page);
    for (const [x, y] of [[100, 50], [300, 200], [600, 390]]) {
      await clickPlane(page, box, x, y, 'left');
    }
    await page.keyboard.press('Space');
    await web.endOfRun(page);
    const saved = (await web.savedFiles(page))['STAGE1.KAZ'];
    await page.click('#share');
    await page.waitForSelector('#share-link');
    const link = await page.$eval('#share-link', (e) => e.value);
    check(link.startsWith(url + '#file=STAGE1.KAZ&deflate='),
          'share: Share gives a link that carries the file in its fragment',
          link);
    const opened = await continueLink(browser, link, 'STAGE1.KAZ');
    check(opened.ending === 'normal' && same(opened.bytes, saved) &&
              opened.address === '' && opened.errors.length === 0,
          'share: the link opened elsewhere continues the file byte for byte',
          `${opened.ending}: ${describeBytes(opened.bytes)}`);

    // The longest file the program writes.
    const big = composed('LONGEST8', scattered(500), scratch).bytes;
    const before = await web.timing(page);
    await page.evaluate((bytes) => {
      kazmap.continueFile('LONGEST8', Uint8Array.from(bytes));
    }, Array.from(big));
    await web.firstFrame(page, before);
    await page.keyboard.press('Space');
    await web.endOfRun(page);
    const bigLink = await page.evaluate(
        () => kazmap.shareLink('LONGEST8.KAZ'));
    console.log(`share: a 500-point file (${big.length} bytes) makes a link ` +
                `of ${bigLink.length} characters`);
    const bigOpened = await continueLink(browser, bigLink, 'LONGEST8.KAZ');
    check(bigOpened.ending === 'normal' && same(bigOpened.bytes, big),
          'share: a 500-point file\'s link continues it byte for byte',
          `${bigOpened.ending}: ${bigLink.length} characters`);
    check(errors.length === 0, 'share: no errors on the page',
          errors.join(' | '));
    await page.close();

    // Links made here: the bytes as they are (a browser without
    // deflate-raw makes them), and links that do not check.
    const b64 = (bytes) => Buffer.from(bytes).toString('base64url');
    const plainLink = url + '#file=STAGE1.KAZ&bytes=' + b64(saved);
    const plain = await continueLink(browser, plainLink, 'STAGE1.KAZ');
    check(plain.ending === 'normal' && same(plain.bytes, saved),
          'share: a link of the bytes as they are continues the file too',
          plain.ending);
    const packed = zlib.deflateRawSync(Buffer.from(saved));
    const bad = zlib.deflateRawSync(Buffer.from(Buffer.from(saved)
        .toString('latin1').replace(', 511 ', ', 511  ')
        .replace(/ 100 /, ' 100  '), 'latin1'));
    const refusals = [
      { what: 'a file that does not check',
        link: '#file=STAGE1.KAZ&deflate=' + b64(bad), says: 'STAGE1.KAZ:2: ' },
      { what: 'data cut short',
        link: '#file=STAGE1.KAZ&deflate=' +
              b64(packed.subarray(0, packed.length >> 1)),
        says: 'not deflate-raw data' },
      { what: 'no base64url',
        link: '#file=STAGE1.KAZ&deflate=' + b64(packed) + '%21',
        says: 'no base64url' },
      { what: 'a name that is no NAME.KAZ',
        link: '#file=STAGE1.TXT&deflate=' + b64(packed),
        says: 'names no NAME.KAZ' },
    ];
    for (const r of refusals) {
      const { page: other, errors: otherErrors } = await web.openPage(
          browser, url, { width: 800, height: 600 });
      await other.evaluate(() => {
        localStorage.setItem('kazmap.driveA', JSON.stringify(
            { 'KEPT.KAZ': btoa('kept\r\n') }));
      });
      // (From another page, so that the link is a new visit.)
      await other.goto('about:blank');
      await other.goto(url + r.link, { waitUntil: 'load' });
      await other.waitForFunction(() => window.kazmap !== undefined);
      await other.evaluate(() => kazmap.savedFiles());
      const status = await web.until(async () => {
        const text = await other.$eval('#status', (e) => e.textContent);
        return text.startsWith('The link') ? text : null;
      }, 20000, 'the page\'s answer to the link');
      const files = await web.savedFiles(other);
      const stored = await other.evaluate(
          () => localStorage.getItem('kazmap.driveA'));
      check(status.startsWith('The link\'s file is refused: ') &&
                status.includes(r.says) &&
                await other.$('#status .take-link') === null &&
                Object.keys(files).join(' ') === 'KEPT.KAZ' &&
                stored === JSON.stringify({ 'KEPT.KAZ': btoa('kept\r\n') }) &&
                await web.state(other) === 'ready',
            `share: a link with ${r.what} is refused and changes nothing`,
            `${status} | ${Object.keys(files).join(' ')} | ${stored}`);
      check(otherErrors.length === 0,
            `share: ${r.what}: no errors on the page`, otherErrors.join(' | '));
      await other.close();
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// A pixel of a canvas on the page as it stands: [r, g, b, a].
async function canvasPixel(page, id, x, y) {
  return page.evaluate((which, px, py) => {
    const c = document.getElementById(which);
    return Array.from(c.getContext('2d').getImageData(px, py, 1, 1).data);
  }, id, x, y);
}

// Chooses a file for the underlay through its button, as a user does.
async function choosePicture(page, file) {
  const choosing = page.waitForFileChooser();
  await page.click('#choose-picture');
  await (await choosing).accept([file]);
}

// The path and the underlay beside the screen: each shows and hides (by
// its button and by the window's keys), the opacity slider changes what
// the canvas shows, and the file saved and the machine's screen are those
// of the native run without them; the picture and its opacity are there
// again after a reload; a picture that cannot be read is refused in one
// line and changes nothing.
async function aidsBeside(browser, url) {
  const points = [[100, 100], [300, 100], [300, 300]];
  const native = web.runNative(kazmap, 'STAGE1', [
    ...points.map(([x, y]) => `move ${x} ${y}\nclick left`),
    'key space',
  ]);
  const want = native.files['STAGE1.KAZ'];
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kazmap-aids-'));
  const { page, errors } =
      await web.openPage(browser, url, { width: 900, height: 800 });
  try {
    const colour = [200, 120, 40];
    const picture = path.join(scratch, 'map.png');
    fs.writeFileSync(picture, Buffer.from(await page.evaluate((rgb) => {
      const c = document.createElement('canvas');
      c.width = 512;
      c.height = 384;
      const ctx = c.getContext('2d');
      ctx.fillStyle = `rgb(${rgb.join(',')})`;
      ctx.fillRect(0, 0, 512, 384);
      return c.toDataURL('image/png').replace(/^[^,]*,/, '');
    }, colour), 'base64'));

    await web.startByHand(page, 'STAGE1');
    const box = await web.canvasBox(page);
    check(box.scale === 1, 'aids: the canvas is at scale 1',
          `scale ${box.scale}`);
    // A black pixel of the drawing area, as the program drew it.
    const screen = await page.evaluate(async () =>
        Array.from(await kazmap.screen()));
    let black = null;
    for (let y = 0; y < 384 && !black; ++y) {
      for (let x = 0; x < 512 && !black; ++x) {
        const i = (y * 640 + x) * 4;
        if (screen[i] + screen[i + 1] + screen[i + 2] === 0) black = { x, y };
      }
    }
    const shows = async (rgb, what) => {
      const got = await web.until(async () => {
        const p = await canvasPixel(page, 'screen', black.x, black.y);
        return p[0] === rgb[0] && p[1] === rgb[1] && p[2] === rgb[2]
            ? p : null;
      }, 10000, what).catch(() => null);
      const machine = await page.evaluate(async (i) =>
          Array.from((await kazmap.screen()).subarray(i, i + 3)),
          (black.y * 640 + black.x) * 4);
      return got !== null && machine.join() === '0,0,0';
    };

    await choosePicture(page, picture);
    check(await shows(colour, 'the underlay') &&
              await page.$eval('#underlay-toggle',
                               (b) => b.getAttribute('aria-pressed')) ===
                  'true',
          'aids: the picture chosen shows under the grid\'s black, the ' +
              'machine\'s screen stays black there');
    // The slider from the keyboard: 60 steps down to 40 %.
    await page.focus('#opacity');
    for (let i = 0; i < 60; ++i) await page.keyboard.press('ArrowLeft');
    const at40 = colour.map((v) => Math.floor((v * 40 + 50) / 100));
    check(await shows(at40, 'the underlay at 40 %') &&
              await page.$eval('#opacity-value', (e) => e.textContent) ===
                  '40 %',
          'aids: the opacity slider at 40 % dims the picture', at40.join());

    await page.click('#path-toggle');
    for (const [x, y] of points) {
      await clickPlane(page, box, x, y, 'left');
    }
    // The lines between the points, a ring round the first, at scale 1.
    const red = '255,0,0,255';
    const drawn = await web.until(async () => {
      const a = (await canvasPixel(page, 'path', 200, 100)).join();
      const b = (await canvasPixel(page, 'path', 300, 200)).join();
      return a === red && b === red ? true : null;
    }, 10000, 'the path').catch(() => false);
    const ring = (await canvasPixel(page, 'path', 97, 97)).join();
    check(drawn && ring === '255,255,255,255',
          'aids: the path joins the points in red with a ring round each',
          `ring ${ring}`);
    // The window's keys, on the screen: Shift+F11 the path, Ctrl+F11 the
    // underlay.
    const hidden = () => page.$eval('#path', (c) => c.hidden);
    await page.focus('#screen');
    await page.keyboard.down('Shift');
    await page.keyboard.press('F11');
    await page.keyboard.up('Shift');
    const pathHidden = await hidden();
    await page.keyboard.down('Control');
    await page.keyboard.press('F11');
    await page.keyboard.up('Control');
    const underlayHidden = await shows([0, 0, 0], 'no underlay');
    await page.keyboard.down('Shift');
    await page.keyboard.press('F11');
    await page.keyboard.up('Shift');
    await page.keyboard.down('Control');
    await page.keyboard.press('F11');
    await page.keyboard.up('Control');
    check(pathHidden && underlayHidden && !await hidden() &&
              await shows(at40, 'the underlay again'),
          'aids: Shift+F11 and Ctrl+F11 hide the path and the underlay ' +
              'and show them again');
    const violations = await web.axeViolations(page);
    check(violations.length === 0, 'aids: axe-core finds nothing',
          violations.join(' | '));

    await page.keyboard.press('Space');
    const ending = await web.endOfRun(page);
    const files = await web.savedFiles(page);
    check(ending === 'normal' && same(files['STAGE1.KAZ'], want),
          'aids: with the path and the underlay, STAGE1.KAZ is the native ' +
              'file byte for byte', describeBytes(files['STAGE1.KAZ']));
    const differ = await web.pixelsDifferingFrom(page, native.display);
    check(differ.count === 0,
          'aids: the machine\'s last screen is the native one',
          `${differ.count} pixels differ at ${differ.box}`);

    // Kept across a reload: the picture, its opacity, both shown.
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.kazmap !== undefined);
    const restored = await web.until(async () => {
      const s = await page.evaluate(() => [
        document.getElementById('underlay-toggle')
            .getAttribute('aria-pressed'),
        document.getElementById('path-toggle').getAttribute('aria-pressed'),
        document.getElementById('opacity').value,
      ].join());
      return s === 'true,true,40' ? s : null;
    }, 10000, 'the aids put back').catch(() => null);
    const putBack = await shows(at40, 'the underlay put back');
    check(restored !== null && putBack,
          'aids: after a reload the picture is there at 40 %, the path on',
          `${restored} ${putBack} ` +
              (await canvasPixel(page, 'screen', black.x, black.y)).join());

    // Pictures that cannot be read: refused in one line, nothing changed.
    const png = fs.readFileSync(picture);
    const header = Buffer.from(png.subarray(0, 33));
    header.writeUInt32BE(9000, 16);
    header.writeUInt32BE(9000, 20);
    const bad = [
      { what: 'no PNG', bytes: Buffer.from('no picture at all\n'),
        says: 'it is no PNG file' },
      { what: 'a header of 9000 x 9000', bytes: header,
        says: 'it is 9000 x 9000 pixels, more than 8192 x 8192' },
      { what: 'a PNG cut short', bytes: png.subarray(0, png.length >> 1),
        says: 'it cannot be decoded' },
    ];
    const kept = () => page.evaluate(() => localStorage.getItem('kazmap.aids'));
    for (const [i, b] of bad.entries()) {
      const file = path.join(scratch, `bad${i}.png`);
      fs.writeFileSync(file, b.bytes);
      const before = await kept();
      await choosePicture(page, file);
      const note = await web.until(async () => {
        const text = await page.$eval('#aids-note', (e) => e.textContent);
        return text.includes(`bad${i}.png`) ? text : null;
      }, 10000, 'the refusal').catch(() => '');
      check(note === `The picture is refused: cannot read bad${i}.png: ` +
                         `${b.says}.` &&
                await kept() === before &&
                await shows(at40, 'the underlay as it was'),
            `aids: a picture with ${b.what} is refused and changes nothing`,
            `${note} | ${await kept() === before}`);
    }
    await page.click('#forget-picture');
    const forgotten = await page.evaluate(() =>
        JSON.parse(localStorage.getItem('kazmap.aids')).picture);
    check(await shows([0, 0, 0], 'no underlay') && forgotten === null &&
              await page.$eval('#underlay-toggle', (b) => b.disabled),
          'aids: Forget the picture takes it away and out of the storage');
    check(errors.length === 0, 'aids: no errors on the page',
          errors.join(' | '));
  } finally {
    await page.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// A journal's text as the page writes it (web/kazmap.js): the header, then
// each record with its FNV-1a sum.
function journalText(name, records, header) {
  const sum = (number, record) => {
    const text = number + ':' + record;
    let h = 0x811c9dc5;
    for (let i = 0; i < text.length; ++i) {
      h ^= text.charCodeAt(i);
      h = Math.imul(h, 0x01000193) >>> 0;
    }
    return h.toString(16).padStart(8, '0');
  };
  return (header || 'KAZJ1 A ' + encodeURIComponent(name) + '\n') +
         records.map((r, i) => r + ';' + sum(i + 1, r) + '\n').join('');
}

async function journalNote(page) {
  return page.$eval('#journal-note', (e) => e.textContent);
}

// The journal, the preview and the reference paths: every change of the
// points is in the browser's storage at once and survives a reload, which
// offers them; recovering places them again and one more click and the
// space bar save the file the program writes for all of them, after which
// the journal is gone; a break keeps the journal, which Forget drops, and
// with the journal off nothing is kept. Meanwhile the preview's marker
// moves on its own canvas and the reference paths are drawn in their
// colours, one that does not check refused with its first fault and a
// ninth refused, while the machine's screen stays as it was; the path's
// lines keep a dark outline.
async function journalAndPreview(browser, url) {
  const placed = [[100, 100], [300, 100], [300, 300], [200, 250]];
  const last = [60, 200];
  const want = [...placed, last];
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kazmap-journal-'));
  const { page, errors } =
      await web.openPage(browser, url, { width: 900, height: 800 });
  page.on('dialog', (d) => { d.accept().catch(() => {}); });
  try {
    const storedPoints = () => page.evaluate(() => {
      const raw = localStorage.getItem('kazmap.journal');
      return raw === null ? null : raw.split('\n').length - 2;
    });
    await web.startByHand(page, 'STAGE4');
    const box = await web.canvasBox(page);
    await clickPlane(page, box, ...placed[0], 'left');
    await clickPlane(page, box, ...placed[1], 'left');
    await clickPlane(page, box, 400, 50, 'left');
    await clickPlane(page, box, 400, 50, 'right');
    await clickPlane(page, box, ...placed[2], 'left');
    await clickPlane(page, box, ...placed[3], 'left');
    // Four records placed, one taken back, two placed: six records.
    const records = await web.until(async () => {
      const n = await storedPoints();
      return n === 6 ? n : null;
    }, 10000, 'the journal\'s records').catch(() => storedPoints());
    check(records === 6,
          'journal: each change is in the browser\'s storage at once, the ' +
              'path hidden', `${records} records`);

    // The preview: the marker moves on its own canvas, the screen does
    // not change.
    const before = await page.evaluate(async () =>
        Array.from(await kazmap.screen()));
    const markerFrame = () => page.evaluate(() => {
      const c = document.getElementById('marker');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let h = 0;
      let ink = 0;
      for (let i = 3; i < d.length; i += 4) {
        if (d[i] !== 0) {
          ++ink;
          h = (Math.imul(h, 31) + i) >>> 0;
        }
      }
      return c.hidden ? null : { h, ink };
    });
    await page.click('#play');
    const first = await web.until(async () => {
      const f = await markerFrame();
      return f && f.ink > 0 ? f : null;
    }, 10000, 'the marker').catch(() => null);
    const moved = first && await web.until(async () => {
      const f = await markerFrame();
      return f && f.ink > 0 && f.h !== first.h ? f : null;
    }, 10000, 'the marker moving').catch(() => null);
    check(first !== null && moved !== null &&
              await page.$eval('#play', (b) => b.getAttribute('aria-pressed'))
                  === 'true',
          'preview: Play the path moves a marker on its own canvas');

    // Reference paths: two that check, in two colours, with their names;
    // one that does not is refused with its first fault.
    const refA = composed('REFA', [[50, 300], [150, 300]], scratch);
    const refB = composed('REFB', [[50, 350], [150, 350]], scratch);
    const bad = path.join(scratch, 'BAD.KAZ');
    fs.writeFileSync(bad, 'BAD.KAZ\r\n1,2,3\r\n');
    const choose = async (files) => {
      const choosing = page.waitForFileChooser();
      await page.click('#choose-references');
      await (await choosing).accept(files);
    };
    await choose([refA.path, refB.path, bad]);
    const note = await web.until(async () => {
      const text = await page.$eval('#aids-note', (e) => e.textContent);
      return text.includes('BAD.KAZ') ? text : null;
    }, 10000, 'the refusal').catch(() => '');
    const legend = () => page.$$eval('#references-legend li',
                                     (items) => items.map((i) => i.textContent));
    const a = await canvasPixel(page, 'references', 100, 300);
    const b = await canvasPixel(page, 'references', 100, 350);
    const named = await legend();
    check(/^The reference path is refused: BAD\.KAZ:1: .+\.$/.test(note) &&
              named.length === 2 && named[0].startsWith('REFA.KAZ (2 points)') &&
              named[1].startsWith('REFB.KAZ (2 points)'),
          'references: two files are listed by name, a bad one refused ' +
              'with its first fault', `${note} | ${named.join(' | ')}`);
    check(a[3] > 0 && b[3] > 0 && a.slice(0, 3).join() !== b.slice(0, 3).join(),
          'references: each is drawn in a colour of its own',
          `${a.join()} / ${b.join()}`);
    await choose(Array(7).fill(refA.path));
    const ninth = await web.until(async () => {
      const text = await page.$eval('#aids-note', (e) => e.textContent);
      return text.includes('at most') ? text : null;
    }, 10000, 'the ninth refused').catch(() => '');
    check((await legend()).length === 8 &&
              ninth === 'REFA.KAZ is not laid beside the path: at most 8 ' +
                        'reference paths are.' &&
              await page.$eval('#choose-references', (x) => x.disabled),
          'references: at most 8, a ninth refused', ninth);
    const violations = await web.axeViolations(page);
    check(violations.length === 0, 'journal: axe-core finds nothing',
          violations.join(' | '));

    // The path over them keeps a dark outline beside its red line.
    await page.click('#path-toggle');
    const outlined = await web.until(async () => {
      const line = (await canvasPixel(page, 'path', 200, 100)).join();
      const edge = (await canvasPixel(page, 'path', 200, 99)).join();
      return line === '255,0,0,255' && edge === '0,0,0,255' ? true : null;
    }, 10000, 'the outlined path').catch(() => false);
    check(outlined, 'outline: the path\'s red line keeps a dark outline');
    const after = await page.evaluate(async () =>
        Array.from(await kazmap.screen()));
    check(same(before, after),
          'preview: with the marker, the path and the references the ' +
              'machine\'s screen is as it was');

    // A reload: the journal is offered with its name and count.
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.kazmap !== undefined);
    const offer = await web.until(async () => {
      const text = await journalNote(page);
      return text.startsWith('Points') ? text : null;
    }, 10000, 'the offer').catch(() => journalNote(page));
    check(offer === 'Points of an unsaved run of STAGE4 exist: 4 points. ' +
                    'Recover them Forget them',
          'journal: after a reload the page offers the unsaved points', offer);
    const t0 = await web.timing(page);
    await page.click('#journal-note button.recover');
    await web.firstFrame(page, t0);
    const back = await web.until(async () => {
      const p = await page.evaluate(() => kazmap.points());
      return p.length === placed.length ? p : null;
    }, 20000, 'the points placed again').catch(() => []);
    check(JSON.stringify(back) === JSON.stringify(placed) &&
              await storedPoints() === 6,
          'journal: recovering places the points again, the journal as it was',
          JSON.stringify(back));
    const box2 = await web.canvasBox(page);
    await clickPlane(page, box2, ...last, 'left');
    await page.keyboard.press('Space');
    const ending = await web.endOfRun(page);
    const files = await web.savedFiles(page);
    const file = composed('STAGE4', want, scratch).bytes;
    check(ending === 'normal' && same(files['STAGE4.KAZ'], file) &&
              await storedPoints() === null && await journalNote(page) === '',
          'journal: the recovered run saves the whole file byte for byte ' +
              'and the journal is gone', describeBytes(files['STAGE4.KAZ']));
    const native = web.runNative(kazmap, 'STAGE4', [
      ...want.map(([x, y]) => `move ${x} ${y}\nclick left`), 'key space',
    ]);
    check(same(native.files['STAGE4.KAZ'], file),
          'journal: the native kazmap writes the same file for those points');
    // A file of drive A laid beside the path from the list.
    await page.click('#files .file[data-name="STAGE4.KAZ"] button.reference');
    const fromDrive = await web.until(async () => {
      const items = await page.$$eval('#references-legend li',
                                      (li) => li.map((i) => i.textContent));
      return items.length === 1 ? items[0] : null;
    }, 10000, 'the reference from drive A').catch(() => '');
    check(fromDrive.startsWith('STAGE4.KAZ (5 points)'),
          'references: a file of drive A is laid beside the path', fromDrive);

    // A break keeps the journal; Forget drops it. Off, nothing is kept.
    const breakRun = async () => {
      await web.startByHand(page, 'STAGE5');
      const box3 = await web.canvasBox(page);
      await clickPlane(page, box3, 120, 80, 'left');
      await web.until(async () =>
          (await page.evaluate(() => kazmap.points())).length === 1,
      10000, 'the point');
      await page.keyboard.press('F12');
      await web.until(() => page.evaluate(() => kazmap.message()), 20000,
                      'the key prompt');
      await page.keyboard.press('Enter');
      return web.endOfRun(page);
    };
    const broken = await breakRun();
    const kept = await journalNote(page);
    check(broken === 'break' &&
              kept === 'Points of an unsaved run of STAGE5 exist: 1 point. ' +
                       'Recover them Forget them',
          'journal: a break keeps the journal and offers it', kept);
    await page.click('#journal-note button.offer:not(.recover)');
    check(await storedPoints() === null,
          'journal: Forget them removes it');
    await page.click('#journal-toggle');
    const off = await page.$eval('#journal-toggle',
                                 (x) => x.getAttribute('aria-pressed'));
    await breakRun();
    check(off === 'false' && await storedPoints() === null &&
              await journalNote(page) === '',
          'journal: turned off, a break keeps no journal');
    check(errors.length === 0, 'journal: no errors on the page',
          errors.join(' | '));
  } finally {
    await page.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// Journals in the browser's storage that do not check: the page opens and
// answers, says in one line what it refused or where it cut the journal,
// and offers only the good records.
async function poisonedJournal(browser, url) {
  const adds = (n) => Array.from({ length: n }, (_, i) =>
      `+${i % 512},${Math.floor(i / 512)}`);
  const good = journalText('STAGE1', ['+1,2', '+3,4', '+5,6']);
  const cases = [
    { what: 'no header', text: 'not a journal\n+1,2;00000000\n',
      says: 'The journal kept in the browser is refused (its first line ' +
            'is no journal of drive A); it is set aside as ' +
            'kazmap.journal.aside.' },
    { what: 'another drive', text: journalText('X', ['+1,2'], 'KAZJ1 B X\n'),
      says: 'The journal kept in the browser is refused (its first line ' +
            'is no journal of drive A); it is set aside as ' +
            'kazmap.journal.aside.' },
    { what: 'a wrong sum', text: good.replace(/;(.)/g, (m, c, at) =>
          at === good.lastIndexOf(';') ? ';' + (c === '0' ? '1' : '0') : m),
      says: 'Points of an unsaved run of STAGE1 exist: 2 points. It is cut ' +
            'at its last good record (record 3 does not check). Recover ' +
            'them Forget them' },
    { what: 'a cut record', text: good.slice(0, -3),
      says: 'Points of an unsaved run of STAGE1 exist: 2 points. It is cut ' +
            'at its last good record (record 3 is cut short). Recover them ' +
            'Forget them' },
    { what: 'a point out of range', text: journalText('STAGE1',
          ['+1,2', '+512,0', '+3,4']),
      says: 'Points of an unsaved run of STAGE1 exist: 1 point. It is cut ' +
            'at its last good record (record 2 is a point outside the ' +
            'grid). Recover them Forget them' },
    { what: 'a take-back of nothing', text: journalText('STAGE1', ['-']),
      says: 'The journal kept in the browser holds no point. It is cut at ' +
            'its last good record (record 1 takes back a point that is ' +
            'not there).' },
    { what: '501 points', text: journalText('STAGE1', adds(501)),
      says: 'Points of an unsaved run of STAGE1 exist: 500 points. It is ' +
            'cut at its last good record (record 501 is a point beyond the ' +
            '500th). Recover them Forget them' },
    { what: '100,000 records', text: journalText('STAGE1',
          Array.from({ length: 100000 }, (_, i) => i % 2 ? '-' : '+7,7')),
      says: 'The journal kept in the browser holds no point. It is cut at ' +
            'its last good record (it holds more than 2000 records).' },
  ];
  const { page, errors } =
      await web.openPage(browser, url, { width: 900, height: 800 });
  try {
    for (const c of cases) {
      await page.evaluate((text) => {
        localStorage.setItem('kazmap.journal', text);
        localStorage.removeItem('kazmap.journal.aside');
      }, c.text);
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => window.kazmap !== undefined);
      const said = await web.until(async () => {
        const text = await journalNote(page);
        return text !== '' ? text : null;
      }, 10000, 'the journal\'s line').catch(() => '');
      const aside = await page.evaluate(() =>
          localStorage.getItem('kazmap.journal.aside'));
      check(said === c.says && aside === c.text &&
                await web.state(page) === 'ready',
            `poisoned journal: ${c.what}: one line, set aside, the page ` +
                'opens', said);
    }
    // A journal cut at its last good record recovers those points.
    await page.evaluate((text) => {
      localStorage.setItem('kazmap.journal', text);
    }, journalText('STAGE1', ['+10,20', '+30,40', '+600,1']));
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.kazmap !== undefined);
    await web.until(async () => (await journalNote(page)) !== '', 10000,
                    'the offer');
    const t0 = await web.timing(page);
    await page.click('#journal-note button.recover');
    await web.firstFrame(page, t0);
    const back = await web.until(async () => {
      const p = await page.evaluate(() => kazmap.points());
      return p.length === 2 ? p : null;
    }, 20000, 'the good points').catch(() => []);
    check(JSON.stringify(back) === '[[10,20],[30,40]]',
          'poisoned journal: recovering a cut one places its good points',
          JSON.stringify(back));
    await page.keyboard.press('F12');
    await web.until(() => page.evaluate(() => kazmap.message()), 20000,
                    'the key prompt');
    await page.keyboard.press('Enter');
    await web.endOfRun(page);
    check(errors.length === 0, 'poisoned journal: no errors on the page',
          errors.join(' | '));
  } finally {
    await page.close();
  }
}

// Opened from a file, the page says in one line why it cannot run and how
// to serve it.
async function fromFile(browser) {
  const { page, errors } = await web.openPage(
      browser, 'file://' + path.join(folder, 'index.html'),
      { width: 800, height: 600 });
  const status = await page.$eval('#status', (e) => e.textContent);
  check(status.includes('file://') &&
            status.includes('scripts/web.sh --serve') &&
            await page.$eval('#go', (b) => b.disabled),
        'file: the page says why it cannot run and how to serve it', status);
  check(errors.length === 0, 'file: no errors on the page',
        errors.join(' | '));
  await page.close();
}

// Every part, in order; KAZMAP_WEB_ONLY=phone,sharing runs those alone.
const kParts = [
  ['threeClicks', threeClicks], ['breaks', breaks], ['continuing', continuing],
  ['firstReading', firstReading], ['poisonedStorage', poisonedStorage],
  ['invalidName', invalidName], ['glyphFile', glyphFile], ['phone', phone], ['anyScreen', anyScreen],
  ['keyboardOnly', keyboardOnly], ['accessible', accessible],
  ['leaving', leaving], ['sharing', sharing], ['fromFile', fromFile],
  ['offline', offline], ['aids', aidsBeside],
  ['journal', journalAndPreview], ['poisonedJournal', poisonedJournal],
];

async function main() {
  const only = process.env.KAZMAP_WEB_ONLY
                   ? process.env.KAZMAP_WEB_ONLY.split(',') : null;
  const server = await web.serve(folder);
  const browser = await web.launch();
  try {
    for (const [name, part] of kParts) {
      if (!only || only.includes(name)) await part(browser, server.url);
    }
  } finally {
    await browser.close();
    server.stop();
  }
  console.log(failures === 0 ? 'web test passed' : `${failures} checks failed`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((e) => {
  console.log('FAIL: ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
