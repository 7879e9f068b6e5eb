#!/usr/bin/env python3
"""Writes the DOS package: a zip of the given files under 8.3 names.

    make_zip.py OUTPUT NAME=PATH...

Each NAME is checked to be 8.3 in capitals in every part. A file whose NAME ends in .TXT,
.DAT or .BBS is text: its line ends become CR LF and it must be plain CP437 (bytes of 0x80
and up pass as they are; a UTF-8 multi-byte character is refused, as DOS would show it as
two characters). Every entry has the same fixed time, so one source gives one zip.
"""

import re
import sys
import zipfile

EIGHT_THREE = re.compile(r"^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$")
TEXT_ENDINGS = (".TXT", ".DAT", ".BBS")
FIXED_TIME = (2027, 1, 1, 0, 0, 0)


def dos_text(data, name):
    try:
        data.decode("ascii")
    except UnicodeDecodeError:
        try:
            data.decode("utf-8")
            raise SystemExit("%s holds UTF-8, which DOS does not read" % name)
        except UnicodeDecodeError:
            pass  # single bytes of CP437
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def main():
    output = sys.argv[1]
    with zipfile.ZipFile(output, "w", zipfile.ZIP_DEFLATED) as package:
        for entry in sys.argv[2:]:
            name, path = entry.split("=", 1)
            for part in name.split("/"):
                if not EIGHT_THREE.match(part):
                    raise SystemExit("%s is no 8.3 name" % name)
            with open(path, "rb") as f:
                data = f.read()
            if name.endswith(TEXT_ENDINGS):
                data = dos_text(data, name)
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            package.writestr(info, data)


if __name__ == "__main__":
    main()
