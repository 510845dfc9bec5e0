// The web page in Debian's chromium and Debian's firefox-esr, headless, driven by puppeteer-core
// (Firefox through WebDriver BiDi); every case runs in each browser that starts: the page loads with
// no console error; the viewer's title and list on the canvas equal, pixel for pixel, the
// pictures the headless PC makes with the same rasterizer (window_reference); keys move the
// list and open a file, which draws; appgen takes a whole typed application and the file the
// page downloads is byte for byte what the native appgen writes for the same answers; files
// added to the page and appgen's file are listed at the viewer's next start. The viewer
// starts with the page; on a phone-sized touch page the screen fits the width, pixel-exact at
// its scale, and the on-screen keys drive the programs; files added are kept over a reload
// until removed; a ZIP pack's .ANS files are added and its other and damaged entries named;
// the site `scripts/web --out` writes works from a sub-path of a static server.
//
// Usage: node web_e2e.cjs SITE WINDOW_REFERENCE APPGEN ANSWERS SHOTS
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');
const zlib = require('zlib');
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
// Where a screenshot of the browser the cases run in goes.
const shot = (name) => path.join(shots, browserName + '-' + name);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json'};
// A static file server of `root` (each server its own origin, so its own IndexedDB); the
// paths asked for are kept in server.asked.
function serve(root) {
  const asked = [];
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    asked.push(name);
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!name.endsWith('/') && fs.existsSync(file) && fs.statSync(file).isDirectory()) {
      res.writeHead(301, {Location: name + '/'});
      res.end();
      return;
    }
    if (!file.startsWith(path.resolve(root)) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(res);
  });
  server.asked = asked;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}
// Console errors, uncaught exceptions and failed requests of the page, into `errors`.
function watch(page, errors) {
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('requestfailed', (r) => errors.push('request failed: ' + r.url()));
}
const address = (server) => 'http://127.0.0.1:' + server.address().port;

// The four pictures (blink and cursor phases) the display shows at the program's wait after
// `keys`, as RGB, from the headless PC.
function references(program, keys, folder = path.join(site, 'gallery')) {
  const out = path.join(work, program + '-' + keys.join('-') + '-' + path.basename(folder));
  execFileSync(windowReference, [program, folder, out, ...keys]);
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

// A ZIP pack of `entries` ({name, data, deflate, damage}), made here so that the test says
// what is in it: a damaged entry's data is cut short, its CRC that of the whole.
const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}
function zipPack(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const e of entries) {
    const name = Buffer.from(e.name);
    const data = Buffer.from(e.data);
    let packed = e.deflate ? zlib.deflateRawSync(data) : data;
    if (e.damage) packed = packed.subarray(0, Math.floor(packed.length / 2));
    const fields = (central) => {
      const h = Buffer.alloc(central ? 46 : 30);
      let at = 0;
      const u16 = (v) => { h.writeUInt16LE(v, at); at += 2; };
      const u32 = (v) => { h.writeUInt32LE(v >>> 0, at); at += 4; };
      u32(central ? 0x02014B50 : 0x04034B50);
      if (central) u16(20);
      u16(20); u16(0); u16(e.deflate ? 8 : 0); u16(0); u16(0x21);
      u32(crc32(data)); u32(packed.length); u32(data.length); u16(name.length); u16(0);
      if (central) { u16(0); u16(0); u16(0); u32(0); u32(offset); }
      return h;
    };
    centrals.push(fields(true), name);
    const local = Buffer.concat([fields(false), name, packed]);
    locals.push(local);
    offset += local.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054B50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// Files dropped on the page, as a visitor drops them: [{name, data (a Buffer)}].
async function dropFiles(page, files) {
  const before = await page.evaluate(() => window.zulk.added.length);
  await page.evaluate((files) => {
    const dropped = new DataTransfer();
    for (const f of files) dropped.items.add(new File([Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0))], f.name));
    document.dispatchEvent(new DragEvent('drop', {dataTransfer: dropped, bubbles: true, cancelable: true}));
  }, files.map((f) => ({name: f.name, data: Buffer.from(f.data).toString('base64')})));
  await waitFor(page, (n) => window.zulk.added.length > n, 10000, before);
  return page.evaluate(() => window.zulk.added[window.zulk.added.length - 1]);
}

