"""Starts an installed or unpacked lanflash from its own path, with no
environment beyond TERM and PATH (no LD_LIBRARY_PATH, no simulation
settings), and leaves it the way an operator does: ESC in the menu, then a
key. The tool must find its client library by itself.

    python3 installed.py PREFIX/bin/lanflash
"""

import os
import sys
import tempfile
import time

import pexpect

BANNER = b"***LAN-Interface flash-tool***\r\nRead manual for help!\r\n"
VERSION = b"***Using VEXA_DLL.dll Vers.# 3.2.1-sim***\r\n"
MENU = b"<d>:\tDetect LAN-Interfaces\r\n"
PAUSE = b"Press any key to continue . . . "
CLEAN_ENV = {"TERM": "xterm", "PATH": "/usr/bin:/bin"}


def start_and_quit(binary, timeout=15):
    """Runs the tool to the menu and out again. Returns what it showed up to
    the menu and its exit status; raises AssertionError on anything else."""
    with tempfile.TemporaryDirectory(prefix="lanflash-installed-") as cwd:
        child = pexpect.spawn(binary, ["firmware.bin", "dongle.bin"], env=CLEAN_ENV, cwd=cwd,
                              dimensions=(40, 120), timeout=timeout)
        try:
            try:
                child.expect_exact(MENU)
            except (pexpect.EOF, pexpect.TIMEOUT):
                raise AssertionError(f"{binary}: no menu; it showed {child.before!r}")
            shown = child.before
            # A lone ESC is told apart from a key sequence by a pause after it.
            time.sleep(0.1)
            child.send(b"\x1b")
            time.sleep(0.15)
            try:
                child.expect_exact(PAUSE)
            except (pexpect.EOF, pexpect.TIMEOUT):
                raise AssertionError(f"{binary}: no closing pause after ESC: {child.before!r}")
            child.send(b"x")
            child.expect(pexpect.EOF)
        finally:
            child.close(force=True)
        if not shown.startswith(BANNER + VERSION):
            raise AssertionError(f"{binary}: banner and library version missing: {shown!r}")
        status = child.exitstatus if child.signalstatus is None else -child.signalstatus
        return shown, status


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    try:
        _, status = start_and_quit(binary)
        if status != 0:
            raise AssertionError(f"{binary}: exit status {status} after ESC and a key")
    except AssertionError as failure:
        print(failure)
        print("installed tool: 0 passed, 1 failed")
        sys.exit(1)
    print(f"{binary}: banner, library version, menu, status 0 after ESC and a key")
    print("installed tool: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
