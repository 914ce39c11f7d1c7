"""Serves the browser site on this machine: python3 web/serve.py SITE [--port N] [--bind ADDR]

What a real host should do for the game (docs/hosting.md), in a small server of our own:
- a file that has a precompressed copy beside it (NAME.br, NAME.gz) is answered with the copy the
  browser accepts (brotli first), with its Content-Encoding and Vary: Accept-Encoding;
- a range request is answered from the file itself (identity), so a broken download resumes at the
  byte of the file it reached;
- files asked for with a build (?b=...) never change under that name: cached for a year, immutable;
  the page and the service worker are never cached, so a new build is found at the next start.
Prints "web_serve: http://ADDR:PORT/" once it listens (port 0 picks a free one)."""
import argparse
import email.utils
import http.server
import mimetypes
import os
import re
import sys
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".txt": "text/plain; charset=utf-8",
}
NEVER_CACHED = {"index.html", "sw.js"}
CHUNK = 1 << 16


def accepted_encodings(header):
    """The codings the client takes (q > 0), from an Accept-Encoding header."""
    taken = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = re.search(r"q=([0-9.]+)", params)
        if name and (not q or float(q.group(1)) > 0):
            taken.add(name.strip().lower())
    return taken


def parse_range(header, size):
    """(start, end) inclusive for "bytes=N-" or "bytes=N-M"; None when there is no usable range;
    (size, size - 1) when it starts past the end."""
    m = re.fullmatch(r"bytes=(\d+)-(\d*)", (header or "").strip())
    if not m:
        return None
    start = int(m.group(1))
    end = size - 1 if m.group(2) == "" else min(int(m.group(2)), size - 1)
    if start > end:
        return (size, size - 1)
    return (start, end)


class SiteHandler(http.server.BaseHTTPRequestHandler):
    server_version = "quillmoor-web"
    sys_version = ""
    root = "."

    def log_message(self, fmt, *args):
        sys.stderr.write("web_serve: %s %s\n" % (self.address_string(), fmt % args))

    def resolve(self):
        url = urllib.parse.urlsplit(self.path)
        rel = urllib.parse.unquote(url.path)
        if rel.endswith("/"):
            rel += "index.html"
        full = os.path.realpath(os.path.join(self.root, rel.lstrip("/")))
        # Nothing outside the site, whatever the path says (.., symlinks out of it).
        if not full.startswith(self.root + os.sep) or not os.path.isfile(full):
            return None, None
        return full, urllib.parse.parse_qs(url.query)

    def do_HEAD(self):
        self.answer(send_body=False)

    def do_GET(self):
        self.answer(send_body=True)

    def answer(self, send_body):
        full, query = self.resolve()
        if not full:
            self.send_error(404)
            return
        name = os.path.basename(full)
        headers = {"Content-Type": TYPES.get(os.path.splitext(name)[1]) or mimetypes.guess_type(name)[0]
                   or "application/octet-stream",
                   "Accept-Ranges": "bytes", "Vary": "Accept-Encoding",
                   "Last-Modified": email.utils.formatdate(os.path.getmtime(full), usegmt=True)}
        if name in NEVER_CACHED:
            headers["Cache-Control"] = "no-cache"
        elif "b" in query:
            headers["Cache-Control"] = "public, max-age=31536000, immutable"
        else:
            headers["Cache-Control"] = "no-cache"
        size = os.path.getsize(full)
        wanted = parse_range(self.headers.get("Range"), size)
        if wanted is not None:
            start, end = wanted
            if start >= size:
                self.send_response(416)
                self.send_header("Content-Range", "bytes */%d" % size)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(206)
            headers["Content-Range"] = "bytes %d-%d/%d" % (start, end, size)
            self.send_file(full, start, end - start + 1, headers, send_body)
            return
        path, coding = full, None
        taken = accepted_encodings(self.headers.get("Accept-Encoding"))
        for suffix, name_of_coding in ((".br", "br"), (".gz", "gzip")):
            if name_of_coding in taken and os.path.isfile(full + suffix):
                path, coding = full + suffix, name_of_coding
                break
        if coding:
            headers["Content-Encoding"] = coding
        self.send_response(200)
        self.send_file(path, 0, os.path.getsize(path), headers, send_body)

    def send_file(self, path, start, length, headers, send_body):
        headers["Content-Length"] = str(length)
        for key, value in headers.items():
            self.send_header(key, value)
        self.end_headers()
        if not send_body:
            return
        with open(path, "rb") as f:
            f.seek(start)
            left = length
            while left > 0:
                block = f.read(min(CHUNK, left))
                if not block:
                    break
                try:
                    self.wfile.write(block)
                except (BrokenPipeError, ConnectionResetError):
                    return
                left -= len(block)


def main():
    parser = argparse.ArgumentParser(description="Serves the browser site.")
    parser.add_argument("site")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--bind", default="127.0.0.1")
    args = parser.parse_args()
    root = os.path.realpath(args.site)
    if not os.path.isfile(os.path.join(root, "index.html")):
        sys.exit("web_serve: nothing built in %s" % root)
    handler = type("Handler", (SiteHandler,), {"root": root})
    httpd = http.server.ThreadingHTTPServer((args.bind, args.port), handler)
    # A slow or silent client holds one thread, never the server.
    handler.timeout = 30
    print("web_serve: http://%s:%d/ (Ctrl-C stops it)" % (args.bind, httpd.server_address[1]),
          file=sys.stderr, flush=True)
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
