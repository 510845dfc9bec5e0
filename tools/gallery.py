#!/usr/bin/env python3
"""Puts a gallery of ANSI art into a folder, the one recipe of scripts/gallery and the page.

    tools/gallery.py DEST [SOURCE] [--index]

Without SOURCE the gallery is the bundled samples/*.ANS and, where Debian's ansilove package
is installed, its example art, each artist's licence kept beside the art in
ansilove-examples/. SOURCE is a folder or a ZIP pack of art: its .ANS files (in any subfolder)
go flat into DEST, for the viewer lists one folder; its other files (licences, FILE_ID.DIZ)
are kept under notes/ with their paths. Names are made safe as the page makes them (no path,
no control or reserved characters, no leading dot). A damaged entry of a pack is named and
skipped. --index writes DEST/index.json, the list of the art that the page reads.

DEST is emptied first when it is a gallery this recipe made (it holds the marker file
.zulk-gallery) or empty; any other folder is refused.
"""

import json
import re
import shutil
import sys
import zipfile
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
ANSILOVE_DOC = Path("/usr/share/doc/ansilove")
MARKER = ".zulk-gallery"


def safe_name(name):
    """The file name part of `name` with nothing in it that could leave the folder, hide the
    file or trouble a file system; '' when nothing is left."""
    base = re.split(r"[/\\]", name)[-1]
    base = re.sub(r'[\x00-\x1f\x7f<>:"|?*]', "_", base).strip()
    base = base.lstrip(". ")
    return base[:100]


def safe_path(name):
    """A relative path made of safe names, for the notes kept beside the art."""
    parts = [safe_name(p) for p in re.split(r"[/\\]", name)]
    parts = [p for p in parts if p]
    return Path(*parts) if parts else None


def is_art(name):
    return name.lower().endswith(".ans")


class Gallery:
    def __init__(self, dest):
        self.dest = dest
        self.names = []

    def add_art(self, name, data):
        safe = safe_name(name)
        if not safe or not is_art(safe):
            print(f"gallery: {name!r} skipped: no usable name", file=sys.stderr)
            return
        if safe in self.names:
            print(f"gallery: {name!r} skipped: {safe} is already in the gallery", file=sys.stderr)
            return
        (self.dest / safe).write_bytes(data)
        self.names.append(safe)

    def add_note(self, folder, name, data):
        rel = safe_path(name)
        if rel is None:
            return
        target = self.dest / folder / rel
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)

    def from_folder(self, source, notes="notes"):
        for f in sorted(p for p in source.rglob("*") if p.is_file()):
            rel = f.relative_to(source).as_posix()
            if is_art(f.name):
                self.add_art(f.name, f.read_bytes())
            else:
                self.add_note(notes, rel, f.read_bytes())

    def from_pack(self, source):
        try:
            pack = zipfile.ZipFile(source)
        except (zipfile.BadZipFile, OSError) as e:
            sys.exit(f"gallery: {source} is not a ZIP pack that can be read: {e}")
        with pack:
            for entry in pack.infolist():
                if entry.is_dir():
                    continue
                try:
                    data = pack.read(entry)
                except (zipfile.BadZipFile, zlib.error, NotImplementedError, RuntimeError,
                        OSError, EOFError, ValueError) as e:
                    print(f"gallery: {entry.filename!r} in {source.name} skipped: damaged ({e})",
                          file=sys.stderr)
                    continue
                if is_art(entry.filename):
                    self.add_art(entry.filename, data)
                else:
                    self.add_note("notes", entry.filename, data)

    def bundled(self):
        for art in sorted((ROOT / "samples").glob("*.ANS")):
            self.add_art(art.name, art.read_bytes())
        examples = ANSILOVE_DOC / "examples"
        if not examples.is_dir():
            print(f"gallery: {examples} not found (apt-get install ansilove); the samples only",
                  file=sys.stderr)
            return
        licences = self.dest / "ansilove-examples"
        licences.mkdir()
        if (ANSILOVE_DOC / "copyright").exists():
            shutil.copy(ANSILOVE_DOC / "copyright", licences / "copyright")
        for artist in sorted(p for p in examples.iterdir() if p.is_dir()):
            self.from_folder(artist, notes=Path("ansilove-examples") / artist.name)


def prepare(dest):
    if dest.exists():
        if not dest.is_dir():
            sys.exit(f"gallery: {dest} is not a folder")
        if any(dest.iterdir()) and not (dest / MARKER).exists():
            sys.exit(f"gallery: {dest} holds files of its own; give an empty or new folder")
        shutil.rmtree(dest)
    dest.mkdir(parents=True)
    (dest / MARKER).write_text("made by tools/gallery.py; emptied when it is made again\n")


def make(dest, source=None, index=False):
    """Makes the gallery in `dest` from `source` (a folder, a ZIP pack, or None for the bundled
    art); returns the names of the art."""
    dest = Path(dest)
    if source is not None:
        source = Path(source)
        if not source.exists():
            sys.exit(f"gallery: {source} does not exist")
    prepare(dest)
    gallery = Gallery(dest)
    if source is None:
        gallery.bundled()
    elif source.is_dir():
        gallery.from_folder(source)
    else:
        gallery.from_pack(source)
    if not gallery.names:
        print(f"gallery: no .ANS file in {source}", file=sys.stderr)
    if index:
        (dest / "index.json").write_text(json.dumps({"files": gallery.names}, indent=1) + "\n")
    return gallery.names


def main(argv):
    args = [a for a in argv[1:] if a != "--index"]
    if len(args) not in (1, 2) or any(a.startswith("-") for a in args):
        sys.exit(__doc__)
    make(args[0], args[1] if len(args) > 1 else None, index="--index" in argv)


if __name__ == "__main__":
    main(sys.argv)
