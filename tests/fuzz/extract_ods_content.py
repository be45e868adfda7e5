#!/usr/bin/python3
"""Writes seeds for fuzz_ods_content from OpenDocument files: the content.xml
of each .ods package, and each flat .fods document as it is.

    extract_ods_content.py OUT_DIR FILE.ods|FILE.fods...

Files that are no readable zip are skipped quietly; this only makes seeds.
"""
import os
import shutil
import sys
import zipfile


def main():
    out = sys.argv[1]
    for path in sys.argv[2:]:
        seed = os.path.join(out, os.path.basename(path) + '-content.xml')
        if path.endswith('.fods'):
            shutil.copy(path, seed)
            continue
        try:
            with zipfile.ZipFile(path) as z:
                info = z.getinfo('content.xml')
                if info.file_size <= 200000:
                    with open(seed, 'wb') as f:
                        f.write(z.read(info))
        except (KeyError, zipfile.BadZipFile, OSError, RuntimeError, NotImplementedError, EOFError):
            continue


if __name__ == '__main__':
    main()
