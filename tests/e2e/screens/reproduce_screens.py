#!/usr/bin/env python3
"""Runs tools/screens/screens.py on a copy of the content it reads and checks that it writes
exactly the committed screen templates and art: python3 reproduce_screens.py <source dir>."""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    source = sys.argv[1]
    content = os.path.join(source, "content")
    with tempfile.TemporaryDirectory(prefix="upward-screens-") as work:
        os.makedirs(os.path.join(work, "tools", "screens"))
        shutil.copy(os.path.join(source, "tools", "screens", "screens.py"),
                    os.path.join(work, "tools", "screens"))
        # What the script reads: the character templates and their art.
        for part in (("Prefabs", "Players"), ("Sprites", "Characters")):
            if os.path.isdir(os.path.join(content, *part)):
                shutil.copytree(os.path.join(content, *part), os.path.join(work, "content", *part))
        for part in (("Prefabs", "UI"), ("Sprites", "UI")):
            os.makedirs(os.path.join(work, "content", *part), exist_ok=True)
        subprocess.run([sys.executable, os.path.join(work, "tools", "screens", "screens.py")],
                       check=True)
        problems = []
        for part in (("Prefabs", "UI"), ("Sprites", "UI")):
            written = os.path.join(work, "content", *part)
            committed = os.path.join(content, *part)
            for name in sorted(os.listdir(written)):
                mine = os.path.join(committed, name)
                if not os.path.exists(mine):
                    problems.append(f"{'/'.join(part)}/{name}: written but not committed")
                elif not filecmp.cmp(os.path.join(written, name), mine, shallow=False):
                    problems.append(f"{'/'.join(part)}/{name}: differs from the committed file")
        for name in sorted(os.listdir(os.path.join(content, "Prefabs", "UI"))):
            if not os.path.exists(os.path.join(work, "content", "Prefabs", "UI", name)):
                problems.append(f"Prefabs/UI/{name}: committed but no longer written")
        if problems:
            print("tools/screens/screens.py does not reproduce the committed screens "
                  "(run it and commit what it writes):")
            for p in problems:
                print("  " + p)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
