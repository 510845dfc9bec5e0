// The page around the PC: starts a program in a fresh instance of the module, gives it the
// page's keys and the page's folder of art, keeps what it writes, and shows its end.
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const hint = document.getElementById('focus-hint');
  const status = document.getElementById('status');
  const buttons = {
    viewer: document.getElementById('run-viewer'),
    appgen: document.getElementById('run-appgen'),
  };
  const picker = document.getElementById('add-files');

  // The page's folder: the bundled gallery, the files the user added, what appgen wrote.
  // Each run gets a copy as its current directory; what the run leaves there is kept.
  const folder = new Map();
  const folderPath = '/art';
  let module = null;  // the instance running a program, or null
  let running = null;  // its program's name
  const downloads = [];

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
    if (module) module.zulkKeys.push([e.code, e.key, modifiers(e)]);
  });
  canvas.addEventListener('mousedown', () => canvas.focus());
  canvas.addEventListener('focus', () => { hint.hidden = true; });
  canvas.addEventListener('blur', () => { hint.hidden = !running; });

  // The canvas at the largest whole multiple of the picture that fits the window, shrunk to
  // fit in a smaller one.
  function fitCanvas() {
    const room = {w: window.innerWidth - 32, h: window.innerHeight - 140};
    const scale = Math.max(0, Math.min(Math.floor(room.w / canvas.width), Math.floor(room.h / canvas.height)));
    let w = canvas.width * scale;
    let h = canvas.height * scale;
    if (scale === 0) {
      const shrink = Math.max(0.1, Math.min(room.w / canvas.width, room.h / canvas.height));
      w = Math.floor(canvas.width * shrink);
      h = Math.floor(canvas.height * shrink);
    }
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
  }
  window.addEventListener('resize', fitCanvas);

  function say(text) { status.textContent = text; }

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

  // What the run wrote in its folder goes into the page's; what appgen wrote is downloaded
  // (even when it is the same as a file of the folder before).
  function keepFiles(instance, program, before) {
    const FS = instance.FS;
    for (const [name, time] of writeTimes(FS)) {
      if (before.get(name) === time) continue;
      const bytes = FS.readFile(folderPath + '/' + name);
      folder.set(name, bytes);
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
    hint.hidden = true;
    for (const b of Object.values(buttons)) b.classList.remove('current');
    const wrote = program === 'appgen' && downloads.length ? ' (' + downloads[downloads.length - 1].name + ' downloaded)' : '';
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
        say(program + ' is running' + (document.activeElement === canvas ? '' : ': click the screen to type'));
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
    canvas.focus();
    hint.hidden = document.activeElement === canvas;
    instance.callMain([program]);
  }

  // Files the user brings: .ANS files go into the page's folder, listed at the viewer's next
  // start (an open viewer keeps the list it read).
  async function addFiles(files) {
    const added = [];
    for (const file of files) {
      if (!/\.ans$/i.test(file.name)) continue;
      const name = file.name.replace(/[\/\\]/g, '_');
      folder.set(name, new Uint8Array(await file.arrayBuffer()));
      added.push(name);
    }
    if (added.length === 0) {
      say('only .ANS files can be added');
      return;
    }
    say('added ' + added.join(', ') + (running === 'viewer' ? ': listed at the viewer\'s next start' : ''));
  }
  picker.addEventListener('change', () => {
    addFiles(picker.files);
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
    if (e.dataTransfer && e.dataTransfer.files) addFiles(e.dataTransfer.files);
  });

  buttons.viewer.addEventListener('click', () => run('viewer'));
  buttons.appgen.addEventListener('click', () => run('appgen'));

  // What tests look at: the folder, the runs and downloads, and the module's last screen.
  window.zulk = {
    folder: folder,
    downloads: downloads,
    runs: [],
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
      if (response.ok) folder.set(name, new Uint8Array(await response.arrayBuffer()));
    }));
  }

  fitCanvas();
  compile().catch(() => {});  // while the gallery loads; a failure is told at the run
  loadGallery().then(() => {
    const wanted = new URLSearchParams(location.search).get('run');
    if (wanted === 'viewer' || wanted === 'appgen') run(wanted);
    else say('choose a program: viewer or appgen');
  }, (err) => say('the gallery could not be loaded: ' + err));
})();
