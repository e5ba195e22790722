// The README's picture of the web page: a run that saves STAGE1.KAZ with
// eight points, then the same file continued from the list, shown while
// its editing screen waits, in headless Chromium.
//   node screenshot.js BUILD-WEB-FOLDER OUT.png
// (scripts/web.sh builds the page; tests/web/npm_setup.sh installs the
// driver.)
'use strict';

const web = require('./page.js');

const [folder, out] = process.argv.slice(2);
if (!folder || !out) {
  console.error('usage: node screenshot.js BUILD-WEB-FOLDER OUT.png');
  process.exit(2);
}

const kPoints = [[60, 40], [180, 70], [250, 160], [400, 120], [470, 250],
                 [330, 330], [150, 300], [90, 200]];

async function clickPlane(page, box, x, y) {
  await page.mouse.click(box.x + x * box.scale, box.y + y * box.scale);
}

async function main() {
  const server = await web.serve(folder);
  const browser = await web.launch();
  try {
    const { page } = await web.openPage(browser, server.url,
                                        { width: 760, height: 610 });
    await web.startByHand(page, 'STAGE1');
    let box = await web.canvasBox(page);
    for (const [x, y] of kPoints) await clickPlane(page, box, x, y);
    await page.keyboard.press('Space');
    if (await web.endOfRun(page) !== 'normal') throw new Error('not saved');
    const before = await web.timing(page);
    await page.click('#files .file[data-name="STAGE1.KAZ"] .continue');
    await web.firstFrame(page, before);
    box = await web.canvasBox(page);
    // The pointer near the last point, and time for the saved points to be
    // placed and shown.
    await page.mouse.move(box.x + 120 * box.scale, box.y + 215 * box.scale);
    await new Promise((r) => setTimeout(r, 500));
    await page.screenshot({ path: out });
    // Let the run end.
    await page.keyboard.press('F12');
    await page.keyboard.press('Enter');
    await web.endOfRun(page);
  } finally {
    await browser.close();
    server.stop();
  }
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