// A tap on the element: through the browser's touch screen where the page has one, else as
// the pointer events a touch makes, dispatched in the page.
async function tap(page, selector) {
  if (await page.evaluate(() => navigator.maxTouchPoints > 0)) {
    const box = await (await page.$(selector)).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    return;
  }
  await page.$eval(selector, (el) => {
    const touch = {bubbles: true, cancelable: true, pointerType: 'touch', isPrimary: true, pointerId: 2};
    el.dispatchEvent(new PointerEvent('pointerdown', touch));
    el.dispatchEvent(new PointerEvent('pointerup', touch));
    if (!el.dataset.code) el.click();
  });
}

// How many pixels of a screenshot of the canvas, as the page shows it scaled, take a colour
// found nowhere near their place in the picture (the best of `refs`' phases): 0 when the
// scaling is nearest-pixel, never blurred, nothing cut off.
async function shownMatches(page, refs) {
  // The shot is of whole pixels around the canvas, which may sit between them.
  const rect = await page.evaluate(() => {
    window.scrollTo(0, 0);
    const r = document.getElementById('canvas').getBoundingClientRect();
    return {x: r.left, y: r.top, width: r.width, height: r.height};
  });
  const clip = {x: Math.floor(rect.x), y: Math.floor(rect.y)};
  clip.width = Math.ceil(rect.x + rect.width) - clip.x;
  clip.height = Math.ceil(rect.y + rect.height) - clip.y;
  const picture = await page.screenshot({clip: clip, encoding: 'base64'});
  return page.evaluate(async (picture, refs, rect, clip) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + picture;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const ratio = c.width / clip.width;  // the shot's pixels to a CSS pixel
    // The shot's pixels wholly inside the canvas, and where each falls in the picture.
    const x0 = Math.ceil((rect.x - clip.x) * ratio);
    const y0 = Math.ceil((rect.y - clip.y) * ratio);
    const x1 = Math.floor((rect.x + rect.width - clip.x) * ratio);
    const y1 = Math.floor((rect.y + rect.height - clip.y) * ratio);
    const at = (p, origin, size, count) => Math.floor(((p + 0.5) / ratio - origin) * count / size);
    let best = Infinity;
    for (const ref of refs) {
      const rgb = Uint8Array.from(atob(ref.rgb), (ch) => ch.charCodeAt(0));
      let bad = 0;
      for (let y = y0; y < y1; ++y) {
        const sy = at(y, rect.y - clip.y, rect.height, ref.height);
        for (let x = x0; x < x1; ++x) {
          const sx = at(x, rect.x - clip.x, rect.width, ref.width);
          const i = (y * c.width + x) * 4;
          let near = false;
          for (let dy = -1; dy <= 1 && !near; ++dy) {
            for (let dx = -1; dx <= 1 && !near; ++dx) {
              const qx = Math.min(ref.width - 1, Math.max(0, sx + dx));
              const qy = Math.min(ref.height - 1, Math.max(0, sy + dy));
              const j = (qy * ref.width + qx) * 3;
              near = px[i] === rgb[j] && px[i + 1] === rgb[j + 1] && px[i + 2] === rgb[j + 2];
            }
          }
          if (!near) ++bad;
        }
      }
      best = Math.min(best, bad);
    }
    return {bad: best, width: x1 - x0, height: y1 - y0};
  }, picture, refs, rect, clip);
}

async function viewerRunning(page, timeoutMs = 15000) {
  return waitFor(page, () => window.zulk && window.zulk.running() === 'viewer' && window.zulk.screen() &&
      window.zulk.screen().cells, timeoutMs);
}

