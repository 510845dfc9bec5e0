// The web page in Debian's chromium and Debian's firefox-esr, headless, driven by puppeteer-core
// (Firefox through WebDriver BiDi); every case runs in each browser that starts: the page loads with
// no console error; the viewer's title and list on the canvas equal, pixel for pixel, the
// pictures the headless PC makes with the same rasterizer (window_reference); keys move the
// list and open a file, which draws; appgen takes a whole typed application and the file the
// page downloads is byte for byte what the native appgen writes for the same answers; files
// added to the page and appgen's file are listed at the viewer's next start.
//
// Usage: node web_e2e.cjs SITE WINDOW_REFERENCE APPGEN ANSWERS SHOTS
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');
const puppeteer = require('puppeteer-core');

const [site, windowReference, appgen, answersFile, shots] = process.argv.slice(2);
if (!shots) {
  console.error('usage: node web_e2e.cjs SITE WINDOW_REFERENCE APPGEN ANSWERS SHOTS');
  process.exit(2);
}
fs.mkdirSync(shots, {recursive: true});
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zulk-web-'));

const failures = [];
let browserName = '';  // the browser the cases run in, named in each line
function check(ok, what) {
  const line = browserName + ': ' + what;
  console.log((ok ? 'ok   ' : 'FAIL ') + line);
  if (!ok) failures.push(line);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json'};
function serve(root) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(path.resolve(root)) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The four pictures (blink and cursor phases) the display shows at the program's wait after
// `keys`, as RGB, from the headless PC.
function references(program, keys) {
  const out = path.join(work, program + '-' + keys.join('-'));
  execFileSync(windowReference, [program, path.join(site, 'gallery'), out, ...keys]);
  return [0, 1, 2, 3].map((i) => {
    const data = fs.readFileSync(out + '.' + i + '.ppm');
    const header = data.toString('latin1', 0, 20).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
    return {width: +header[1], height: +header[2],
      rgb: data.subarray(header[0].length).toString('base64')};
  });
}

// Waits until the canvas equals one of `refs` (in its first `part` of the rows); the smallest
// count of differing pixels seen. The page itself samples the canvas every few milliseconds
// (the references decoded once), so that a phase as short as the cursor's 114 ms is never
// stepped over by the polling.
async function canvasMatches(page, refs, timeoutMs, part = 1) {
  return page.evaluate(async (refs, timeoutMs, part) => {
    const canvas = document.getElementById('canvas');
    const decoded = refs.map((ref) => ({width: ref.width, height: ref.height,
      rgb: Uint8Array.from(atob(ref.rgb), (c) => c.charCodeAt(0))}));
    const deadline = performance.now() + timeoutMs;
    let best = Infinity;
    for (;;) {
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      for (const ref of decoded) {
        if (ref.width !== canvas.width || ref.height !== canvas.height) continue;
        let differ = 0;
        const end = Math.round(ref.height * part) * ref.width * 3;
        for (let i = 0, j = 0; j < end; i += 4, j += 3)
          if (pixels[i] !== ref.rgb[j] || pixels[i + 1] !== ref.rgb[j + 1] || pixels[i + 2] !== ref.rgb[j + 2]) ++differ;
        best = Math.min(best, differ);
      }
      if (best === 0 || performance.now() > deadline) return best;
      await new Promise((r) => setTimeout(r, 5));
    }
  }, refs, timeoutMs, part);
}

// The text of the screen's cells, row by row.
async function screenText(page) {
  return page.evaluate(() => {
    const s = window.zulk.screen();
    if (!s || !s.cells) return '';
    let text = '';
    for (let r = 0; r < s.rows; ++r) {
      for (let c = 0; c < s.columns; ++c) text += String.fromCharCode(s.cells[(r * s.columns + c) * 2]);
      text += '\n';
    }
    return text;
  });
}

async function waitFor(page, fn, timeoutMs, ...args) {
  try {
    await page.waitForFunction(fn, {timeout: timeoutMs, polling: 50}, ...args);
    return true;
  } catch (e) {
    return false;
  }
}

async function runEnded(page, count, timeoutMs) {
  return waitFor(page, (n) => window.zulk.runs.length >= n, timeoutMs, count);
}

// The browsers the cases run in: Debian's chromium (through the DevTools protocol) and Debian's
// firefox-esr (through WebDriver BiDi), both headless, each saving downloads in `downloads`.
const browsers = [
  {name: 'chromium', executablePath: '/usr/bin/chromium'},
  {name: 'firefox', executablePath: '/usr/bin/firefox-esr'},
];

// Starts the browser named; null, with a word, when it is not installed or cannot start.
async function launch(which, downloads) {
  if (!fs.existsSync(which.executablePath)) {
    console.log('skip ' + which.name + ': ' + which.executablePath + ' is not installed');
    return null;
  }
  const options = {executablePath: which.executablePath, headless: true,
    downloadBehavior: {policy: 'allow', downloadPath: downloads}};
  if (which.name === 'firefox') {
    options.browser = 'firefox';
    options.protocol = 'webDriverBiDi';
    // A download opens no panel, which would take the window's focus (and with it the page's
    // focus and blur events).
    options.extraPrefsFirefox = {'browser.download.alwaysOpenPanel': false};
  } else if (process.getuid && process.getuid() === 0) {
    options.args = ['--no-sandbox'];
  }
  try {
    return await puppeteer.launch(options);
  } catch (e) {
    console.log('skip ' + which.name + ': it did not start (' + String(e.message || e).split('\n')[0] + ')');
    return null;
  }
}

async function main() {
  const server = await serve(site);
  const url = 'http://127.0.0.1:' + server.address().port + '/';
  let ran = 0;
  try {
    for (const which of browsers) {
      const downloads = path.join(work, 'downloads-' + which.name);
      fs.mkdirSync(downloads);
      const browser = await launch(which, downloads);
      if (!browser) continue;
      browserName = which.name;
      ++ran;
      try {
        await cases(browser, url, downloads);
      } catch (e) {
        check(false, 'the cases ran to their end (' + (e.stack || e) + ')');
      } finally {
        await browser.close();
      }
    }
  } finally {
    server.close();
  }
  fs.rmSync(work, {recursive: true, force: true});
  if (ran === 0) {
    console.log('FAIL no browser could be started');
    process.exit(1);
  }
  if (failures.length) {
    console.log(failures.length + ' check(s) failed');
    process.exit(1);
  }
  console.log('all checks passed; screenshots in ' + shots);
}

// Every case, in one browser.
async function cases(browser, url, downloads) {
  const shot = (name) => path.join(shots, browserName + '-' + name);
  const errors = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1500, height: 1250});
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('requestfailed', (r) => errors.push('request failed: ' + r.url()));

    // The viewer: its title and list, a key down the list, a file drawn.
    await page.goto(url);
    check(await waitFor(page, () => /choose a program/.test(document.getElementById('status').textContent), 10000),
        'the page loads and offers its programs');
    await page.click('#run-viewer');
    const title = await canvasMatches(page, references('viewer', []), 15000);
    check(title === 0, 'the viewer\'s title and list equal the rasterizer\'s frame (' + title + ' pixels differ)');
    await page.screenshot({path: shot('viewer-title.png')});
    check(await page.evaluate(() => document.activeElement === document.getElementById('canvas')),
        'the screen has the keyboard when a program starts');
    // The cursor blinks: both of its phases come on the canvas.
    const titles = references('viewer', []);
    const shown = await canvasMatches(page, [titles[0]], 2000);
    const hidden = await canvasMatches(page, [titles[1]], 2000);
    check(titles[0].rgb !== titles[1].rgb && shown === 0 && hidden === 0, 'the cursor blinks on the canvas (' + shown + ' and ' + hidden + ' pixels differ)');
    // The keys the programs use are kept from the browser, its own shortcuts left to it.
    await page.evaluate(() => {
      window.keysSeen = [];
      document.addEventListener('keydown', (e) => window.keysSeen.push([e.key, e.defaultPrevented]));
    });
    await page.keyboard.press('F1');
    await page.keyboard.press('F1');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyL');
    await page.keyboard.up('Control');
    const seen = await page.evaluate(() => window.keysSeen);
    check(JSON.stringify(seen) === JSON.stringify([['F1', true], ['F1', true], ['Control', false], ['l', false]]),
        'F1 is taken from the browser, Ctrl+L left to it (' + JSON.stringify(seen) + ')');
    await page.keyboard.press('ArrowDown');
    const moved = await canvasMatches(page, references('viewer', ['5000']), 5000);
    check(moved === 0, 'Down moves the list\'s bar (' + moved + ' pixels differ)');
    await page.keyboard.press('Enter');
    // The bar at the bottom animates while it waits: the picture above it must be exact.
    const drawn = await canvasMatches(page, references('viewer', ['5000', '1c0d']), 30000, 24 / 25);
    check(drawn === 0, 'Enter draws the file chosen (' + drawn + ' pixels differ)');
    check(/awaiting/i.test(await screenText(page)), 'the bar at the bottom waits for a key');
    await page.screenshot({path: shot('viewer-file.png')});
    // A key back to the list, Esc out: the closing screen stays, and the page offers a new run.
    await page.keyboard.press('Enter');
    await sleep(500);
    await page.keyboard.press('Escape');
    check(await runEnded(page, 1, 15000), 'Esc ends the viewer');
    const lit = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let n = 0;
      for (let i = 0; i < pixels.length; i += 4) if (pixels[i] | pixels[i + 1] | pixels[i + 2]) ++n;
      return n;
    });
    const last = await screenText(page);
    check(lit > 0 && last.trim().length > 0, 'its last screen stays on the canvas (' + lit + ' pixels lit)');
    check(await page.evaluate(() => /again/.test(document.getElementById('run-viewer').textContent)),
        'the page offers to run it again');
    await page.screenshot({path: shot('viewer-ended.png')});

    // appgen: the title, then the whole application typed, the file downloaded.
    const answers = fs.readFileSync(answersFile, 'latin1').split('\n');
    await page.click('#run-appgen');
    await page.focus('#canvas');
    check(await waitFor(page, () => window.zulk.screen() && !window.zulk.screen().cells, 15000),
        'appgen shows its graphics title');
    await sleep(1500);
    await page.screenshot({path: shot('appgen-title.png')});
    await page.keyboard.press('Enter');  // the first line of the answers: the key ends the title
    check(await waitFor(page, () => window.zulk.screen() && window.zulk.screen().rows === 50, 15000),
        'a key ends the title and shows the form');
    await sleep(500);
    for (const answer of answers.slice(1, 13)) {
      await page.keyboard.type(answer, {delay: 5});
      await page.keyboard.press('Enter');
      await sleep(150);
    }
    await sleep(500);
    await page.screenshot({path: shot('appgen-advert.png')});
    for (let i = 0; i < 20 && !(await page.evaluate(() => window.zulk.runs.length >= 2)); ++i) {
      await page.keyboard.press('Space');
      await sleep(1000);
    }
    check(await runEnded(page, 2, 1000), 'appgen ends after its advertisement');
    const native = path.join(work, 'native-' + browserName);
    fs.mkdirSync(native);
    execFileSync(appgen, [], {cwd: native, input: fs.readFileSync(answersFile), stdio: ['pipe', 'ignore', 'ignore']});
    const expected = fs.readFileSync(path.join(native, 'APPLY.ANS'));
    let got = null;
    for (let i = 0; i < 50 && !got; ++i) {
      if (fs.existsSync(path.join(downloads, 'APPLY.ANS'))) got = fs.readFileSync(path.join(downloads, 'APPLY.ANS'));
      else await sleep(100);
    }
    check(got !== null, 'the application file is downloaded as APPLY.ANS');
    check(got !== null && Buffer.compare(got, expected) === 0,
        'it is byte for byte what the native appgen writes (' + (got ? got.length : 0) + ' and ' + expected.length + ' bytes)');
    await page.screenshot({path: shot('appgen-ended.png')});

    // The same application again: written again, so downloaded again, though the same.
    await page.click('#run-appgen');
    await page.focus('#canvas');
    await waitFor(page, () => window.zulk.screen() && !window.zulk.screen().cells, 15000);
    await page.keyboard.press('Enter');
    await waitFor(page, () => window.zulk.screen() && window.zulk.screen().rows === 50, 15000);
    await sleep(500);
    for (const answer of answers.slice(1, 13)) {
      await page.keyboard.type(answer, {delay: 5});
      await page.keyboard.press('Enter');
      await sleep(150);
    }
    await page.keyboard.type('y');  // the file exists: overwrite it
    for (let i = 0; i < 20 && !(await page.evaluate(() => window.zulk.runs.length >= 3)); ++i) {
      await page.keyboard.press('Space');
      await sleep(1000);
    }
    check(await page.evaluate(() => window.zulk.downloads.length === 2 &&
        window.zulk.downloads[1].name === 'APPLY.ANS'), 'an application written again is downloaded again');

    // Files: one added through the picker, and appgen's, listed at the viewer's next start.
    const mine = path.join(work, 'MINE.ANS');
    fs.writeFileSync(mine, '\x1b[1;33mmine\x1b[0m\r\n');
    const input = await page.$('#add-files');
    await input.uploadFile(mine);
    check(await waitFor(page, () => window.zulk.folder.has('MINE.ANS'), 5000), 'a file added with the picker joins the folder');
    await page.evaluate(() => {
      const dropped = new DataTransfer();
      dropped.items.add(new File(['\x1b[1;32mdropped\x1b[0m\r\n'], 'DROPPED.ANS'));
      dropped.items.add(new File(['not art'], 'notes.txt'));
      document.dispatchEvent(new DragEvent('drop', {dataTransfer: dropped, bubbles: true, cancelable: true}));
    });
    check(await waitFor(page, () => window.zulk.folder.has('DROPPED.ANS') && !window.zulk.folder.has('notes.txt'), 5000),
        'an .ANS file dropped on the page joins the folder, other files do not');
    await page.click('#run-viewer');
    // The run is under way once it has drawn its first frame (its start gives the screen the
    // keyboard before that, which the screen may still have from the run before); blurred
    // before that, the start would take it back.
    const started = await waitFor(page, () => window.zulk.running() === 'viewer' && window.zulk.changes.length > 0 &&
        document.activeElement === document.getElementById('canvas'), 10000);
    const hinted = await page.evaluate(() => {
      document.getElementById('canvas').blur();
      return [(document.activeElement.id || document.activeElement.tagName) + (document.hasFocus() ? '' : ', the window without focus'), !document.getElementById('focus-hint').hidden];
    });
    check(started && hinted[1], 'a hint shows while the screen does not have the keyboard (' +
        (started ? 'the keyboard went to ' + hinted[0] : 'the screen never had it') + ')');
    await page.click('#canvas');
    check(await page.evaluate(() => document.getElementById('focus-hint').hidden &&
        document.activeElement === document.getElementById('canvas')), 'a click gives the screen the keyboard');
    await sleep(4000);
    const list = await screenText(page);
    check(list.includes('APPLY.ANS') && list.includes('MINE.ANS') && list.includes('DROPPED.ANS'),
        'the viewer lists appgen\'s file and the ones added');
    await page.screenshot({path: shot('viewer-files.png')});
    await page.keyboard.press('Escape');
    check(await runEnded(page, 4, 15000), 'the viewer ends again');
  } finally {
    check(errors.length === 0, 'no console error' + (errors.length ? ': ' + errors.join('; ') : ''));
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
