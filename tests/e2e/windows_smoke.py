"""Smoke test of lanflash.exe under Wine, started from `wine cmd` in a
pseudo-terminal (the console sees keys only that way). Wine draws the screen
with cursor moves, so the checks compare text with all white space and
escape sequences removed."""

import os
import re
import sys
import time

import pexpect

BUILD = os.environ.get("LANFLASH_BUILD", "build-win")
ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\x1b[()][A-Z0-9]|\x1b[=>]")


def squeeze(raw):
    return re.sub(rb"\s+", b"", ESCAPES.sub(b"", raw))


class Console:
    def __init__(self):
        self.child = pexpect.spawn("wine", ["cmd"], cwd=BUILD, dimensions=(50, 120), timeout=30)
        self.seen = b""

    def wait_for(self, *texts, timeout=30):
        """Waits until the texts have all shown, in this order."""
        wanted = [squeeze(t.encode() if isinstance(t, str) else t) for t in texts]
        deadline = time.monotonic() + timeout
        while True:
            flat = squeeze(self.seen)
            at = 0
            for text in wanted:
                at = flat.find(text, at)
                if at < 0:
                    break
                at += len(text)
            if at >= 0:
                self.seen = b""  # the next wait looks at what comes after
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"not shown: {texts!r}\nscreen: {flat[-800:]!r}")
            try:
                self.seen += self.child.read_nonblocking(65536, timeout=0.2)
            except pexpect.TIMEOUT:
                pass

    def send(self, data, pause=0.3):
        self.child.send(data)
        time.sleep(pause)


def main():
    with open(os.path.join(BUILD, "smoke-scenario.txt"), "w") as f:
        f.write("update_ms = 500\n")
    log = os.path.join(BUILD, "smoke-calls.log")
    if os.path.exists(log):
        os.remove(log)
    os.environ["VEXA_SIM_SCENARIO"] = "smoke-scenario.txt"
    os.environ["VEXA_SIM_LOG"] = "smoke-calls.log"

    con = Console()
    con.wait_for(">")
    con.send(b"lanflash.exe samples\\firmware.bin samples\\dongle.bin\r")
    con.wait_for("***LAN-Interface flash-tool***", "Read manual for help!",
                 "***Using VEXA_DLL.dll Vers.# 3.2.1-sim***", "Using FW-Files:",
                 "**samples\\firmware.bin**", "**samples\\dongle.bin**")
    menu = ["---MENU---", "<esc>:", "Close Program", "<u>:", "Update Interface-Firmware",
            "<c>:", "Update HF-Firmware", "<i>:", "Reenter temp. IP", "<d>:",
            "Detect LAN-Interfaces"]
    con.wait_for(*menu)

    con.send(b"u")
    con.wait_for("This will update the LAN-Interface with Firmware:", "Type free IP",
                 "Enter max. 16 Characters and press return:")
    con.send(b"192.168.1.50\r")
    con.wait_for("Type MAC", "Enter max. 18 Characters and press return:")
    con.send(b"0A-0B-AA-2C-D5-96\r")
    con.wait_for("press <ESC> to cancel flash", "Flash-progress:", "Update OK")
    con.wait_for("Press any key")
    con.send(b"x")
    con.wait_for(*menu)

    con.send(b"d")
    con.wait_for("Detected 3 LAN-Interfaces", "Device No: #0------", "MAC: 00:0A:1B:2C:3D:4E:",
                 "Networkname: LAB-NORTH", "Device No: #2------", "MAC: 0A:0B:AA:2C:D5:96:",
                 "Firmware-Version: 1.98", "Press any key")
    con.send(b"x")
    con.wait_for(*menu)

    # Wine delivers a single ESC only from two ESC bytes in one write.
    con.send(b"\x1b\x1b", pause=0.5)
    con.wait_for("Press any key")
    con.send(b"x", pause=1.0)
    con.send(b"echo STATUS=%ERRORLEVEL%\r")
    con.wait_for("STATUS=0")
    con.send(b"exit\r")
    con.child.expect(pexpect.EOF)

    with open(log) as f:
        calls = [line.split(" ", 1)[1].strip() for line in f]
    expected_update = ('s_updInterface "0A-0B-AA-2C-D5-96" "192.168.1.50" '
                       '"samples\\\\firmware.bin"')
    assert expected_update in calls, calls
    assert "s_identify 5" in calls, calls
    print("Windows smoke test: 1 passed, 0 failed")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as failure:
        print(failure)
        print("Windows smoke test: 0 passed, 1 failed")
        sys.exit(1)
