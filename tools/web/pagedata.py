#!/usr/bin/env python3
"""The data folder the page packs: the host build's, less what only tests use, its JSON without
the layout's spaces and its fonts cut down to the characters the game can show.

    tools/web/pagedata.py HOST_DATA OUT_FOLDER TEXTS_TSV

The page downloads every byte of its data on the first visit, and the fonts cover scripts no text
of the game uses. Each Latin face keeps the characters of the text table (every language), of
the labels the templates set, and the whole of Latin-1 and the common punctuation (numbers and
names stay readable); each Devanagari face keeps the Devanagari blocks. Every OpenType feature is
kept, so text shapes as it does from the full fonts. The build runs it when its input changes.
"""
import json
import os
import shutil
import subprocess
import sys

SKIP = {"Recordings"}
# Always kept in the Latin faces: printable ASCII, Latin-1, general punctuation, the euro sign,
# the replacement character.
LATIN_RANGES = ["U+0020-007E", "U+00A0-00FF", "U+2000-206F", "U+20AC", "U+FFFD"]
DEVANAGARI_RANGES = ["U+0900-097F", "U+A8E0-A8FF", "U+1CD0-1CFF", "U+200C-200D", "U+25CC",
                     "U+0020-007E"]


def texts_of(value, out):
    if isinstance(value, dict):
        for k, v in value.items():
            if k == "text" and isinstance(v, str):
                out.update(v)
            else:
                texts_of(v, out)
    elif isinstance(value, list):
        for v in value:
            texts_of(v, out)


def characters(host, texts_tsv):
    chars = set()
    with open(texts_tsv, encoding="utf-8") as f:
        for line in f:
            if not line.startswith("#"):
                chars.update(line.replace("\\n", "\n"))
    for top in ("Prefabs", "Scenes"):
        for folder, _, files in os.walk(os.path.join(host, top)):
            for name in files:
                if name.endswith(".json"):
                    with open(os.path.join(folder, name), encoding="utf-8") as f:
                        try:
                            texts_of(json.load(f), chars)
                        except ValueError:
                            pass
    return "".join(sorted(c for c in chars if c.isprintable() and c != "\t"))


def subset(source, target, unicodes, text):
    command = ["pyftsubset", source, f"--output-file={target}", "--layout-features=*",
               "--glyph-names", "--notdef-outline", "--name-IDs=*", "--name-languages=*",
               f"--unicodes={','.join(unicodes)}"]
    if text:
        command.append(f"--text={text}")
    subprocess.run(command, check=True)


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    host, out, texts_tsv = sys.argv[1:]
    if shutil.which("pyftsubset") is None:
        print("pagedata.py: no pyftsubset (scripts/install-deps --web installs fonttools)",
              file=sys.stderr)
        return 1
    shutil.rmtree(out, ignore_errors=True)
    shutil.copytree(host, out, ignore=lambda folder, names: [
        n for n in names if os.path.samefile(folder, host) and n in SKIP])
    # Templates are read by a JSON parser alone: their indentation is download and nothing else.
    for folder, _, files in os.walk(out):
        for name in files:
            if name.endswith(".json"):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    try:
                        value = json.load(f)
                    except ValueError:
                        continue
                with open(path, "w", encoding="utf-8") as f:
                    json.dump(value, f, ensure_ascii=False, separators=(",", ":"))
    text = characters(host, texts_tsv)
    fonts = os.path.join(out, "Fonts")
    for name in sorted(os.listdir(fonts)) if os.path.isdir(fonts) else []:
        if not name.endswith((".ttf", ".otf")):
            continue
        path = os.path.join(fonts, name)
        if "Devanagari" in name:
            subset(path, path + ".cut", DEVANAGARI_RANGES, "")
        else:
            subset(path, path + ".cut", LATIN_RANGES, text)
        before, after = os.path.getsize(path), os.path.getsize(path + ".cut")
        os.replace(path + ".cut", path)
        print(f"pagedata.py: {name} {before // 1024} KB -> {after // 1024} KB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
