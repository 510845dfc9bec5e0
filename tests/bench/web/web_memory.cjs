// The page's memory over many runs: with a large .ANS file in the page's folder, the viewer is
// started, draws the file and is left again, RUNS times; after each run the renderer processes'
// resident memory is read from /proc, as the run left it and once garbage collected. A page
// that frees each run's instance and shares the folder's bytes with it stays within a few MB of
// its first run.
//
// Usage (puppeteer-core installed by tests/e2e/web/run): tests/bench/web/run-memory [RUNS] [MB]
// (30 runs with a 50 MB file unless told).
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [site, runsArg = '30', megabytes = '50'] = process.argv.slice(2);
const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json'};

// The processes below `root` (its children, theirs, ...), by /proc's parent links.
function descendants(root) {
  const parents = new Map();
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const status = fs.readFileSync('/proc/' + pid + '/status', 'latin1');
      parents.set(Number(pid), Number(status.match(/^PPid:\s+(\d+)/m)[1]));
    } catch (e) { /* gone meanwhile */ }
  }
  const below = (pid) => {
    for (let p = parents.get(pid); p; p = parents.get(p)) if (p === root) return true;
    return false;
  };
  return [...parents.keys()].filter(below);
}

// The resident memory of the browser's renderer processes, in MB.
function rendererMegabytes(browserPid) {
  let kb = 0;
  for (const pid of descendants(browserPid)) {
    try {
      if (!fs.readFileSync('/proc/' + pid + '/cmdline', 'latin1').includes('--type=renderer')) continue;
      kb += Number(fs.readFileSync('/proc/' + pid + '/status', 'latin1').match(/^VmRSS:\s+(\d+)/m)[1]);
    } catch (e) { /* gone meanwhile */ }
  }
  return kb / 1024;
}

async function main() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(site, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(path.resolve(site)) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const url = 'http://127.0.0.1:' + server.address().port + '/';
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true, args: args});
  const figures = [];
  try {
    const page = await browser.newPage();
    await page.goto(url);
    // The page starts the viewer by itself: it is left first.
    await page.waitForFunction(() => window.zulk && window.zulk.running() === 'viewer' && window.zulk.screen(),
        {polling: 50, timeout: 20000});
    while (!(await page.evaluate(() => window.zulk.runs.length >= 1))) {
      await page.keyboard.press('Escape');
      await new Promise((r) => setTimeout(r, 100));
    }
    // The large file, made in the page (a repeated row of art).
    await page.evaluate((bytes) => {
      const row = new TextEncoder().encode('\x1b[1;33;44m' + '\xdb'.repeat(70) + '\x1b[0m\r\n');
      const big = new Uint8Array(bytes);
      for (let at = 0; at < bytes; at += row.length) big.set(row.subarray(0, Math.min(row.length, bytes - at)), at);
      window.zulk.folder.set('BIG.ANS', big);
    }, Number(megabytes) * 1000 * 1000);
    const cdp = await page.createCDPSession();
    const pid = browser.process().pid;
    for (let run = 1; run <= Number(runsArg); ++run) {
      await page.click('#run-viewer');
      // The list (after the title), the file drawn to its end, back to the list, out.
      await page.waitForFunction(() => {
        const s = window.zulk.running() === 'viewer' && window.zulk.screen();
        return s && s.cells && String.fromCharCode(...s.cells.filter((c, i) => i % 2 === 0)).includes('BIG.ANS');
      }, {polling: 50, timeout: 30000});
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => {
        const s = window.zulk.screen();
        return s && s.cells && /awaiting/i.test(String.fromCharCode(...s.cells.filter((c, i) => i % 2 === 0)));
      }, {polling: 50, timeout: 60000});
      await page.keyboard.press('Enter');
      while (!(await page.evaluate((n) => window.zulk.runs.length >= n, run + 1))) {
        await page.keyboard.press('Escape');
        await new Promise((r) => setTimeout(r, 100));
      }
      await new Promise((r) => setTimeout(r, 300));
      const left = rendererMegabytes(pid);
      await cdp.send('HeapProfiler.collectGarbage');
      await new Promise((r) => setTimeout(r, 300));
      figures.push({left: left, collected: rendererMegabytes(pid)});
    }
  } finally {
    await browser.close();
    server.close();
  }
  for (const [key, what] of [['left', 'as the run left it'], ['collected', 'garbage collected']]) {
    const mb = figures.map((f) => f[key]);
    console.log('renderer memory after each run of the viewer, ' + what + ' (MB, ' + megabytes +
        ' MB file in the folder): ' + mb.map((m) => m.toFixed(0)).join(' '));
    console.log('  first ' + mb[0].toFixed(0) + ' MB, largest ' + Math.max(...mb).toFixed(0) + ' MB, last ' +
        mb[mb.length - 1].toFixed(0) + ' MB: ' + ((mb[mb.length - 1] - mb[0]) / Math.max(1, mb.length - 1)).toFixed(1) +
        ' MB a run');
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
