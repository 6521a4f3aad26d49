#!/usr/bin/env python3
"""Writes the binary fixtures (binary property lists, zip archives) from
scratch. Run from this folder; the outputs are committed, so this only needs
running again when a fixture changes."""

import json
import os
import plistlib
import struct
import zipfile


def raw_bplist(objects, root=0):
    """A binary property list from pre-encoded objects (1-byte references)."""
    body = b"bplist00"
    offsets = []
    for encoded in objects:
        offsets.append(len(body))
        body += encoded
    table_start = len(body)
    body += bytes(offsets) if max(offsets) < 256 else b"".join(struct.pack(">H", o) for o in offsets)
    width = 1 if max(offsets) < 256 else 2
    body += bytes(6) + bytes([width, 1]) + struct.pack(">QQQ", len(objects), root, table_start)
    return body


def write(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# --- property lists -------------------------------------------------------
sample = {
    "name": "Sample",
    "flag": True,
    "count": 1,
    "ratio": 0.5,
    "when": __import__("datetime").datetime(2024, 5, 1, 12, 30, 0),
    "blob": b"\x00\x01\xff",
    "list": ["caf\u00e9", "\U0001F600 smile", ""],
}
write("plist/sample.bplist", plistlib.dumps(sample, fmt=plistlib.FMT_BINARY, sort_keys=False))

# An array that holds itself.
write("plist/cycle.bplist", raw_bplist([bytes([0xA1, 0x00])]))

# Ten arrays, each holding the next one ten times: 10^10 values once expanded.
laughs = [bytes([0xAA]) + bytes([i + 1] * 10) for i in range(10)] + [bytes([0x51, ord("x")])]
write("plist/laughs.bplist", raw_bplist(laughs))

# 70 arrays, each holding the next.
deep = [bytes([0xA1, i + 1]) for i in range(69)] + [bytes([0xA0])]
write("plist/deep.bplist", raw_bplist(deep))

# --- zip archives -----------------------------------------------------------
def add(z, name, data, method):
    """An entry with a fixed time stamp, so that runs give the same bytes."""
    info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
    info.compress_type = method
    z.writestr(info, data)


def zip_with(path, entries, method=zipfile.ZIP_DEFLATED, comment=b""):
    with zipfile.ZipFile(path, "w") as z:
        for name, data in entries:
            add(z, name, data, method)
        z.comment = comment


os.makedirs("zip", exist_ok=True)
zip_with("zip/deflated.zip", [("a.json", b'{"a": 1}'), ("folder/", b""), ("folder/b.txt", b"hello " * 50),
                              ("__MACOSX/._a.json", b"junk")])
zip_with("zip/stored.zip", [("one.txt", b"first"), ("two.txt", b"")], method=zipfile.ZIP_STORED)
zip_with("zip/long-comment.zip", [("c.txt", b"comment follows")], comment=b"#" * 65535)
zip_with("zip/traversal.zip", [("../escape.json", b"{}")])
zip_with("zip/absolute.zip", [("/etc/escape.json", b"{}")])
zip_with("zip/bomb.zip", [("zeros.bin", bytes(4 * 1024 * 1024))])
zip_with("zip/bzip2-only.zip", [("b.txt", b"bzip2 " * 20)], method=zipfile.ZIP_BZIP2)

# A stored entry whose data is longer than its declared size.
with open("zip/stored.zip", "rb") as f:
    stored = bytearray(f.read())
header = stored.index(b"PK\x03\x04")
struct.pack_into("<I", stored, header + 22, 3)
central = stored.index(b"PK\x01\x02")
struct.pack_into("<I", stored, central + 24, 3)
write("zip/size-mismatch.zip", bytes(stored))

# An end record whose comment length does not reach the end of the file: the
# archive is read by its local headers instead.
with open("zip/deflated.zip", "rb") as f:
    good = bytearray(f.read())
write("zip/trailing-garbage.zip", bytes(good) + b"trailing bytes")

# --- peers' binary forms ------------------------------------------------------
# The TextExpander library again, as a binary property list.
with open("textexpander/library.xml", "rb") as f:
    write("textexpander/library.textexpander", plistlib.dumps(plistlib.load(f), fmt=plistlib.FMT_BINARY))

# The Alfred collection folder as an exported archive, snippets in a sub-folder.
folder = "alfred/Work Snippets"
with zipfile.ZipFile("alfred/Work Snippets.alfredsnippets", "w", compression=zipfile.ZIP_DEFLATED) as z:
    add(z, "snippets/", b"", zipfile.ZIP_STORED)
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            add(z, "snippets/" + name, f.read(), zipfile.ZIP_DEFLATED)
    add(z, "__MACOSX/snippets/._info.plist", b"resource fork", zipfile.ZIP_DEFLATED)

# An Alfred collection whose entries are named after their snippets, as Alfred
# names them: a leading backslash or slash, a drive-like colon and a ".." part
# are only labels, since nothing is unpacked. The last entry declares a size
# its data does not have, so it alone is skipped.
def alfred_snippet(uid, keyword, text):
    return json.dumps({"alfredsnippet": {"snippet": text, "uid": uid, "name": keyword, "keyword": keyword}},
                      ensure_ascii=False).encode()


with zipfile.ZipFile("alfred/Symbols.alfredsnippets", "w") as z:
    add(z, "\\alpha [S1].json", alfred_snippet("S1", "\\alpha", "\u03b1"), zipfile.ZIP_DEFLATED)
    add(z, "/slash [S2].json", alfred_snippet("S2", "/slash", "/"), zipfile.ZIP_DEFLATED)
    add(z, "C:drive [S3].json", alfred_snippet("S3", "C:drive", "C:"), zipfile.ZIP_DEFLATED)
    add(z, "../up [S4].json", alfred_snippet("S4", "..up", "\u2191"), zipfile.ZIP_DEFLATED)
    add(z, "broken [S5].json", alfred_snippet("S5", "broken", "never read"), zipfile.ZIP_STORED)
with open("alfred/Symbols.alfredsnippets", "rb") as f:
    symbols = bytearray(f.read())
broken_name = b"broken [S5].json"
local = symbols.index(broken_name) - 30
central = symbols.index(broken_name, local + 31) - 46
struct.pack_into("<I", symbols, local + 22, 3)
struct.pack_into("<I", symbols, central + 24, 3)
write("alfred/Symbols.alfredsnippets", bytes(symbols))
