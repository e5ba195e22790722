// The web page in a real headless Chromium: the name typed into the page,
// three clicks on the canvas and the space bar keep STAGE1.KAZ byte for byte
// as the native kazmap writes it for the same points, and the last screen
// is the native one pixel for pixel; at scale 1 and 2. A break through F12
// or Pause keeps nothing. The page asks for nothing but its own three
// files.
//   node web_test.js BUILD-WEB-FOLDER PATH/TO/kazmap
'use strict';

const web = require('./page.js');

const [folder, kazmapArg] = process.argv.slice(2);
const kazmap = kazmapArg && require('path').resolve(kazmapArg);
if (!folder || !kazmap) {
  console.error('usage: node web_test.js BUILD-WEB-FOLDER PATH/TO/kazmap');
  process.exit(2);
}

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
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

// Clicks plane position (x, y) on the canvas: the last page pixel of the
// scaled plane pixel, as the window test does.
async function clickPlane(page, box, x, y, button) {
  const s = box.scale;
  await page.mouse.click(box.x + x * s + s - 1, box.y + y * s + s - 1,
                         { button });
}

function onlyLocal(requests, url) {
  // (data: URLs are the test's own pictures.)
  const others = requests.filter((r) => !r.startsWith(url) &&
                                        !r.startsWith('data:'));
  return { ok: others.length === 0, detail: others.join(' ') };
}

async function main() {
  const server = await web.serve(folder);
  const browser = await web.launch();
  try {
    // ---- three clicks and the space bar, at scale 1 and 2 ----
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
          await web.openPage(browser, server.url, c.viewport);
      await web.startByHand(page, 'STAGE1');
      const box = await web.canvasBox(page);
      check(box.scale === c.scale, `${what}: the canvas is at scale ` +
            c.scale, `scale ${box.scale}`);
      for (const [x, y] of points) await clickPlane(page, box, x, y, 'left');
      // The space bar goes to the program, not to scrolling the page.
      await page.evaluate(() => {
        document.addEventListener('keydown', (e) => {
          window.spacePrevented = e.defaultPrevented;
        });
      });
      await page.keyboard.press('Space');
      const ending = await web.endOfRun(page);
      check(ending === 'normal', `${what}: the program ends normally`,
            ending);
      check(await page.evaluate(() => window.spacePrevented) === true,
            `${what}: the page does not take the space bar`);
      const files = await web.savedFiles(page);
      const names = Object.keys(files);
      check(names.length === 1 && names[0] === 'STAGE1.KAZ',
            `${what}: STAGE1.KAZ is the one file kept`, names.join(' '));
      const got = files['STAGE1.KAZ'] || [];
      check(want !== undefined && same(got, Array.from(want)),
            `${what}: STAGE1.KAZ is byte for byte the native one`,
            `${got.length} bytes, native ${want ? want.length : 0}: ` +
                Buffer.from(got).toString('latin1'));
      if (native.display) {
        const d = await web.pixelsDifferingFrom(page, native.display);
        check(d.count === 0, `${what}: the last screen is the native one`,
              `${d.count} pixels differ in ${d.box}`);
      }
      const local = onlyLocal(requests, server.url);
      check(local.ok, `${what}: the page fetches only its own files`,
            local.detail);
      check(errors.length === 0, `${what}: no errors on the page`,
            errors.join(' | '));
      await page.close();
    }

    // ---- a break through F12 or Pause keeps nothing ----
    // The page's input comes once the editing screen waits for it, each
    // event in its own time; the native script waits as long.
    const nativeBreak = web.runNative(kazmap, 'STAGE1', [
      'wait 1000', 'move 50 50', 'click left', 'wait 1000', 'key stop',
      'wait 1000', 'key return',
    ]);
    check(nativeBreak.status === 0 &&
              Object.keys(nativeBreak.files).length === 0,
          'native kazmap keeps nothing after a break',
          `status ${nativeBreak.status}`);
    for (const key of ['F12', 'Pause']) {
      const { page, errors } = await web.openPage(browser, server.url,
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
      const files = await web.savedFiles(page);
      check(Object.keys(files).length === 0, `${key}: nothing is kept`,
            Object.keys(files).join(' '));
      if (nativeBreak.display) {
        const d = await web.pixelsDifferingFrom(page, nativeBreak.display);
        check(d.count === 0, `${key}: the last screen is the native one`,
              `${d.count} pixels differ in ${d.box}`);
      }
      check(errors.length === 0, `${key}: no errors on the page`,
            errors.join(' | '));
      await page.close();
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
