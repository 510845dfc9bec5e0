// The page around the PC: starts a program in a fresh instance of the module, gives it the
// page's keys (a keyboard's, the on-screen ones, a phone's typing) and the page's folder of
// art, keeps what the visitor adds and what the programs write in the browser, and shows the
// run's end.
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const screenBox = document.getElementById('screen');
  const hint = document.getElementById('focus-hint');
  const status = document.getElementById('status');
  const keysLine = document.getElementById('keys');
  const buttons = {
    viewer: document.getElementById('run-viewer'),
    appgen: document.getElementById('run-appgen'),
  };
  const picker = document.getElementById('add-files');
  const touchKeys = document.getElementById('touch-keys');
  const showKeys = document.getElementById('show-keys');
  const typing = document.getElementById('typing');
  const fileList = document.getElementById('file-list');
  const filesNote = document.getElementById('files-note');
  const filesWhere = document.getElementById('files-where');
  const removeAll = document.getElementById('remove-all');

  // The page's folder: the site's gallery, and over it the files kept for the visitor (those
  // added and those the programs wrote). Each run gets a copy as its current directory; what
  // the run leaves there is kept.
  const gallery = new Map();
  const kept = new Map();
  const folder = new Map();
  const folderPath = '/art';
  let module = null;  // the instance running a program, or null
  let running = null;  // its program's name
  const downloads = [];

  const keysOf = {
    viewer: '<b>viewer</b>: ↑ ↓ ← → Home End choose · Enter show · P pause · Esc leave · ' +
        'F1 paging · F2 delay · F3 80×50 · F10 mono',
    appgen: '<b>appgen</b>: any key ends the title · type each answer, Enter for the next · ' +
        'Backspace mends · then a name to save it as',
  };
  function showKeysOf(program) { keysLine.innerHTML = keysOf[program]; }

  // ---- What is kept in the browser ------------------------------------------------------

  // The visitor's files in IndexedDB, one database for each folder the page is served from
  // (two sites on one host keep their own).
  const store = (() => {
    const name = 'zulk-files:' + location.pathname.replace(/[^/]*$/, '');
    let opened = null;
    function open() {
      if (!opened) {
        opened = new Promise((resolve, reject) => {
          if (!window.indexedDB) throw new Error('this browser keeps no files (no IndexedDB)');
          const request = indexedDB.open(name, 1);
          request.onupgradeneeded = () => request.result.createObjectStore('files', {keyPath: 'name'});
          request.onsuccess = () => resolve(request.result);
          request.onerror = () => reject(request.error);
        });
      }
      return opened;
    }
    async function transact(mode, work) {
      const db = await open();
      return new Promise((resolve, reject) => {
        const t = db.transaction('files', mode);
        const request = work(t.objectStore('files'));
        t.oncomplete = () => resolve(request.result);
        t.onerror = () => reject(t.error);
        t.onabort = () => reject(t.error || new Error('the browser refused to keep it'));
      });
    }
    return {
      all: () => transact('readonly', (s) => s.getAll()),
      put: (name, bytes) => transact('readwrite', (s) => s.put({name: name, bytes: bytes, time: Date.now()})),
      remove: (name) => transact('readwrite', (s) => s.delete(name)),
      clear: () => transact('readwrite', (s) => s.clear()),
    };
  })();
  let storeProblem = null;  // why files are not kept, when they are not

  function noteStoreProblem(err) {
    storeProblem = String(err && err.message || err);
    filesWhere.textContent = '(for this visit only: ' + storeProblem + ')';
  }

  async function keep(name, bytes) {
    kept.set(name, bytes);
    folder.set(name, bytes);
    try {
      await store.put(name, bytes);
    } catch (err) {
      noteStoreProblem(err);
    }
    listFiles();
  }

  async function forget(names) {
    for (const name of names) {
      kept.delete(name);
      if (gallery.has(name)) folder.set(name, gallery.get(name));
      else folder.delete(name);
    }
    try {
      if (kept.size === 0) await store.clear();
      else for (const name of names) await store.remove(name);
    } catch (err) {
      noteStoreProblem(err);
    }
    listFiles();
    note('removed ' + names.join(', ') + (running === 'viewer' ? ': gone at the viewer\'s next start' : ''));
  }

  function sizeText(n) {
    return n < 1024 ? n + ' bytes' : n < 1048576 ? (n / 1024).toFixed(1) + ' KB' : (n / 1048576).toFixed(1) + ' MB';
  }

  function listFiles() {
    fileList.replaceChildren();
    const names = [...kept.keys()].sort();
    for (const name of names) {
      const item = document.createElement('li');
      const label = document.createElement('span');
      label.className = 'name';
      label.textContent = name;
      const size = document.createElement('span');
      size.className = 'size';
      size.textContent = sizeText(kept.get(name).length);
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'remove';
      remove.setAttribute('aria-label', 'remove ' + name);
      remove.addEventListener('click', () => forget([name]));
      item.append(label, size, remove);
      fileList.append(item);
    }
    if (names.length === 0) {
      const none = document.createElement('li');
      none.className = 'none';
      none.textContent = 'none yet: add .ANS files or a ZIP pack of them (or drop them on the page), or write an application with appgen';
      fileList.append(none);
    }
    removeAll.hidden = names.length < 2;
  }
  removeAll.addEventListener('click', () => forget([...kept.keys()]));

  async function loadKept() {
    try {
      for (const file of await store.all()) {
        kept.set(file.name, file.bytes);
        folder.set(file.name, file.bytes);
      }
    } catch (err) {
      noteStoreProblem(err);
    }
    listFiles();
  }

  // ---- Keys -----------------------------------------------------------------------------

  function sendKey(code, key, mods) {
    if (module) module.zulkKeys.push([code, key, mods]);
  }

  // Keys the page leaves to the browser: its own shortcuts where no program uses them.
  function takenByPage(e) {
    if (e.metaKey || e.code === 'F11' || e.code === 'F12') return false;
    if (e.ctrlKey || e.altKey) {
      if (e.ctrlKey && /^(Tab|PageUp|PageDown)$/.test(e.code)) return false;
      return /^(F\d+|Arrow\w+|Home|End|Insert|Delete|Escape|Enter|Backspace|Numpad\w+)$/.test(e.code);
    }
    return true;
  }

  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
        (e.getModifierState && e.getModifierState('CapsLock') ? 8 : 0) |
        (e.getModifierState && e.getModifierState('NumLock') ? 16 : 0);
  }

  canvas.addEventListener('keydown', (e) => {
    if (!takenByPage(e)) return;
    e.preventDefault();
    sendKey(e.code, e.key, modifiers(e));
  });
  canvas.addEventListener('mousedown', () => canvas.focus());
  canvas.addEventListener('focus', updateHint);
  canvas.addEventListener('blur', updateHint);

  // The on-screen keys send what the keyboard's keys of the same name send; the cursor keys
  // repeat while held. A key pressed keeps the focus where it was (the phone's keyboard
  // stays up).
  let repeat = null;
  function stopRepeat() {
    if (!repeat) return;
    clearTimeout(repeat.timer);
    repeat.button.classList.remove('down');
    repeat = null;
  }
  for (const button of touchKeys.querySelectorAll('button[data-code]')) {
    const press = () => sendKey(button.dataset.code, button.dataset.key, 0);
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      stopRepeat();
      press();
      if (!('repeat' in button.dataset)) return;
      button.classList.add('down');
      repeat = {button: button, timer: 0};
      const again = (delay) => {
        repeat.timer = setTimeout(() => {
          press();
          again(60);
        }, delay);
      };
      again(450);
    });
    // A touch neither moves the focus nor makes a click (the pointer's events did the work).
    button.addEventListener('touchstart', (e) => e.preventDefault(), {passive: false});
    button.addEventListener('mousedown', (e) => e.preventDefault());
    // A key chosen without a pointer (Tab to it, then Enter or Space).
    button.addEventListener('click', (e) => { if (e.detail === 0) press(); });
  }
  for (const type of ['pointerup', 'pointercancel', 'pointerleave']) touchKeys.addEventListener(type, stopRepeat);

  // Typing with the phone's keyboard: a field that is never seen takes it. What the field
  // gains is typed, what it loses is Backspace; it is put back to two spaces after each, so
  // that a Backspace has something to take.
  const sentinel = '  ';
  function resetTyping() {
    typing.value = sentinel;
    typing.setSelectionRange(sentinel.length, sentinel.length);
  }
  function drainTyping() {
    const value = typing.value;
    let spaces = 0;
    while (spaces < sentinel.length && value[spaces] === ' ') ++spaces;
    for (let i = spaces; i < sentinel.length; ++i) sendKey('Backspace', 'Backspace', 0);
    for (const ch of value.slice(spaces)) {
      if (ch === '\n') sendKey('Enter', 'Enter', 0);
      else sendKey('', ch, 0);
    }
    resetTyping();
  }
  typing.addEventListener('input', (e) => { if (!e.isComposing) drainTyping(); });
  typing.addEventListener('compositionend', drainTyping);
  typing.addEventListener('keydown', (e) => {
    // The named keys come as keys; characters and Backspace come through the field.
    if (e.isComposing || e.key === 'Unidentified' || e.key === 'Process' || e.key === 'Backspace') return;
    if (e.key.length === 1 && !e.ctrlKey && !e.altKey) return;
    if (!takenByPage(e)) return;
    e.preventDefault();
    sendKey(e.code, e.key, modifiers(e));
  });
  typing.addEventListener('focus', updateHint);
  typing.addEventListener('blur', updateHint);
  document.getElementById('type-button').addEventListener('click', () => {
    resetTyping();
    typing.focus();
    updateHint();
  });

  const touchScreen = (window.matchMedia && matchMedia('(pointer: coarse)').matches) ||
      navigator.maxTouchPoints > 0;
  function setTouchKeys(shown) {
    touchKeys.hidden = !shown;
    showKeys.setAttribute('aria-pressed', String(shown));
    updateHint();
    fitCanvas();
  }
  showKeys.addEventListener('click', () => setTouchKeys(touchKeys.hidden));

  function hasKeys() {
    return document.activeElement === canvas || document.activeElement === typing;
  }
  function updateHint() {
    hint.hidden = !running || hasKeys() || !touchKeys.hidden;
  }

  // ---- The screen's size ----------------------------------------------------------------

  // The picture at the largest whole multiple that fits the page's width and the window's
  // height; where even one does not fit, the largest size that does (pixelated).
  function fitCanvas() {
    const main = screenBox.parentElement;
    const style = getComputedStyle(main);
    const width = main.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const top = screenBox.getBoundingClientRect().top + window.scrollY;
    const height = Math.max(window.innerHeight - top - 8, window.innerHeight / 2);
    let scale = Math.min(width / canvas.width, height / canvas.height);
    if (scale >= 1) scale = Math.floor(scale);
    scale = Math.max(scale, 0.1);
    canvas.style.width = Math.floor(canvas.width * scale) + 'px';
    canvas.style.height = Math.floor(canvas.height * scale) + 'px';
  }
  window.addEventListener('resize', fitCanvas);

  // ---- Runs -----------------------------------------------------------------------------

  function say(text) { status.textContent = text; }
  function note(text) { filesNote.textContent = text; }

  function offerDownload(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    downloads.push({name: name, bytes: bytes});
  }

  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // When each file of a run's folder was last written.
  function writeTimes(FS) {
    const times = new Map();
    for (const name of FS.readdir(folderPath)) {
      const stat = FS.stat(folderPath + '/' + name);
      if (FS.isFile(stat.mode)) times.set(name, stat.mtime.getTime());
    }
    return times;
  }

  // What the run wrote in its folder is kept; what appgen wrote is also downloaded (even when
  // it is the same as a file of the folder before).
  function keepFiles(instance, program, before) {
    const FS = instance.FS;
    for (const [name, time] of writeTimes(FS)) {
      if (before.get(name) === time) continue;
      const bytes = FS.readFile(folderPath + '/' + name);
      keep(name, bytes);
      if (program === 'appgen') offerDownload(name, bytes);
    }
  }

  function ended(instance, program, exitStatus, before) {
    try {
      keepFiles(instance, program, before);
    } catch (err) {
      console.warn('the files of the run could not be read back: ' + err);
    }
    window.zulk.lastScreen = instance.zulkScreen;
    module = null;
    running = null;
    updateHint();
    for (const b of Object.values(buttons)) b.classList.remove('current');
    const wrote = program === 'appgen' && downloads.length ? ' (' + downloads[downloads.length - 1].name + ' downloaded and kept)' : '';
    say(program + ' ended' + (exitStatus ? ' with status ' + exitStatus : '') + wrote +
        '. Run it again, or the other one, with the buttons above.');
    buttons[program].textContent = 'run ' + program + ' again';
    window.zulk.runs.push({program: program, status: exitStatus});
  }

  // The module compiled once for the page: each run is a fresh instance of it (the programs
  // keep their state in globals), but the code, and what the browser optimised of it during
  // the runs before, is shared; a run does not compile it again.
  let compiled = null;
  function compile() {
    if (!compiled) {
      compiled = fetch('zulk.wasm').then((response) => {
        if (!response.ok) throw new Error('zulk.wasm: ' + response.status);
        return response.arrayBuffer();
      }).then((bytes) => WebAssembly.compile(bytes));
    }
    return compiled;
  }
  function instantiate(imports, receive) {
    compile()
        .then((m) => WebAssembly.instantiate(m, imports).then((instance) => receive(instance, m)))
        .catch((err) => {
          compiled = null;  // the next run tries again
          running = null;
          for (const b of Object.values(buttons)) b.classList.remove('current');
          say('the module could not be loaded: ' + err);
        });
    return {};
  }

  async function run(program) {
    if (running) {
      say(running + ' is running; leave it first (Esc).');
      return;
    }
    running = program;
    showKeysOf(program);
    buttons.viewer.textContent = 'viewer';
    buttons.appgen.textContent = 'appgen';
    buttons[program].classList.add('current');
    say('starting ' + program + '…');
    const started = performance.now();
    let before = null;
    window.zulk.changes = [];
    let firstFrame = true;
    const instance = await createZulk({
      instantiateWasm: instantiate,
      zulkCanvas: canvas,
      zulkKeys: [],
      zulkResized: fitCanvas,
      zulkFrame: (screen) => {
        // When the screen's text changed, and when it left text mode (effects' timing).
        const last = window.zulk.changes[window.zulk.changes.length - 1];
        const same = last && (last.cells === screen.cells || sameBytes(last.cells, screen.cells));
        if (!same) window.zulk.changes.push({time: screen.time, cells: screen.cells});
        // The first change and the latest are kept; a long run does not fill the memory.
        if (window.zulk.changes.length > 2000) window.zulk.changes.splice(1, 1000);
        if (!firstFrame) return;
        firstFrame = false;
        window.zulk.firstFrameMs = performance.now() - started;
        if (window.zulk.firstFrameAt === null) window.zulk.firstFrameAt = performance.now();
        const how = !touchKeys.hidden ? ': the keys are below the screen' + (program === 'appgen' ? ', ⌨ to type' : '') :
            hasKeys() ? '' : ': click the screen to type';
        say(program + ' is running' + how);
      },
      zulkEnded: (exitStatus) => setTimeout(() => ended(instance, program, exitStatus, before), 0),
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
    });
    const FS = instance.FS;
    FS.mkdir(folderPath);
    // The run's files share the page's bytes rather than copy them (a large file would be
    // copied at every run). A file the run writes is given new bytes by the write (a file
    // written in place is read back after the run anyway, see keepFiles).
    for (const [name, bytes] of folder) FS.writeFile(folderPath + '/' + name, bytes, {canOwn: true});
    FS.chdir(folderPath);
    before = writeTimes(FS);
    module = instance;
    if (document.activeElement !== typing) canvas.focus();
    updateHint();
    instance.callMain([program]);
  }

  // ---- Files the visitor brings ---------------------------------------------------------

  function isArt(name) { return /\.ans$/i.test(name); }

  // The file name part of `name` with nothing in it that could leave the folder, hide the
  // file or trouble a file system (tools/gallery.py makes names by the same rule).
  function safeName(name) {
    let base = name.split(/[/\\]/).pop().replace(/[\x00-\x1f\x7f<>:"|?*]/g, '_').trim();
    base = base.replace(/^[. ]+/, '');
    return base.length > 100 ? base.slice(0, 96) + base.slice(-4) : base;
  }

  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();
  function crc32(bytes) {
    let c = 0xFFFFFFFF;
    for (let i = 0; i < bytes.length; ++i) c = crcTable[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  }

  // A deflate stream inflated by the browser, refused when it gives more than `size` bytes.
  async function inflate(data, size) {
    const reader = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    const out = new Uint8Array(size);
    let length = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      if (length + value.length > size) {
        reader.cancel().catch(() => {});
        throw new Error('longer than it says');
      }
      out.set(value, length);
      length += value.length;
    }
    if (length !== size) throw new Error('shorter than it says');
    return out;
  }

  const largestFile = 256 * 1024 * 1024;

  // The .ANS files of a ZIP pack, by its central directory: {files: [{name, bytes}],
  // skipped: [{name, why}]}. Stored and deflated entries are read; a damaged one (its data
  // cut, not inflating, or not matching its CRC) is skipped.
  async function readPack(file) {
    const data = new Uint8Array(await file.arrayBuffer());
    const view = new DataView(data.buffer, data.byteOffset, data.byteLength);
    const u16 = (at) => view.getUint16(at, true);
    const u32 = (at) => view.getUint32(at, true);
    const files = [];
    const skipped = [];
    let end = -1;
    for (let i = data.length - 22; i >= Math.max(0, data.length - 22 - 65535); --i) {
      if (u32(i) === 0x06054B50) {
        end = i;
        break;
      }
    }
    if (end < 0) throw new Error('not a ZIP pack that can be read (no directory at its end)');
    const count = u16(end + 10);
    let at = u32(end + 16);
    const utf8 = new TextDecoder('utf-8');
    for (let n = 0; n < count; ++n) {
      if (at + 46 > data.length || u32(at) !== 0x02014B50) {
        skipped.push({name: (count - n) + ' more entries', why: 'their directory is damaged'});
        break;
      }
      const flags = u16(at + 8);
      const method = u16(at + 10);
      const crc = u32(at + 16);
      const packed = u32(at + 20);
      const size = u32(at + 24);
      const nameLength = u16(at + 28);
      const local = u32(at + 42);
      const name = utf8.decode(data.subarray(at + 46, at + 46 + nameLength));
      at += 46 + nameLength + u16(at + 30) + u16(at + 32);
      if (name.endsWith('/')) continue;
      const safe = safeName(name);
      if (!isArt(name) || !isArt(safe)) {
        skipped.push({name: name, why: 'not .ANS'});
        continue;
      }
      try {
        if (flags & 1) throw new Error('encrypted');
        if (packed === 0xFFFFFFFF || size === 0xFFFFFFFF || size > largestFile) throw new Error('too large');
        if (local + 30 > data.length || u32(local) !== 0x04034B50) throw new Error('damaged');
        const start = local + 30 + u16(local + 26) + u16(local + 28);
        if (start + packed > data.length) throw new Error('damaged');
        const raw = data.subarray(start, start + packed);
        let bytes;
        if (method === 0) bytes = raw.slice();
        else if (method === 8) bytes = await inflate(raw, size);
        else throw new Error('packed in a way the page does not read');
        if (bytes.length !== size || crc32(bytes) !== crc) throw new Error('damaged');
        files.push({name: safe, bytes: bytes});
      } catch (err) {
        skipped.push({name: name, why: /^(encrypted|too large|packed in)/.test(err.message) ? err.message : 'damaged'});
      }
    }
    return {files: files, skipped: skipped};
  }

  async function isPack(file) {
    if (/\.zip$/i.test(file.name)) return true;
    const head = new Uint8Array(await file.slice(0, 4).arrayBuffer());
    return head[0] === 0x50 && head[1] === 0x4B && head[2] === 3 && head[3] === 4;
  }

  // Files the visitor brings: .ANS files, and the .ANS files of ZIP packs, are kept and
  // listed at the viewer's next start (an open viewer keeps the list it read); anything else
  // is named and refused.
  async function addFiles(fileArray) {
    const added = [];
    const refused = [];
    for (const file of fileArray) {
      try {
        if (isArt(file.name)) {
          const name = safeName(file.name);
          if (!isArt(name)) throw new Error('no usable name');
          await keep(name, new Uint8Array(await file.arrayBuffer()));
          added.push(name);
        } else if (await isPack(file)) {
          const pack = await readPack(file);
          for (const f of pack.files) {
            await keep(f.name, f.bytes);
            added.push(f.name);
          }
          for (const s of pack.skipped) refused.push(s.name + ' in ' + file.name + ' (' + s.why + ')');
          if (pack.files.length === 0 && pack.skipped.length === 0) refused.push(file.name + ' (no .ANS file in it)');
        } else {
          refused.push(file.name + ' (not .ANS: the viewer lists .ANS files only)');
        }
      } catch (err) {
        refused.push(file.name + ' (' + (err && err.message || err) + ')');
      }
    }
    const parts = [];
    if (added.length) parts.push('added ' + added.join(', ') + (running === 'viewer' ? ' (listed at the viewer\'s next start)' : ''));
    if (refused.length) parts.push('not added: ' + refused.join(', '));
    note(parts.join('; ') || 'nothing to add');
    window.zulk.added.push({added: added, refused: refused});
  }
  picker.addEventListener('change', () => {
    addFiles([...picker.files]);
    picker.value = '';
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    if (e.dataTransfer && e.dataTransfer.files) addFiles([...e.dataTransfer.files]);
  });

  buttons.viewer.addEventListener('click', () => run('viewer'));
  buttons.appgen.addEventListener('click', () => run('appgen'));

  // What tests look at: the folder, the runs and downloads, and the module's last screen.
  window.zulk = {
    folder: folder,
    kept: kept,
    downloads: downloads,
    runs: [],
    added: [],  // each addFiles' {added, refused}
    run: run,
    addFiles: addFiles,
    running: () => running,
    screen: () => (module ? module.zulkScreen : window.zulk.lastScreen) || null,
    changes: [],  // the run's screen changes: {time, cells} (cells null in graphics mode)
    firstFrameMs: null,  // from the run's start
    firstFrameAt: null,  // from the page's navigation
  };

  async function loadGallery() {
    const index = await (await fetch('gallery/index.json')).json();
    await Promise.all(index.files.map(async (name) => {
      const response = await fetch('gallery/' + encodeURIComponent(name));
      if (response.ok) gallery.set(name, new Uint8Array(await response.arrayBuffer()));
    }));
    for (const [name, bytes] of gallery) if (!kept.has(name)) folder.set(name, bytes);
  }

  // The program the address names (?run=appgen), else the viewer, starts with the page.
  const wanted = new URLSearchParams(location.search).get('run');
  const first = wanted === 'appgen' ? 'appgen' : 'viewer';
  showKeysOf(first);
  compile().catch(() => {});  // while the kept files and the gallery load; a failure is told at the run
  setTouchKeys(touchScreen);
  loadKept().then(loadGallery).catch((err) => {
    note('the gallery could not be loaded: ' + err);
  }).then(() => run(first));
})();
