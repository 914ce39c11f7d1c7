// Starts the game page. It waits for landscape, picks the asset tier from the canvas height in device
// pixels with the game's own thresholds, loads the shared package, that tier's package and the game,
// mounts the save folder on IndexedDB and copies the saved progress in before the game starts, and
// copies the folder back out after every save the game commits.
// One tab at a time has the game: the page holds a Web Lock for as long as it plays, and only the
// tab holding it loads the game and opens the IndexedDB save. A second tab says the game is open in
// another tab, with a button that moves play there: the playing tab saves, stops, copies the save
// out, lets the lock go and says the game moved (a BroadcastChannel carries the request).
// As an app: the service worker (sw.js) keeps the build for offline starts and serves the page from
// the newest build it keeps whole; every file the page loads names the page's build, so the worker
// never hands it another build's file. The first tap asks for fullscreen and a
// landscape lock; the screen is kept awake while a run plays; sharing goes to the browser's share
// sheet, or downloads the picture where there is none.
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

  // A failure the player can do something about: one sentence and a button.
  function failWithRetry(text, retry) {
    failure.textContent = '';
    var line = document.createElement('p');
    line.textContent = text;
    var button = document.createElement('button');
    button.id = 'retry';
    button.textContent = 'Retry';
    button.addEventListener('click', function () {
      failure.hidden = true;
      retry();
    });
    failure.appendChild(line);
    failure.appendChild(button);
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
    // After a hand-over this tab's copy of the save is stale: it never reaches IndexedDB again.
    if (Module.handedOver) return;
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
      syncSettled();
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

  var buildMeta = document.querySelector('meta[name="quillmoor-build"]');
  var build = buildMeta ? buildMeta.content : '';

  // Every file of the game is asked for with this page's build, so a worker that keeps two builds
  // answers with this one's.
  function ofThisBuild(name) {
    return build ? name + '?b=' + build : name;
  }

  var Module = (window.Module = {
    canvas: canvas,
    build: build,
    offline: null, // the service worker's answer once this tier is kept for offline starts
    launchFrame: null,
    tier: null,
    saveSync: sync,
    saveLoaded: false,
    started: false,
    preRun: [mountSave],
    // The code and the packages ask here for the wasm and the .data files (they run from the page's
    // own downloads, inline, so the page's folder is theirs).
    locateFile: function (name) { return ofThisBuild(name); },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    setStatus: showStatus,
    onStoreCommitted: syncOut,
    onGameStarted: function () {
      Module.started = true;
      // Asked to hand over while it was still loading.
      if (tabs.handingOver) Module._qm_hand_over();
      if ('serviceWorker' in navigator) registerWorker();
      barFill.style.width = '100%';
      loading.classList.add('done');
    },
    onNoWebGL: function () { fail('This browser cannot show the game: it has no WebGL.'); },
    onAbort: function (what) { fail('The game stopped: ' + what); },
  });

  // Waiters for the copies to IndexedDB to be over (none running, none asked for).
  var syncIdle = [];
  function whenSynced(fn) {
    if (!sync.running && !sync.pending) fn();
    else syncIdle.push(fn);
  }
  function syncSettled() {
    if (sync.running || sync.pending) return;
    var waiting = syncIdle;
    syncIdle = [];
    waiting.forEach(function (fn) { fn(); });
  }

  // A page closed or reloaded right after a save still gets its copy started.
  window.addEventListener('pagehide', function () {
    if (Module.started) syncOut();
  });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // ---- the downloads -----------------------------------------------------------------------------

  // Each file's size in bytes, as the build wrote them into the page ("name:size,...").
  var sizesMeta = document.querySelector('meta[name="quillmoor-sizes"]');
  var sizes = {};
  ((sizesMeta && sizesMeta.content) || '').split(',').forEach(function (pair) {
    var at = pair.lastIndexOf(':');
    if (at > 0) sizes[pair.slice(0, at)] = Number(pair.slice(at + 1)) || 0;
  });

  function megabytes(n) {
    return (n / 1e6).toFixed(1);
  }

  // The bar follows the bytes of the whole list; once the load has taken a few seconds the line says
  // how much is left.
  var loadStarted = 0;
  function showBytes(received, total) {
    if (total <= 0) return;
    barFill.style.width = Math.min(100, (100 * received) / total).toFixed(1) + '%';
    var slow = performance.now() - loadStarted > 3000;
    statusLine.textContent = slow && received < total
      ? 'Loading… ' + megabytes(received) + ' of ' + megabytes(total) + ' MB'
      : 'Loading…';
  }

  // The game's scripts run in this order (the packages register before the game), from the bytes
  // already here; the code and the packages are handed to them, so nothing else is fetched.
  function runGame(files, scripts) {
    Module.wasmBinary = files['quillmoor.wasm'];
    Module.getPreloadedPackage = function (name) {
      var bytes = files[name.replace(/^.*\//, '').replace(/\?.*$/, '')];
      if (!bytes) console.warn('WARNING: WEB: no download for the package ' + name);
      return bytes;
    };
    var decoder = new TextDecoder();
    scripts.forEach(function (name) {
      var s = document.createElement('script');
      s.text = decoder.decode(files[name]) + '\n//# sourceURL=' + name;
      document.body.appendChild(s);
    });
  }

  var downloaded = {};
  function downloadGame() {
    var tier = Module.tier.toLowerCase();
    var scripts = ['common.js', tier + '.js', 'quillmoor.js'];
    var names = scripts.concat(['quillmoor.wasm', 'common.data', tier + '.data']);
    Module.downloads = names.map(function (name) {
      return { name: name, url: ofThisBuild(name), size: sizes[name] || 0 };
    });
    loadStarted = performance.now();
    QuillmoorDownloads.fetchAll(Module.downloads, showBytes, downloaded).then(function (files) {
      runGame(files, scripts);
    }, function (outcome) {
      downloaded = outcome.done || downloaded;
      failWithRetry('The game could not be downloaded. Check the connection and try again.', downloadGame);
    });
  }

  function start() {
    var frame = canvasFrame();
    Module.launchFrame = frame;
    Module.tier = tierFor(frame[1]);
    downloadGame();
    keepTierOffline(Module.tier);
  }

  // ---- offline: the service worker -------------------------------------------------------------

  function askWorker(worker, message) {
    return new Promise(function (resolve) {
      var channel = new MessageChannel();
      channel.port1.onmessage = function (e) { resolve(e.data); };
      worker.postMessage(message, [channel.port2]);
    });
  }

  function keepTierOffline(tier) {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.ready.then(function (reg) {
      return askWorker(reg.active, { type: 'keep-tier', tier: tier, build: Module.build });
    }).then(function (answer) {
      Module.offline = answer;
      if (!answer.ok) console.warn('WARNING: WEB: the game cannot be kept offline: ' + answer.error);
    });
  }

  // The worker is registered (or checked for an update) once the game runs, so a first visit loads
  // the game at full speed and the worker then finds the files in the browser's HTTP cache.
  function registerWorker() {
    navigator.serviceWorker.register('sw.js').catch(function (err) {
      console.warn('WARNING: WEB: no service worker, so no offline start: ' + err);
    });
  }

  // ---- an app on a phone -----------------------------------------------------------------------

  // The first tap on a touch screen asks for fullscreen and then for landscape (both may be refused:
  // a desktop browser, a page not in fullscreen, iOS).
  function onFirstTap() {
    window.removeEventListener('pointerup', onFirstTap, true);
    var installed = window.matchMedia('(display-mode: fullscreen)').matches;
    if (!window.matchMedia('(pointer: coarse)').matches || installed || document.fullscreenElement) return;
    var root = document.documentElement;
    if (!root.requestFullscreen) return;
    root.requestFullscreen({ navigationUI: 'hide' }).then(function () {
      if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
    }).catch(function (err) { console.log('INFO: WEB: fullscreen or landscape refused: ' + err); });
  }
  window.addEventListener('pointerup', onFirstTap, true);

  // The screen stays on while a run plays (the game says when); the browser drops the lock when the
  // page is hidden, so it is asked for again when the page comes back.
  var awake = { wanted: false, lock: null, held: false };
  function syncWakeLock() {
    var want = awake.wanted && !document.hidden;
    if (want && !awake.lock && navigator.wakeLock) {
      awake.lock = navigator.wakeLock.request('screen').then(function (lock) {
        awake.held = true;
        lock.addEventListener('release', function () { awake.held = false; awake.lock = null; });
        if (!awake.wanted) lock.release();
        return lock;
      }, function (err) {
        awake.lock = null;
        console.log('INFO: WEB: no wake lock: ' + err);
      });
    } else if (!want && awake.lock) {
      var pending = awake.lock;
      awake.lock = null;
      pending.then(function (lock) { if (lock && !lock.released) lock.release(); });
    }
  }
  Module.wakeState = awake;
  Module.qmKeepAwake = function (on) {
    awake.wanted = on;
    syncWakeLock();
  };

  Module.qmVibrate = function (ms) {
    if (navigator.vibrate) navigator.vibrate(ms);
  };

  // Phones stop the sound of a hidden page and may leave it stopped; it is started again on the way
  // back, and on the next tap where the browser wants a gesture for it.
  function resumeAudio() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state !== 'running' && ctx.state !== 'closed' && !document.hidden) {
      ctx.resume().catch(function () {});
    }
  }
  document.addEventListener('visibilitychange', function () {
    syncWakeLock();
    resumeAudio();
  });
  // A touch's start is not yet a user activation, so a phone refuses to start sound then: the events
  // that are (the end of a touch, a click, a key) start it, so the first tap starts the music.
  ['pointerup', 'touchend', 'click', 'keydown'].forEach(function (type) {
    window.addEventListener(type, resumeAudio, true);
  });

  // Saved progress should not be evicted when the device runs short of space.
  if (navigator.storage && navigator.storage.persist) {
    navigator.storage.persist().then(function (granted) {
      Module.storagePersisted = granted;
    });
  }

  // ---- sharing -----------------------------------------------------------------------------------

  function shareDone(id, outcome, detail) {
    Module.ccall('qm_share_done', null, ['number', 'number', 'string'], [id, outcome, detail || '']);
  }

  function download(file) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(file);
    a.download = file.name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
  }

  function outcomeOf(err) {
    return err && err.name === 'AbortError' ? 1 : 2;
  }

  // The game asks for a share (web/DeviceBridge.cpp); outcome 0 completed, 1 cancelled, 2 failed.
  Module.qmShare = function (id, isImage, path, text, link) {
    var data;
    if (isImage) {
      var file;
      try {
        file = new File([FS.readFile(path)], 'quillmoor.png', { type: 'image/png' });
      } catch (err) {
        return shareDone(id, 2, 'the picture cannot be read: ' + err);
      }
      data = { title: 'Quillmoor', text: link ? text + ' ' + link : text, files: [file] };
      if (!navigator.share || (navigator.canShare && !navigator.canShare(data))) {
        download(file);
        return shareDone(id, 0, 'Picture downloaded');
      }
    } else {
      data = { title: 'Quillmoor', text: text, url: link };
      if (!navigator.share) {
        if (navigator.clipboard && navigator.clipboard.writeText) {
          navigator.clipboard.writeText(link).then(function () { shareDone(id, 0, 'Link copied'); },
            function (err) { shareDone(id, 2, String(err)); });
        } else {
          shareDone(id, 2, 'this browser cannot share');
        }
        return;
      }
    }
    try {
      navigator.share(data).then(function () { shareDone(id, 0, ''); },
        function (err) { shareDone(id, outcomeOf(err), String(err)); });
    } catch (err) {
      shareDone(id, outcomeOf(err), String(err));
    }
  };

  // ---- one tab at a time ------------------------------------------------------------------------

  var LOCK = 'quillmoor-save';
  var TAKE_OVER = 'quillmoor-take-over';
  var LOCK_WAIT_MS = 2000;
  var elsewhere = document.getElementById('elsewhere');
  var elsewhereText = document.getElementById('elsewhere-text');
  var elsewhereButton = document.getElementById('elsewhere-button');
  var tabs = { holding: false, handingOver: false, release: null, channel: null };
  Module.tabs = tabs;

  function showElsewhere(text, onPress) {
    elsewhereText.textContent = text;
    elsewhereButton.disabled = false;
    elsewhereButton.onclick = function () {
      elsewhereButton.disabled = true;
      onPress();
    };
    loading.classList.add('done');
    elsewhere.hidden = false;
  }

  // Holds the lock until this tab hands over; the game starts under it.
  function holdLock() {
    tabs.holding = true;
    elsewhere.hidden = true;
    loading.classList.remove('done');
    begin();
    return new Promise(function (resolve) { tabs.release = resolve; });
  }

  // Another tab asked for the game: save, stop, copy the save out, then let the lock go.
  function handOver() {
    if (!tabs.holding || tabs.handingOver) return;
    tabs.handingOver = true;
    Module.handingOver = true;
    if (Module.started) Module._qm_hand_over();
    whenSynced(function () {
      Module.handedOver = true;
      tabs.holding = false;
      console.log('INFO: WEB: the game moved to another tab');
      showElsewhere('The game moved to another tab.', function () {
        sessionStorage.setItem(TAKE_OVER, '1');
        location.reload();
      });
      tabs.release();
    });
  }

  // This tab asks the one playing to hand over, and plays once the lock comes.
  function takeOver() {
    elsewhereText.textContent = 'Moving the game here…';
    tabs.channel.postMessage({ type: 'take-over' });
    navigator.locks.request(LOCK, holdLock);
  }

  function oneTabAtATime() {
    if (!navigator.locks || typeof BroadcastChannel !== 'function') {
      // An old browser, or a page not served securely: no way to know of other tabs.
      console.warn('WARNING: WEB: no Web Locks here; another tab of the game could overwrite this one\'s save');
      begin();
      return;
    }
    tabs.channel = new BroadcastChannel(LOCK);
    tabs.channel.onmessage = function (e) {
      if (e.data && e.data.type === 'take-over') handOver();
    };
    // Back from "the game moved": ask for it at once.
    if (sessionStorage.getItem(TAKE_OVER) === '1') {
      sessionStorage.removeItem(TAKE_OVER);
      takeOver();
      return;
    }
    // A reload's old page lets its lock go a moment after the new page starts, so a busy lock is
    // taken as another tab's only after a short wait.
    var giveUp = new AbortController();
    var timer = setTimeout(function () { giveUp.abort(); }, LOCK_WAIT_MS);
    navigator.locks.request(LOCK, { signal: giveUp.signal }, function () {
      clearTimeout(timer);
      return holdLock();
    }).catch(function (err) {
      if (err && err.name === 'AbortError') {
        showElsewhere('The game is open in another tab.', takeOver);
      } else {
        console.warn('WARNING: WEB: the tab lock failed (' + err + '); playing without it');
        begin();
      }
    });
  }

  // The tier and the launch frame are taken in landscape, the way the game is played.
  function begin() {
    if (!isPortrait()) {
      start();
      return;
    }
    var query = window.matchMedia('(orientation: portrait)');
    var onTurn = function () {
      if (isPortrait()) return;
      query.removeEventListener('change', onTurn);
      start();
    };
    query.addEventListener('change', onTurn);
  }
  oneTabAtATime();
})();
