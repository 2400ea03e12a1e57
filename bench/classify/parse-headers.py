#!/usr/bin/env python3
"""The baseline: Python's own e-mail parser reading the header of every
message file of a folder (files whose names begin with "." left out).

Usage: parse-headers.py MESSAGES_FOLDER
"""

import os
import sys
from email.parser import BytesHeaderParser


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    parser = BytesHeaderParser()
    fields = 0
    for name in sorted(n for n in os.listdir(folder) if not n.startswith(".")):
        with open(os.path.join(folder, name), "rb") as f:
            fields += len(parser.parse(f))
    print("%d header fields" % fields)


if __name__ == "__main__":
    main()
