"""XML property-list writer (dictionaries, arrays, strings, integers, reals)."""
from xml.sax.saxutils import escape


def _fmt_real(v):
    s = "%.6f" % v
    s = s.rstrip("0").rstrip(".") if "." in s else s
    return s if s not in ("-0", "") else "0"


def _value(v, ind, out):
    pad = "\t" * ind
    if isinstance(v, dict):
        out.append(pad + "<dict>")
        for k in sorted(v.keys()):
            out.append(pad + "\t<key>%s</key>" % escape(k))
            _value(v[k], ind + 1, out)
        out.append(pad + "</dict>")
    elif isinstance(v, (list, tuple)):
        out.append(pad + "<array>")
        for x in v:
            _value(x, ind + 1, out)
        out.append(pad + "</array>")
    elif isinstance(v, bool):
        out.append(pad + ("<true/>" if v else "<false/>"))
    elif isinstance(v, int):
        out.append(pad + "<integer>%d</integer>" % v)
    elif isinstance(v, float):
        out.append(pad + "<real>%s</real>" % _fmt_real(v))
    else:
        out.append(pad + "<string>%s</string>" % escape(str(v)))


def dumps(root):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
           '<plist version="1.0">']
    _value(root, 0, out)
    out.append("</plist>")
    return "\n".join(out) + "\n"


def write(path, root):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(dumps(root))


def real(v):
    """Format helper for point strings."""
    return _fmt_real(float(v))