// A phone: 390 × 844 with touch. The screen fits the page's width, each pixel one of the
// picture's; the on-screen keys move the viewer's list and open the third file; the
// keyboard button brings up typing for appgen's form.
async function phoneTest(browser, errors) {
  const server = await serve(site);
  const page = await browser.newPage();
  watch(page, errors);
  const phone = {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
  try {
    await page.setViewport(phone);
  } catch (e) {
    console.log('note: this browser takes no touch emulation (' + e.message + '); touches are dispatched in the page');
    await page.setViewport({width: 390, height: 844});
  }
  await page.goto(address(server) + '/');
  await waitFor(page, () => window.zulk && window.zulk.running(), 10000);
  const titles = references('viewer', []);
  const title = await canvasMatches(page, titles, 15000);
  check(title === 0, 'phone: the viewer starts, its title exact (' + title + ' pixels differ)');
  if (await page.evaluate(() => document.getElementById('touch-keys').hidden)) {
    console.log('note: the page sees no touch screen here; its on-screen keys are turned on');
    await page.click('#show-keys');
  }
  const fit = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return {left: r.left, right: r.right, width: r.width, height: r.height,
      page: document.documentElement.clientWidth, scroll: document.documentElement.scrollWidth,
      window: window.innerHeight};
  });
  check(fit.left >= 0 && fit.right <= fit.page && fit.width >= fit.page - 32 && fit.height <= fit.window &&
      fit.scroll <= fit.page && Math.abs(fit.height / fit.width - 0.75) < 0.01,
  'phone: the screen fits the page\'s width at 4:3, nothing cut off (' + JSON.stringify(fit) + ')');
  const shown = await shownMatches(page, titles);
  check(shown.bad === 0, 'phone: the screen is pixel-exact at its scale, never blurred (' + shown.bad +
      ' of ' + shown.width + ' × ' + shown.height + ' pixels stray)');
  await page.screenshot({path: shot('phone-viewer.png')});
  await tap(page, '#touch-keys [data-code=ArrowDown]');
  await tap(page, '#touch-keys [data-code=ArrowDown]');
  const moved = await canvasMatches(page, references('viewer', ['5000', '5000']), 5000);
  check(moved === 0, 'phone: on-screen Down, Down move the bar two files (' + moved + ' pixels differ)');
  await tap(page, '#touch-keys [data-code=Enter]');
  const drawn = await canvasMatches(page, references('viewer', ['5000', '5000', '1c0d']), 30000, 24 / 25);
  check(drawn === 0, 'phone: on-screen Enter opens the third file (' + drawn + ' pixels differ)');
  await page.screenshot({path: shot('phone-file.png')});
  await tap(page, '#touch-keys [data-code=Enter]');
  await sleep(500);
  await tap(page, '#touch-keys [data-code=Escape]');
  check(await runEnded(page, 1, 15000), 'phone: on-screen Esc ends the viewer');

  await tap(page, '#run-appgen');
  check(await waitFor(page, () => window.zulk.screen() && !window.zulk.screen().cells, 15000),
      'phone: appgen shows its title');
  await sleep(1500);
  await tap(page, '#touch-keys [data-code=Enter]');
  check(await waitFor(page, () => window.zulk.screen() && window.zulk.screen().rows === 50, 15000),
      'phone: an on-screen key ends the title');
  await sleep(500);
  await tap(page, '#type-button');
  check(await page.evaluate(() => document.activeElement === document.getElementById('typing')),
      'phone: the keyboard button gives the typing field the focus (the phone\'s keyboard comes up)');
  await page.keyboard.type('Night Owlx', {delay: 20});
  await page.keyboard.press('Backspace');
  await sleep(500);
  let form = await screenText(page);
  check(form.includes('Night Owl') && !form.includes('Night Owlx'),
      'phone: what is typed, and a Backspace, reach appgen\'s form');
  await tap(page, '#touch-keys [data-code=Enter]');
  await page.keyboard.type('Jo Doe', {delay: 20});
  await sleep(500);
  form = await screenText(page);
  check(form.includes('Jo Doe'), 'phone: on-screen Enter goes to the next answer, typing goes on there');
  await page.screenshot({path: shot('phone-appgen.png')});
  await page.close();
  server.close();
}

