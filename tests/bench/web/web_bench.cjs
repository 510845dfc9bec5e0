// The web page's figures: the size of the module (.wasm and .js), the time from loading the
// page to the viewer's first frame, and paint at delay 0 in the page against the native build
// (the same file drawn by the viewer's renderer at delay 0 on the headless PC: ansishot); each
// paint less the same steps for a file of one line, so that the fixed costs (the process's
// start, the list's phasing out) are left out of both.
//
// Usage (puppeteer-core installed by tests/e2e/web/run): tests/bench/web/run [MB] (48 unless told)
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');
const puppeteer = require('puppeteer-core');

const [site, ansishot, megabytes = '48'] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json'};

// Art of `bytes` bytes: colour changes, shading blocks and line ends, as art files have.
function art(bytes) {
  const line = [];
  for (let i = 0; i < 40; ++i) line.push('\x1b[' + (30 + (i % 8)) + ';' + (40 + ((i * 3) % 8)) + 'm\xb0\xb1');
  const row = Buffer.from(line.join('') + '\x1b[0m\r\n', 'latin1');
  const out = Buffer.alloc(bytes);
  for (let at = 0; at < bytes; at += row.length) row.copy(out, at, 0, Math.min(row.length, bytes - at));
  return out;
}

// The page starts the viewer by itself: waits for it, then leaves it (Esc).
async function leaveFirstRun(page) {
  await page.waitForFunction(() => window.zulk && window.zulk.running() === 'viewer' && window.zulk.screen(),
      {polling: 50, timeout: 20000});
  while (!(await page.evaluate(() => window.zulk.runs.length >= 1))) {
    await page.keyboard.press('Escape');
    await sleep(100);
  }
}

