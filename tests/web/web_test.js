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
//   - the page asks for nothing but its own three files.
//   node web_test.js BUILD-WEB-FOLDER PATH/TO/kazmap PATH/TO/kaztool
'use strict';

const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const web = require('./page.js');

const [folder, kazmapArg, kaztoolArg] = process.argv.slice(2);
if (!folder || !kazmapArg || !kaztoolArg) {
  console.error('usage: node web_test.js BUILD-WEB-FOLDER PATH/TO/kazmap ' +
                'PATH/TO/kaztool');
  process.exit(2);
}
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
    // The break report waits at its key prompt for any key.
    await new Promise((r) => setTimeout(r, 300));
    check(await web.state(page) === 'running',
          `${key}: the break report waits for a key`);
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

async function main() {
  const server = await web.serve(folder);
  const browser = await web.launch();
  try {
    await threeClicks(browser, server.url);
    await breaks(browser, server.url);
    await continuing(browser, server.url);
    await firstReading(browser, server.url);
    await poisonedStorage(browser, server.url);
    await invalidName(browser, server.url);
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
