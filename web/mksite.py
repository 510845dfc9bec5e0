#!/usr/bin/env python3
"""Puts the page's files, the module and a gallery into a site folder.

Usage: mksite.py SITE [--module DIR] [--gallery SOURCE] PAGE_FILE...

The gallery goes into SITE/gallery/ by tools/gallery.py's recipe: the bundled art, or the art
of SOURCE (a folder or a ZIP pack); the page reads gallery/index.json to know which files to
put in the folder the viewer lists. --module DIR copies the built module (zulk.js, zulk.wasm)
from DIR. The page names every file by a relative address, so SITE works from any static file
server under any path. SITE must be new, empty, or a site made before (it holds zulk.js).
"""
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tools"))
import gallery  # noqa: E402

MODULE_FILES = ("zulk.js", "zulk.wasm")


def main(argv):
    args = list(argv[1:])
    options = {}
    for flag in ("--module", "--gallery"):
        if flag in args:
            i = args.index(flag)
            if i + 1 >= len(args):
                sys.exit(__doc__)
            options[flag] = Path(args[i + 1])
            del args[i : i + 2]
    if len(args) < 1:
        sys.exit(__doc__)
    site, page_files = Path(args[0]), [Path(a) for a in args[1:]]
    if site.exists() and not site.is_dir():
        sys.exit(f"mksite: {site} is not a folder")
    if site.exists() and any(site.iterdir()) and not (site / "zulk.js").exists():
        sys.exit(f"mksite: {site} holds files of its own; give an empty or new folder, "
                 "or one a site was written to before")
    site.mkdir(parents=True, exist_ok=True)
    if "--module" in options:
        for name in MODULE_FILES:
            source = options["--module"] / name
            if not (site / name).exists() or not (site / name).samefile(source):
                shutil.copy(source, site / name)
    for page_file in page_files:
        if not (site / page_file.name).exists() or not (site / page_file.name).samefile(page_file):
            shutil.copy(page_file, site / page_file.name)
    target = site / "gallery"
    if target.exists() and not (target / gallery.MARKER).exists():
        shutil.rmtree(target)  # a gallery of a site made before the recipe marked its own
    gallery.make(target, options.get("--gallery"), index=True)


if __name__ == "__main__":
    main(sys.argv)
