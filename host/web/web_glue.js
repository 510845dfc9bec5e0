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

  // The browser's turn with no timer: a message to ourselves comes back after the events
  // and the painting that are due, without the few milliseconds a zero timer is held back.
  zulk_web_yield: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      var channel = Module['zulkChannel'];
      if (!channel) channel = Module['zulkChannel'] = new MessageChannel();
      channel.port1.onmessage = function () { wakeUp(); };
      channel.port2.postMessage(0);
    });
  },

  zulk_web_ended: function (status) {
    if (Module['zulkEnded']) Module['zulkEnded'](status);
  },
});