// Files kept: a file dropped is listed after a reload, until it is removed; a ZIP pack adds
// its .ANS files and names the entries it does not.
async function keptTest(browser, errors) {
  const server = await serve(site);
  const page = await browser.newPage();
  watch(page, errors);
  await page.setViewport({width: 1280, height: 800});
  const url = address(server) + '/';
  await page.goto(url);
  await viewerRunning(page);
  const added = await dropFiles(page, [{name: 'KEPT.ANS', data: '\x1b[1;36mkept\x1b[0m\r\n'}]);
  check(JSON.stringify(added.added) === '["KEPT.ANS"]', 'a file dropped is added (' + JSON.stringify(added) + ')');
  await page.reload();
  await viewerRunning(page);
  await sleep(3000);
  check((await screenText(page)).includes('KEPT.ANS'), 'after a reload the viewer lists the file added');
  check(await page.evaluate(() => document.getElementById('file-list').textContent.includes('KEPT.ANS')),
      'and the page lists it among the visitor\'s files');
  await page.screenshot({path: shot('kept-files.png')});
  await page.click('#file-list button[aria-label="remove KEPT.ANS"]');
  check(await waitFor(page, () => /removed KEPT\.ANS/.test(document.getElementById('files-note').textContent), 5000),
      'the page says the file is removed');
  await page.reload();
  await viewerRunning(page);
  await sleep(3000);
  check(!(await screenText(page)).includes('KEPT.ANS') &&
      !(await page.evaluate(() => document.getElementById('file-list').textContent.includes('KEPT.ANS'))),
  'a file removed is gone after a reload');

  const pack = zipPack([
    {name: 'pack/ONE.ANS', data: '\x1b[1;31mone\x1b[0m\r\n'.repeat(20), deflate: true},
    {name: 'TWO.ANS', data: '\x1b[1;32mtwo\x1b[0m\r\n'},
    {name: 'notes.TXT', data: 'not art\r\n'},
    {name: 'BAD.ANS', data: '\x1b[1;33mbad\x1b[0m\r\n'.repeat(50), deflate: true, damage: true},
  ]);
  const fromPack = await dropFiles(page, [{name: 'art.zip', data: pack}]);
  check(JSON.stringify(fromPack.added.sort()) === '["ONE.ANS","TWO.ANS"]',
      'a ZIP pack dropped adds its two .ANS files (' + JSON.stringify(fromPack.added) + ')');
  const said = await page.evaluate(() => document.getElementById('files-note').textContent);
  check(/notes\.TXT[^;,]*not \.ANS/.test(said) && /BAD\.ANS[^;,]*damaged/.test(said),
      'the page names the entry that is not .ANS and the damaged one (' + said + ')');
  const refused = await dropFiles(page, [{name: 'readme.txt', data: 'words'}]);
  check(refused.added.length === 0 && /readme\.txt.*not \.ANS/.test(refused.refused.join()),
      'a file that is not .ANS is refused with a word (' + refused.refused.join() + ')');
  await page.reload();
  await viewerRunning(page);
  await sleep(3000);
  const list = await screenText(page);
  check(list.includes('ONE.ANS') && list.includes('TWO.ANS') && !list.includes('BAD.ANS') && !list.includes('notes'),
      'the viewer lists the pack\'s two files, not the others');
  await page.screenshot({path: shot('pack-listed.png')});
  await page.close();
  server.close();
}

