// Linked in front of the engine's JavaScript (--pre-js). A file in memory
// grows in steps: Emscripten's own step past a megabyte is an eighth, which
// copies a decoded WAV of a hundred megabytes some forty times over on its
// way; this one doubles, as it does below a megabyte.
Module['preRun'] = [].concat(Module['preRun'] || [], function growFilesByDoubling() {
  MEMFS.expandFileStorage = function (node, newCapacity) {
    newCapacity >>>= 0;
    var previous = node.contents ? node.contents.length : 0;
    if (previous >= newCapacity) return;
    newCapacity = Math.max(newCapacity, previous * 2, 256);
    var old = node.contents;
    node.contents = new Uint8Array(newCapacity);
    if (node.usedBytes > 0) node.contents.set(old.subarray(0, node.usedBytes), 0);
  };
});
