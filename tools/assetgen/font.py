"""The game font: a copy of the rounded Comfortaa Bold (SIL Open Font License) under its fixed name."""
import gzip
import os
import shutil

import manifest

SOURCE = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"
LICENSE = "/usr/share/doc/fonts-comfortaa/OFL.txt.gz"


def build(res_dir, log):
    shutil.copyfile(SOURCE, os.path.join(res_dir, manifest.FONT))
    with gzip.open(LICENSE, "rt", encoding="utf-8") as f:
        ofl = f.read()
    head = ("HEADTH__.TTF is a byte-for-byte copy of Comfortaa Bold (Debian package fonts-comfortaa,\n"
            "file Comfortaa-Bold.ttf), distributed under the SIL Open Font License 1.1, whose text\n"
            "follows. The file name is the one the game asks for; the font itself is unchanged.\n\n")
    with open(os.path.join(res_dir, "HEADTH__.LICENSE.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write(head + ofl)
    log("font %s (%d bytes)" % (manifest.FONT, os.path.getsize(SOURCE)))
