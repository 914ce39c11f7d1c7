"""Names a laid-out browser site's build and writes its service worker: python3 make_worker.py SITE SW_TEMPLATE

Every file the page loads is listed with its SHA-256. The build's name is a hash over that list, so a
change in any file (code, page or asset) names a new build; the page carries the name in its
quillmoor-build meta tag and in the links to its own files (every __QM_BUILD__ mark), and the worker (from the template, its __QM_*__ marks filled in) caches the
build under that name and checks each file it fetches against its hash."""
import hashlib
import json
import os
import sys

CORE = ["index.html", "downloads.js", "boot.js", "style.css", "manifest.webmanifest", "quillmoor.js", "quillmoor.wasm",
        "common.js", "common.data"]
TIERS = {tier: [tier.lower() + ".js", tier.lower() + ".data"] for tier in ("SD", "HD", "HDR")}


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def main():
    site, template = sys.argv[1], sys.argv[2]
    names = CORE + [n for files in TIERS.values() for n in files]
    for n in names:
        if not os.path.isfile(os.path.join(site, n)):
            sys.exit("make_worker: %s is missing from %s" % (n, site))
    hashes = {n: sha256(os.path.join(site, n)) for n in names if n != "index.html"}
    build = hashlib.sha256("".join("%s %s\n" % kv for kv in sorted(hashes.items())).encode()).hexdigest()[:16]

    page = os.path.join(site, "index.html")
    text = open(page, encoding="utf-8").read()
    if "__QM_BUILD__" not in text:
        sys.exit("make_worker: index.html has no __QM_BUILD__ mark")
    if "__QM_SIZES__" not in text:
        sys.exit("make_worker: index.html has no __QM_SIZES__ mark")
    # The page counts its downloads' bytes against these (a compressed answer's length is not the file's).
    sizes = ",".join("%s:%d" % (n, os.path.getsize(os.path.join(site, n))) for n in names if n != "index.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write(text.replace("__QM_BUILD__", build).replace("__QM_SIZES__", sizes))
    hashes["index.html"] = sha256(page)

    worker = open(template, encoding="utf-8").read()
    for mark, value in (("__QM_BUILD__", json.dumps(build)), ("__QM_FILES__", json.dumps(hashes, sort_keys=True)),
                        ("__QM_CORE__", json.dumps(CORE)), ("__QM_TIERS__", json.dumps(TIERS, sort_keys=True))):
        if mark not in worker:
            sys.exit("make_worker: the worker template has no %s mark" % mark)
        worker = worker.replace(mark, value)
    with open(os.path.join(site, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)
    with open(os.path.join(site, "build.txt"), "w") as f:
        f.write(build + "\n")


if __name__ == "__main__":
    main()
