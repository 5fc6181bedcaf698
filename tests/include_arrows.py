"""Every include arrow points down: app -> actions -> common -> console and
client. A file may include its own folder and the folders below it only.
The menu and the actions reach the library only through common's
library_calls.h, which records each call for a crash report: they never
include client/ themselves."""

import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
BELOW = {
    "app": {"app", "actions", "common", "console"},
    "actions": {"actions", "common", "console"},
    "common": {"common", "console", "client"},
    "console": {"console", "terminal"},
    "terminal": {"terminal"},
    "client": {"client"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def wrong_arrows():
    found = []
    for folder, allowed in BELOW.items():
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            path = os.path.join(ROOT, folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                resolved = os.path.normpath(os.path.join(folder, target))
                if resolved.split(os.sep)[0] not in allowed:
                    found.append(f"{folder}/{name} includes {resolved}")
    return found


if __name__ == "__main__":
    wrong = wrong_arrows()
    for line in wrong:
        print(line)
    print(f"include arrows: {len(wrong)} pointing up or sideways")
    sys.exit(1 if wrong else 0)
