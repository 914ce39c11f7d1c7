// A tiny static file server for the built site, on 127.0.0.1 and a free port (QM_WEB_PORT picks
// one). setRoot switches the folder it serves, as a deployment of a new build would. It answers
// ranges ("bytes=N-" and "bytes=N-M"), keeps a list of what was asked (path and range), and can break
// the next answers for a file half-way, as a phone's connection drops a download.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

function rangeOf(header, size) {
  const m = /^bytes=(\d+)-(\d*)$/.exec(header || '');
  if (!m) return null;
  const start = Number(m[1]);
  const end = m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1);
  return start <= end ? { start, end } : { start: size, end: size - 1 };
}

export function serveSite(root, port = Number(process.env.QM_WEB_PORT || 0)) {
  let base = path.resolve(root);
  const asked = [];
  const breaks = new Map(); // path -> answers still to break
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const rel = decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname);
    const file = path.resolve(base, '.' + rel);
    asked.push({ path: url.pathname, range: req.headers.range || null });
    // Nothing outside the site is served, whatever the path says.
    if (!file.startsWith(base + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    const size = fs.statSync(file).size;
    const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store', 'Accept-Ranges': 'bytes' };
    const range = rangeOf(req.headers.range, size);
    let start = 0, end = size - 1;
    if (range) {
      if (range.start >= size) {
        res.writeHead(416, { 'Content-Range': `bytes */${size}` }).end();
        return;
      }
      ({ start, end } = range);
      res.writeHead(206, { ...headers, 'Content-Range': `bytes ${start}-${end}/${size}`, 'Content-Length': end - start + 1 });
    } else {
      res.writeHead(200, { ...headers, 'Content-Length': size });
    }
    const toBreak = breaks.get(url.pathname) || 0;
    if (toBreak > 0 && end - start > 1) {
      // Half the answer, then the connection goes.
      breaks.set(url.pathname, toBreak - 1);
      const stream = fs.createReadStream(file, { start, end: start + Math.floor((end - start) / 2) });
      stream.on('data', (chunk) => res.write(chunk));
      stream.on('end', () => setTimeout(() => res.socket.destroy(), 50));
      return;
    }
    fs.createReadStream(file, { start, end }).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({
        port: server.address().port,
        asked,
        breakNext: (pathname, times = 1) => { breaks.set(pathname, times); },
        setRoot: (dir) => { base = path.resolve(dir); },
        close: () => new Promise((done) => { server.closeAllConnections?.(); server.close(done); }),
      });
    });
  });
}
