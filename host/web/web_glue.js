// The web host's side in the page: key events in, pictures out. The page gives the module
// `zulkKeys` (an array the page's key handler appends [code, key, modifiers] to) and
// `zulkCanvas` (the canvas to draw on); `zulkScreen` is left holding what was drawn last.
mergeInto(LibraryManager.library, {
  zulk_web_next_key: function (code, codeSize, key, keySize) {
    var keys = Module['zulkKeys'];
    if (!keys || keys.length === 0) return 0;
    var event = keys.shift();
    stringToUTF8(event[0], code, codeSize);
    stringToUTF8(event[1], key, keySize);
    return event[2] + 1;
  },

  zulk_web_present: function (rgba, width, height, cells, rows, columns) {
    var canvas = Module['zulkCanvas'];
    if (!canvas) return;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      if (Module['zulkResized']) Module['zulkResized'](width, height);
    }
    var context = canvas.getContext('2d', {alpha: false});
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    context.putImageData(new ImageData(pixels, width, height), 0, 0);
    Module['zulkScreen'] = {
      width: width,
      height: height,
      rows: rows,
      columns: columns,
      cells: cells ? HEAPU8.slice(cells, cells + rows * columns * 2) : null,
      frames: (Module['zulkScreen'] ? Module['zulkScreen'].frames : 0) + 1,
      time: performance.now(),
    };
    if (Module['zulkFrame']) Module['zulkFrame'](Module['zulkScreen']);
  },

  // The browser's turn. With `ms` 0 a message to ourselves brings the program back after the
  // events and the painting that are due, without the few milliseconds a zero timer is held
  // back; otherwise a timer does (none when `ms` is below 0), or a key the page queues. The
  // message channel is the page's, not the module's: a handler left on a channel of its own
  // would keep the instance, and all its memory, alive after its run.
  zulk_web_sleep__deps: ['$zulkWatchKeys'],
  zulk_web_sleep: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      var timer = null;
      var done = function () {
        if (Module['zulkWake'] !== done) return;  // already woken
        Module['zulkWake'] = null;
        if (timer !== null) clearTimeout(timer);
        wakeUp();
      };
      Module['zulkWake'] = done;
      if (ms === 0) {
        var turns = globalThis['zulkTurns'];
        if (!turns) {
          turns = globalThis['zulkTurns'] = {channel: new MessageChannel(), waiting: []};
          turns.channel.port1.onmessage = function () {
            var next = turns.waiting.shift();
            if (next) next();
          };
        }
        turns.waiting.push(done);
        turns.channel.port2.postMessage(0);
        return;
      }
      zulkWatchKeys();
      if (Module['zulkKeys'] && Module['zulkKeys'].length > 0) {
        timer = setTimeout(done, 0);
      } else if (ms > 0) {
        timer = setTimeout(done, ms);
      }
    });
  },

  // A key the page queues wakes the program's sleep (the page appends to zulkKeys).
  $zulkWatchKeys: function () {
    var keys = Module['zulkKeys'];
    if (!keys || keys.zulkWatched) return;
    keys.zulkWatched = true;
    keys.push = function () {
      var n = Array.prototype.push.apply(keys, arguments);
      if (Module['zulkWake']) Module['zulkWake']();
      return n;
    };
  },

  zulk_web_ended: function (status) {
    if (Module['zulkEnded']) Module['zulkEnded'](status);
  },
});
