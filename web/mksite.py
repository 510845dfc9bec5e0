#!/usr/bin/env python3
"""Puts the page's files and the gallery into the site folder.

Usage: mksite.py SITE SAMPLES ANSILOVE_DOC PAGE_FILE...

The gallery is the bundled samples and, where Debian's ansilove package is installed, its
example art, each artist's licence kept beside the art in gallery/ansilove-examples/. The page
reads gallery/index.json to know which files to put in the folder the viewer lists.
"""
import json
import shutil
import sys
from pathlib import Path


def main():
    site, samples, ansilove = (Path(a) for a in sys.argv[1:4])
    site.mkdir(parents=True, exist_ok=True)
    for page_file in sys.argv[4:]:
        shutil.copy(page_file, site / Path(page_file).name)
    gallery = site / "gallery"
    if gallery.exists():
        shutil.rmtree(gallery)
    gallery.mkdir()
    names = []
    for art in sorted(samples.glob("*.ANS")):
        shutil.copy(art, gallery / art.name)
        names.append(art.name)
    examples = ansilove / "examples"
    if examples.is_dir():
        licences = gallery / "ansilove-examples"
        licences.mkdir()
        if (ansilove / "copyright").exists():
            shutil.copy(ansilove / "copyright", licences / "copyright")
        for artist in sorted(p for p in examples.iterdir() if p.is_dir()):
            for f in sorted(artist.iterdir()):
                if f.suffix.lower() == ".ans":
                    shutil.copy(f, gallery / f.name)
                    names.append(f.name)
                else:
                    (licences / artist.name).mkdir(exist_ok=True)
                    shutil.copy(f, licences / artist.name / f.name)
    (gallery / "index.json").write_text(json.dumps({"files": names}, indent=1) + "\n")


if __name__ == "__main__":
    main()
