#!/usr/bin/env python3
"""Fails when a product function of src/ runs over 60 lines or a product file
over 600: past those sizes a unit stops being readable in one sitting.

Function extents come from Universal Ctags (its `end` field); tests are left
out, as they are tables of cases rather than logic.
"""
import json
import pathlib
import subprocess
import sys

FUNCTION_LIMIT = 60
FILE_LIMIT = 600

root = pathlib.Path(__file__).resolve().parent.parent
src = root / "src"


def product(path):
    return not path.stem.endswith("_test")


tags = subprocess.run(
    ["ctags", "--output-format=json", "--fields=+neK", "--kinds-c++=f",
     "--languages=C++", "--map-C++=+.h", "-R", "-u", "-f", "-", str(src)],
    check=True, capture_output=True, text=True).stdout

long_functions = []
for row in tags.splitlines():
    tag = json.loads(row)
    if "end" not in tag or not product(pathlib.Path(tag["path"])):
        continue
    lines = tag["end"] - tag["line"] + 1
    if lines > FUNCTION_LIMIT:
        path = pathlib.Path(tag["path"]).resolve().relative_to(root)
        long_functions.append((lines, f"{path}:{tag['line']} {tag['name']}"))

long_files = []
for path in sorted(src.rglob("*")):
    if path.suffix in (".h", ".cpp") and product(path):
        lines = len(path.read_text(encoding="utf-8", errors="replace").splitlines())
        if lines > FILE_LIMIT:
            long_files.append((lines, str(path.relative_to(root))))

print(f"functions over {FUNCTION_LIMIT} lines: {len(long_functions)}, "
      f"files over {FILE_LIMIT} lines: {len(long_files)}")
for lines, where in sorted(long_functions, reverse=True) + sorted(long_files, reverse=True):
    print(f"  {lines:5d} {where}")
sys.exit(1 if long_functions or long_files else 0)