async function main() {
  const server = http.createServer((req, res) => {
    const file = path.join(site, decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/\/$/, '/index.html'));
    if (!fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const url = 'http://127.0.0.1:' + server.address().port + '/';
  for (const f of ['zulk.wasm', 'zulk.js'])
    console.log(f + ': ' + fs.statSync(path.join(site, f)).size + ' bytes');

  const big = art(Number(megabytes) * 1000 * 1000);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zulk-bench-'));
  fs.writeFileSync(path.join(dir, 'BIG.ANS'), big);
  fs.writeFileSync(path.join(dir, 'TINY.ANS'), art(200));
  // Native: the whole run of ansishot (the renderer at delay 0 with its start and its dump, to
  // standard output, thrown away), less the same run of a file of one line.
  const native = (name) => {
    const runs = [];
    for (let i = 0; i < 5; ++i) {
      const t0 = process.hrtime.bigint();
      execFileSync(ansishot, [path.join(dir, name), '--cells', '-'], {stdio: ['ignore', 'ignore', 'inherit']});
      runs.push(Number(process.hrtime.bigint() - t0) / 1e6);
    }
    return Math.min(...runs);
  };
  // Before the page's runs and again after them, the machine's load being what it is.
  let nativeMs = native('BIG.ANS') - native('TINY.ANS');

  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args: args});
  const firsts = [];
  const paints = [];
  const tinies = [];
  const effects = {};
  const drawnFrames = [];
  try {
    for (let run = 0; run < 3; ++run) {
      const page = await browser.newPage();
      await page.setViewport({width: 1500, height: 1250});
      await page.goto(url + '?run=viewer');
      await page.waitForFunction(() => window.zulk && window.zulk.firstFrameAt, {polling: 10});
      firsts.push(await page.evaluate(() => window.zulk.firstFrameAt));
      page.close();
    }
    // The timed effects as the page shows them: the viewer's title comes in (2.4 s), appgen
    // slides the screen away before its title (0.75 s).
    {
      const page = await browser.newPage();
      await page.goto(url + '?run=viewer');
      await sleep(5000);
      effects.viewer = await page.evaluate(() => {
        const c = window.zulk.changes;
        return c[c.length - 1].time - c[0].time;
      });
      // The list waits with the cursor blinking: a frame each of its phases, no more.
      const before = await page.evaluate(() => [window.zulk.screen().frames, performance.now()]);
      await sleep(4000);
      const after = await page.evaluate(() => [window.zulk.screen().frames, performance.now()]);
      effects.idleFps = (after[0] - before[0]) / (after[1] - before[1]) * 1000;
      await page.goto(url + '?run=appgen');
      await page.waitForFunction(() => window.zulk.changes.some((c) => !c.cells), {polling: 10});
      effects.appgen = await page.evaluate(() => {
        const c = window.zulk.changes;
        return c.find((x) => !x.cells).time - c[0].time;
      });
      await page.close();
    }
    // Paint in the page: from Enter on the list to the bar that waits for a key, less the same
    // for a file of one line (the list's phasing out, the bar), so that the figure is the
    // renderer's alone, as the native one is.
    const page = await browser.newPage();
    await page.goto(url);
    await leaveFirstRun(page);
    // The files, sent to the page once.
    for (const name of ['TINY.ANS', 'BIG.ANS']) {
      await page.evaluate((n, b64) => {
        window.benchFiles = window.benchFiles || {};
        window.benchFiles[n] = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      }, name, fs.readFileSync(path.join(dir, name)).toString('base64'));
    }
    const paintOnce = async (name, run) => {
      await page.evaluate((n) => {
        window.zulk.folder.clear();
        window.zulk.folder.set(n, window.benchFiles[n]);
      }, name);
      await page.click('#run-viewer');
      await page.focus('#canvas');
      await sleep(4000);  // the title's effects
      const started = await page.evaluate(() => {
        // The frames the browser draws meanwhile: the page stays live while the PC computes.
        window.benchFrames = 0;
        const count = () => { ++window.benchFrames; window.benchFrame = requestAnimationFrame(count); };
        window.benchFrame = requestAnimationFrame(count);
        return performance.now();
      });
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => {
        const s = window.zulk.screen();
        if (!s || !s.cells) return false;
        let last = '';
        for (let c = 0; c < s.columns; ++c) last += String.fromCharCode(s.cells[((s.rows - 1) * s.columns + c) * 2]);
        return /awaiting/i.test(last);
      }, {polling: 5, timeout: 300000});
      const ms = await page.evaluate(() => window.zulk.screen().time) - started;
      const frames = await page.evaluate(() => { cancelAnimationFrame(window.benchFrame); return window.benchFrames; });
      await page.keyboard.press('Enter');
      await sleep(300);
      await page.keyboard.press('Escape');
      await page.waitForFunction((n) => window.zulk.runs.length >= n, {}, run);
      return {ms: ms, frames: frames};
    };
    let runs = 1;  // the run the page started by itself
    for (let run = 0; run < 3; ++run) tinies.push((await paintOnce('TINY.ANS', ++runs)).ms);
    for (let run = 0; run < 3; ++run) {
      const r = await paintOnce('BIG.ANS', ++runs);
      paints.push(r.ms);
      drawnFrames.push(r.frames);
    }
    nativeMs = Math.min(nativeMs, native('BIG.ANS') - native('TINY.ANS'));
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
  const mb = big.length / 1e6;
  const fixedMs = Math.min(...tinies);
  const paintMs = Math.min(...paints) - fixedMs;
  console.log('load to the first frame: ' + firsts.map((t) => t.toFixed(0)).join(', ') + ' ms');
  console.log('the viewer\'s title effect: ' + effects.viewer.toFixed(0) + ' ms from the first change to the last; ' +
      'appgen\'s slide: ' + effects.appgen.toFixed(0) + ' ms from the first change to its graphics title');
  console.log('frames a second while the list waits: ' + effects.idleFps.toFixed(2) +
      ' (the cursor\'s phases: 70 / 8 = 8.75)');
  console.log('paint at delay 0, ' + mb + ' MB: page ' + paintMs.toFixed(0) + ' ms (' +
      (mb / paintMs * 1000).toFixed(1) + ' MB/s), native ' + nativeMs.toFixed(0) + ' ms (' +
      (mb / nativeMs * 1000).toFixed(1) + ' MB/s), the page at ' + (nativeMs / paintMs * 100).toFixed(0) +
      ' % of the native speed');
  console.log('  (each less the same steps for a file of one line: in the page ' + fixedMs.toFixed(0) +
      ' ms, the list phasing out and the bar; paints ' + paints.map((t) => t.toFixed(0)).join(', ') + ' ms)');
  console.log('frames the browser drew during the page\'s paints: ' + drawnFrames.join(', ') +
      '');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
