// The page over what the browser's storage holds: for each kind of stored
// drive A (many files, a deep or a long name, NUL in a name, a value that
// is no text, an item that is no JSON), the time from the page's reload to
// its API answering with the files put back, the files put back, and the
// errors the page raised. The time of each is the median of RUNS reloads.
//   node bench/web_storage.js BUILD-WEB-FOLDER [RUNS]
'use strict';

const path = require('path');
const web = require(path.join(__dirname, '..', 'tests', 'web', 'page.js'));

const [folder, runsArg] = process.argv.slice(2);
if (!folder) {
  console.error('usage: node bench/web_storage.js BUILD-WEB-FOLDER [RUNS]');
  process.exit(2);
}
const runs = Number(runsArg || 3);
const kFile = btoa('previous file\r\n');

function many(n) {
  const drive = {};
  for (let i = 0; i < n; ++i) {
    drive['F' + String(i).padStart(7, '0').slice(-7) + '.KAZ'] = kFile;
  }
  return JSON.stringify(drive);
}

const kCases = [
  ['1,000 files', () => many(1000)],
  ['8,000 files', () => many(8000)],
  ['20,000 files', () => many(20000)],
  ['a name of 3,200 parts', () => JSON.stringify(
      { [Array(3200).fill('A').join('/') + '.KAZ']: kFile, 'OK.KAZ': kFile })],
  ['a name of 100,000 characters', () => JSON.stringify(
      { ['N'.repeat(100000) + '.KAZ']: kFile, 'OK.KAZ': kFile })],
  ['NUL in a name', () => JSON.stringify({ 'A\u0000B.KAZ': kFile,
                                           'OK.KAZ': kFile })],
  ['values that are no text', () => '{"N.KAZ": 123, "O.KAZ": {"a": 1}, ' +
                                    '"P.KAZ": null, "OK.KAZ": "' + kFile +
                                    '"}'],
  ['an item that is no JSON', () => '{"OK.KAZ": '],
  ['an item that is a list', () => '["OK.KAZ"]'],
];

async function reopenTimed(page, item) {
  await page.evaluate((text) => localStorage.setItem('kazmap.driveA', text),
                      item);
  const start = Date.now();
  await page.reload({ waitUntil: 'load' });
  const answer = await Promise.race([
    page.evaluate(async () => {
      const files = await kazmap.savedFiles();
      return Object.keys(files);
    }),
    new Promise((resolve) => setTimeout(() => resolve(null), 60000)),
  ]);
  return { ms: Date.now() - start, names: answer };
}

async function main() {
  const server = await web.serve(folder);
  const browser = await web.launch();
  try {
    console.log('| stored drive A | reopened in (median) | files put back | ' +
                'the page says | page errors |');
    console.log('|---|---|---|---|---|');
    for (const [what, make] of kCases) {
      const item = make();
      const times = [];
      let names = null;
      let note = '';
      let errors = [];
      for (let r = 0; r < runs; ++r) {
        const opened = await web.openPage(browser, server.url,
                                          { width: 900, height: 700 });
        const t = await reopenTimed(opened.page, item);
        times.push(t.ms);
        names = t.names;
        if (names !== null) {
          note = await opened.page.$eval('#files', (e) => {
            const n = e.querySelector('.trouble');
            return n ? n.textContent : '';
          });
        }
        errors = opened.errors;
        await opened.page.close();
      }
      times.sort((a, b) => a - b);
      const shownNote = note.length > 90 ? note.slice(0, 90) + '...' : note;
      const shownErrors = errors.map((e) => e.slice(0, 60)).join('; ');
      console.log(`| ${what} | ${times[Math.floor(times.length / 2)]} ms | ` +
                  `${names === null ? 'no answer in 60 s' : names.length} | ` +
                  `${shownNote} | ${shownErrors || 'none'} |`);
    }
  } finally {
    await browser.close();
    server.stop();
  }
}

main().catch((e) => {
  console.error(e && e.stack ? e.stack : e);
  process.exit(1);
});
