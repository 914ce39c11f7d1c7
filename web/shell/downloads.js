// The page's own downloads: every file the game needs before it starts (its scripts, its code and its
// packages) is fetched here, in full, before any of it runs. A phone's connection drops the large
// files most often, so a broken download is tried again after a growing pause, resumed from the byte
// it reached where the host answers ranges, and only after its last try reported as failed, with a
// way to try again. The bar counts the bytes of the whole list, so a slow load shows how much is left.
(function () {
  'use strict';

  // Pauses before each new try of one file: about half a minute of trying in all.
  var RETRY_PAUSES_MS = [500, 1000, 2000, 4000, 8000, 15000];
  // A download that brings no byte for this long is dropped and tried again: a stalled connection
  // never ends on its own.
  var STALL_MS = 20000;

  function sleep(ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
  }

  // One file: resolves with its bytes (an ArrayBuffer) or rejects after the last try. `got(n)` is
  // told every time more bytes arrived in all.
  function fetchOne(url, size, got) {
    var parts = [];
    var have = 0;

    function keep(chunk) {
      parts.push(chunk);
      have += chunk.byteLength;
      got(chunk.byteLength);
    }

    function drop() {
      got(-have);
      parts = [];
      have = 0;
    }

    function attempt() {
      var headers = have > 0 ? { Range: 'bytes=' + have + '-' } : {};
      var abort = new AbortController();
      var stall = null;
      var watch = function () {
        clearTimeout(stall);
        stall = setTimeout(function () { abort.abort(); }, STALL_MS);
      };
      watch();
      return fetch(url, { headers: headers, signal: abort.signal }).then(function (res) {
        if (res.status === 206 && have > 0) {
          var range = /^bytes (\d+)-/.exec(res.headers.get('Content-Range') || '');
          if (!range || Number(range[1]) !== have) drop();
        } else if (res.ok) {
          // The host sent the whole file again (no ranges, or a cache in the way).
          if (have > 0) drop();
        } else {
          throw new Error('HTTP ' + res.status);
        }
        if (!res.body || !res.body.getReader) {
          return res.arrayBuffer().then(function (all) { keep(new Uint8Array(all)); });
        }
        var reader = res.body.getReader();
        var pump = function () {
          return reader.read().then(function (step) {
            if (step.done) return;
            watch();
            keep(step.value);
            return pump();
          });
        };
        return pump();
      }).then(function () {
        clearTimeout(stall);
        if (size > 0 && have !== size) throw new Error('got ' + have + ' of ' + size + ' bytes');
      }, function (err) {
        clearTimeout(stall);
        throw err;
      });
    }

    function tryFrom(index) {
      return attempt().catch(function (err) {
        // A file that came whole but wrong is fetched again from its start.
        if (size > 0 && have >= size) drop();
        if (index >= RETRY_PAUSES_MS.length) throw err;
        console.warn('WARNING: WEB: the download of ' + url + ' broke (' + err.message + '); trying again');
        return sleep(RETRY_PAUSES_MS[index]).then(function () { return tryFrom(index + 1); });
      });
    }

    return tryFrom(0).then(function () {
      var all = new Uint8Array(have);
      var at = 0;
      parts.forEach(function (p) { all.set(p, at); at += p.byteLength; });
      return all.buffer;
    });
  }

  // Fetches every { name, url, size } of the list at once. onProgress(received, total) follows the
  // bytes; resolves with { name: ArrayBuffer }; rejects with { failed: [names], done: {name: bytes} }
  // once every file has either arrived or run out of tries. `done` from an earlier call is kept, so a
  // second call fetches only what is missing.
  function fetchAll(list, onProgress, done) {
    done = done || {};
    var total = 0;
    var received = 0;
    list.forEach(function (f) {
      total += f.size;
      if (done[f.name]) received += f.size;
    });
    var report = function (n) {
      received += n;
      onProgress(received, total);
    };
    report(0);
    var failed = [];
    var waits = list.filter(function (f) { return !done[f.name]; }).map(function (f) {
      return fetchOne(f.url, f.size, report).then(function (bytes) {
        done[f.name] = bytes;
      }, function (err) {
        console.warn('WARNING: WEB: the download of ' + f.name + ' failed: ' + err.message);
        failed.push(f.name);
      });
    });
    return Promise.all(waits).then(function () {
      if (failed.length) throw { failed: failed, done: done };
      return done;
    });
  }

  window.QuillmoorDownloads = { fetchAll: fetchAll, retryPausesMs: RETRY_PAUSES_MS };
})();