// The site `scripts/web --out` writes, its gallery from a pack, served from a sub-path.
async function hostedTest(browser, errors) {
  const root = path.resolve(site, '..', '..');
  const scriptsWeb = path.join(root, 'scripts', 'web');
  if (!fs.existsSync(scriptsWeb)) {
    console.log('skip the hosted site: no scripts/web beside ' + site);
    return;
  }
  const hosted = path.join(work, 'hosted');
  const www = path.join(hosted, 'www');
  const out = path.join(www, 'some', 'sub', 'zulk');
  fs.mkdirSync(out, {recursive: true});
  const pack = path.join(hosted, 'gallery.zip');
  fs.writeFileSync(pack, zipPack([
    {name: 'HOSTED1.ANS', data: '\x1b[1;35mhosted one\x1b[0m\r\n', deflate: true},
    {name: 'art/HOSTED2.ANS', data: '\x1b[1;34mhosted two\x1b[0m\r\n'},
    {name: 'LICENSE.TXT', data: 'free to show\r\n'},
    {name: 'BROKEN.ANS', data: 'broken '.repeat(100), deflate: true, damage: true},
  ]));
  const made = require('child_process').spawnSync(scriptsWeb, ['--out', out, '--gallery', pack], {encoding: 'utf8'});
  check(made.status === 0, 'scripts/web --out DIR --gallery PACK.zip writes the site (status ' + made.status + ')');
  check(/BROKEN\.ANS.*damaged/.test(made.stderr), 'and names the pack\'s damaged entry (' + made.stderr.trim().split('\n').pop() + ')');
  check(fs.existsSync(path.join(out, 'gallery', 'notes', 'LICENSE.TXT')), 'the pack\'s other files are kept beside its art');
  const server = await serve(www);
  const page = await browser.newPage();
  watch(page, errors);
  await page.setViewport({width: 1280, height: 800});
  await page.goto(address(server) + '/some/sub/zulk/');
  await waitFor(page, () => window.zulk && window.zulk.running(), 10000);
  const title = await canvasMatches(page, references('viewer', [], path.join(out, 'gallery')), 15000);
  check(title === 0, 'the site served from a sub-path starts the viewer with its own gallery (' + title + ' pixels differ)');
  const list = await screenText(page);
  check(list.includes('HOSTED1.ANS') && list.includes('HOSTED2.ANS') && !list.includes('SUNSET.ANS') && !list.includes('BROKEN'),
      'the viewer lists the pack\'s art');
  const outside = server.asked.filter((p) => !p.startsWith('/some/sub/zulk/'));
  check(outside.length === 0, 'every address the page asks for is under its sub-path (' + outside.join(', ') + ')');
  await page.screenshot({path: shot('hosted.png')});
  await page.close();
  server.close();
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
  const errors = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1500, height: 1250});
    watch(page, errors);

    // The viewer starts with the page, no click: its title and list, a key down the list, a
    // file drawn.
    await page.goto(url);
    await waitFor(page, () => window.zulk && window.zulk.running(), 10000);
    const title = await canvasMatches(page, references('viewer', []), 15000);
    check(title === 0, 'the page started with no click shows the viewer\'s title and list, equal to the rasterizer\'s frame (' + title + ' pixels differ)');
    check(await page.evaluate(() => /viewer: .*Enter.*Esc.*F1/.test(document.getElementById('keys').textContent)),
        'the page says in one line what the viewer\'s keys are');
    const size = await page.evaluate(() => [document.getElementById('canvas').getBoundingClientRect().width,
      document.getElementById('canvas').getBoundingClientRect().height]);
    check(size[0] === 1440 && size[1] === 1080, 'at 1500 × 1250 the screen is twice the picture (' + size.join(' × ') + ')');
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
    await page.close();

    await phoneTest(browser, errors);
    await keptTest(browser, errors);
    await hostedTest(browser, errors);
  } finally {
    check(errors.length === 0, 'no console error' + (errors.length ? ': ' + errors.join('; ') : ''));
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
