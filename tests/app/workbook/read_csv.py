"""Prints the records of a CSV export as JSON, read with Python's csv module.

Usage: read_csv.py FILE
Output: {"bom": true|false, "rows": [[field, ...], ...]}
"""

import csv
import json
import sys


def main():
    with open(sys.argv[1], "rb") as raw:
        bom = raw.read(3) == b"\xef\xbb\xbf"
    with open(sys.argv[1], encoding="utf-8-sig", newline="") as text:
        rows = list(csv.reader(text, strict=True))
    json.dump({"bom": bom, "rows": rows}, sys.stdout)


if __name__ == "__main__":
    main()
