// Starts the game page. It waits for landscape, picks the asset tier from the canvas height in device
// pixels with the game's own thresholds, loads the shared package, that tier's package and the game,
// mounts the save folder on IndexedDB and copies the saved progress in before the game starts, and
// copies the folder back out after every save the game commits.
(function () {
  'use strict';

  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var barFill = document.getElementById('bar-fill');
  var statusLine = document.getElementById('status');
  var failure = document.getElementById('failure');

  // The game chooses by the same rule from the frame it is launched with (launchFrame below).
  function tierFor(heightPx) {
    if (heightPx > 768) return 'HDR';
    if (heightPx > 384) return 'HD';
    return 'SD';
  }

  function canvasFrame() {
    var ratio = window.devicePixelRatio || 1;
    var rect = canvas.getBoundingClientRect();
    return [Math.round(rect.width * ratio), Math.round(rect.height * ratio)];
  }

  function isPortrait() {
    return window.matchMedia('(orientation: portrait)').matches;
  }

  function fail(text) {
    failure.textContent = text;
    failure.hidden = false;
  }

  function showStatus(text) {
    if (!text) return;
    var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
    if (m && Number(m[2]) > 0) {
      barFill.style.width = Math.min(100, (100 * Number(m[1])) / Number(m[2])).toFixed(1) + '%';
      statusLine.textContent = 'Loading…';
    } else {
      statusLine.textContent = text;
    }
  }

  // Copies of the save folder to IndexedDB run one at a time; a save during a copy asks for one more.
  var sync = { running: false, pending: false, done: 0, failed: 0 };
  function syncOut() {
    if (sync.running) {
      sync.pending = true;
      return;
    }
    sync.running = true;
    FS.syncfs(false, function (err) {
      sync.running = false;
      if (err) {
        sync.failed++;
        console.warn('WARNING: WEB: the save could not be copied to IndexedDB: ' + err);
      } else {
        sync.done++;
      }
      if (sync.pending) {
        sync.pending = false;
        syncOut();
      }
    });
  }

  function mountSave() {
    FS.mkdir('/save');
    FS.mount(FS.filesystems.IDBFS, {}, '/save');
    Module.addRunDependency('save-from-indexeddb');
    FS.syncfs(true, function (err) {
      // Without IndexedDB (a private window may refuse it) the game starts with defaults.
      if (err) console.warn('WARNING: WEB: no saved progress could be read from IndexedDB: ' + err);
      Module.saveLoaded = !err;
      Module.removeRunDependency('save-from-indexeddb');
    });
  }

  var Module = (window.Module = {
    canvas: canvas,
    launchFrame: null,
    tier: null,
    saveSync: sync,
    saveLoaded: false,
    started: false,
    preRun: [mountSave],
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    setStatus: showStatus,
    onStoreCommitted: syncOut,
    onGameStarted: function () {
      Module.started = true;
      barFill.style.width = '100%';
      loading.classList.add('done');
    },
    onNoWebGL: function () { fail('This browser cannot show the game: it has no WebGL.'); },
    onAbort: function (what) { fail('The game stopped: ' + what); },
  });

  // A page closed or reloaded right after a save still gets its copy started.
  window.addEventListener('pagehide', function () {
    if (Module.started) syncOut();
  });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  function loadScripts(names) {
    names.forEach(function (name) {
      var s = document.createElement('script');
      s.src = name;
      s.async = false; // in this order: the packages register before the game runs
      s.onerror = function () { fail('Could not load ' + name + '.'); };
      document.body.appendChild(s);
    });
  }

  function start() {
    var frame = canvasFrame();
    Module.launchFrame = frame;
    Module.tier = tierFor(frame[1]);
    loadScripts(['common.js', Module.tier.toLowerCase() + '.js', 'quillmoor.js']);
  }

  // The tier and the launch frame are taken in landscape, the way the game is played.
  if (!isPortrait()) {
    start();
  } else {
    var query = window.matchMedia('(orientation: portrait)');
    var onTurn = function () {
      if (isPortrait()) return;
      query.removeEventListener('change', onTurn);
      start();
    };
    query.addEventListener('change', onTurn);
  }
})();
