#!/usr/bin/env python3
"""Installs the build into a temporary root (DESTDIR) and checks what a user
gets: the files in their places, the desktop entry's working folder holding
the icon, the start-up diagnostic naming that same folder, the installed
velorin-plot drawing an installed example, the installed velorin starting in
the desktop entry's folder, and manual pages that groff sets without a
warning.

    install_test.py CMAKE BUILD_DIR PREFIX APP_ID
"""
import configparser
import gzip
import os
import re
import subprocess
import sys
import tempfile
import time

cmake, build_dir, prefix, app_id = sys.argv[1:5]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


with tempfile.TemporaryDirectory() as tmp:
    root = os.path.join(tmp, "root")
    env = dict(os.environ, DESTDIR=root)
    subprocess.run([cmake, "--install", build_dir], env=env, check=True, stdout=subprocess.DEVNULL)
    usr = root + prefix

    def there(rel):
        return os.path.join(usr, rel)

    data = "share/velorin"
    expected = [
        "bin/velorin", "bin/velorin-plot",
        f"share/applications/{app_id}.desktop", f"share/metainfo/{app_id}.metainfo.xml",
        "share/man/man1/velorin.1.gz", "share/man/man1/velorin-plot.1.gz",
        "share/doc/velorin/copyright", "share/doc/velorin/changelog.gz",
        f"{data}/Velorin.ico", f"{data}/examples/README.md",
        f"{data}/examples/sandstone_provenance.xlsx", f"{data}/examples/sandstone_composition.xlsx",
        f"{data}/examples/plutonic_qap.xlsx",
        f"share/icons/hicolor/scalable/apps/{app_id}.svg",
    ] + [f"share/icons/hicolor/{n}x{n}/apps/{app_id}.png" for n in (16, 32, 48, 64, 128, 256)]
    for rel in expected:
        check(os.path.isfile(there(rel)), f"{rel} is installed")
    for rel in ("bin/velorin", "bin/velorin-plot"):
        check(os.access(there(rel), os.X_OK), f"{rel} is executable")
    # Only what a user needs: no developer tools, scripts or the README's pictures.
    installed = sorted(os.path.relpath(os.path.join(d, f), usr) for d, _, fs in os.walk(usr) for f in fs)
    for rel in installed:
        check(not re.search(r"workbook-dump|plot-render|_bench|_test|\.py$|screenshots/", rel),
              f"{rel} is not installed")

    # The desktop entry starts the installed program in the folder that holds its icon.
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(there(f"share/applications/{app_id}.desktop"), encoding="utf-8")
    desktop = entry["Desktop Entry"]
    path = desktop.get("Path", "")
    check(path == os.path.join(prefix, data), f"the entry's Path {path!r} is the data folder")
    check(os.path.isfile(root + path + "/Velorin.ico"), "the entry's Path holds Velorin.ico")
    check(desktop.get("Exec", "").split()[0] == "velorin", "the entry runs velorin")
    check(desktop.get("Icon") == app_id, "the entry's icon is the theme icon")

    run_env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    # Started elsewhere, velorin names the installed icon, and it is there.
    empty = os.path.join(tmp, "elsewhere")
    os.mkdir(empty)
    p = subprocess.run([there("bin/velorin")], cwd=empty, env=run_env, capture_output=True, text=True, timeout=120)
    check(p.returncode == 1, f"velorin without its icon ends with 1, not {p.returncode}")
    named = re.search(r"the installed icon is (\S+/Velorin\.ico)", p.stderr)
    check(named is not None, f"the diagnostic names the installed icon: {p.stderr!r}")
    if named:
        check(os.path.isfile(root + named.group(1)), f"{named.group(1)} is where the package puts the icon")

    # velorin-plot, from any folder, draws an installed example.
    out = os.path.join(tmp, "qfl.png")
    p = subprocess.run([there("bin/velorin-plot"), "--workbook", there(f"{data}/examples/sandstone_provenance.xlsx"),
                        "--sheet", "QFL", "--apex", "Q", "--left", "F", "--right", "L", "--series", "Basin",
                        "--type", "Sandstone Provenance (QFL)", "--out", out],
                       cwd=empty, capture_output=True, text=True, timeout=300)
    check(p.returncode == 0 and p.stdout == "", f"velorin-plot drew the example quietly: {p.returncode} {p.stderr!r}")
    check(os.path.isfile(out) and open(out, "rb").read(8) == b"\x89PNG\r\n\x1a\n", "velorin-plot wrote a PNG")

    # velorin, started as the launcher starts it, runs (it only ever ends
    # by itself when it cannot start).
    app = subprocess.Popen([there("bin/velorin")], cwd=root + path, env=run_env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        status = app.wait(timeout=5)
        check(False, f"velorin started in the entry's Path ended with {status}: {app.stderr.read()!r}")
    except subprocess.TimeoutExpired:
        app.terminate()
        app.communicate(timeout=60)

    # The manual pages set without a warning.
    for page in ("velorin.1.gz", "velorin-plot.1.gz"):
        with gzip.open(there(f"share/man/man1/{page}"), "rb") as f:
            source = f.read()
        p = subprocess.run(["groff", "-man", "-ww", "-z"], input=source, capture_output=True)
        check(p.returncode == 0 and not p.stderr, f"groff sets {page} quietly: {p.stderr.decode()!r}")

print(f"{len(failures)} failed" if failures else "the installed tree is complete")
sys.exit(1 if failures else 0)
