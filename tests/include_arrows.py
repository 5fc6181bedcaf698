"""Every include arrow points down: the front ends app (the menu) and
commands (the command mode) -> actions -> operations -> common -> platform,
terminal and client; app's main picks the front end, so app may include
commands. platform may include terminal; terminal includes only
itself. A file may include its own folder and the folders below it only,
never one beside or above it. The menu, the actions and the operations reach
the library only through common's library_calls.h, which records each call
for a crash report: they never include client/ themselves. A folder that
does not exist yet is passed over."""

import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
LOW = {"platform", "terminal"}
BELOW = {
    "app": {"app", "commands", "actions", "operations", "common"} | LOW,
    "commands": {"commands", "actions", "operations", "common"} | LOW,
    "actions": {"actions", "operations", "common"} | LOW,
    "operations": {"operations", "common"} | LOW,
    "common": {"common", "client"} | LOW,
    "platform": {"platform", "terminal"},
    "terminal": {"terminal"},
    "client": {"client"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def wrong_arrows():
    found = []
    for folder, allowed in BELOW.items():
        if not os.path.isdir(os.path.join(ROOT, folder)):
            continue
        for name in sorted(os.listdir(os.path.join(ROOT, folder))):
            path = os.path.join(ROOT, folder, name)
            if not os.path.isfile(path):
                continue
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
