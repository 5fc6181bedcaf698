"""Runs the real lanflash in a pseudo-terminal against the simulated client
library, with a scenario and a call log of its own for each run."""

import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import pexpect

BUILD = os.environ.get("LANFLASH_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
BINARY = os.path.abspath(os.path.join(BUILD, "lanflash"))

# What the keyboard sends for a key.
KEYS = {
    "esc": b"\x1b",
    "enter": b"\r",
    "backspace": b"\x7f",
    "up": b"\x1b[A",
    "pgup": b"\x1b[5~",
    "f9": b"\x1b[20~",
    "f10": b"\x1b[21~",
    "ctrl-c": b"\x03",
    "ctrl-d": b"\x04",
    "ctrl-z": b"\x1a",
}

MENU = b"<d>:\tDetect LAN-Interfaces\r\n"
PAUSE = b"Press any key to continue . . . "
STARTUP_SLEEP = 2.0
CLEAR = b"\x1b[H\x1b[2J\x1b[3J"

SIM_MACS = ["00-0A-1B-2C-3D-4E", "00-0A-1B-2C-3D-5F", "0A-0B-AA-2C-D5-96"]


class Call:
    def __init__(self, line):
        stamp, rest = line.split(" ", 1)
        self.ms = float(stamp)
        self.name, _, self.args = rest.partition(" ")

    def __repr__(self):
        return f"{self.ms:.1f} {self.name} {self.args}"


class Run:
    """One run of the tool. Output is kept whole; expect() looks for text
    in what came after the previous match."""

    def __init__(self, args=None, scenario="", env=None, shell=None, timeout=10, in_shell=False,
                 service=False):
        """in_shell: the tool runs in the foreground of a shell that shows the
        terminal's settings before and after it, and its exit status.
        service: the sample paths and the service switch."""
        self.dir = tempfile.mkdtemp(prefix="lanflash-e2e-")
        self.fw = os.path.join(self.dir, "firmware.bin")
        self.hf = os.path.join(self.dir, "dongle.bin")
        for path, text in ((self.fw, b"INTERFACE FIRMWARE\n"), (self.hf, b"HF FIRMWARE\n")):
            with open(path, "wb") as f:
                f.write(text)
        self.log_path = os.path.join(self.dir, "calls.log")
        scenario_path = os.path.join(self.dir, "scenario.txt")
        with open(scenario_path, "w") as f:
            f.write(scenario)
        full_env = dict(os.environ, VEXA_SIM_SCENARIO=scenario_path, VEXA_SIM_LOG=self.log_path,
                        TERM="xterm")
        full_env.update(env or {})
        if args is None:
            args = [self.fw, self.hf] + (["s"] if service else [])
        if in_shell:
            tool = " ".join(shlex.quote(a) for a in [BINARY] + list(args))
            shell = f"trap true INT QUIT; stty -g; {tool}; echo STATUS=$?; stty -g"
        self.in_shell = in_shell
        self.settings_before = None
        if shell is not None:
            self.child = pexpect.spawn("/bin/sh", ["-c", shell], env=full_env, cwd=self.dir,
                                       dimensions=(60, 140), timeout=timeout)
        else:
            self.child = pexpect.spawn(BINARY, args, env=full_env, cwd=self.dir,
                                       dimensions=(60, 140), timeout=timeout)

    def to_tool(self):
        """In a shell: past the settings it showed, to the tool's banner."""
        self.settings_before = self.expect(b"***LAN").split()[-1]

    def tool_pid(self):
        if not self.in_shell:
            return self.child.pid
        return int(subprocess.check_output(["pgrep", "-P", str(self.child.pid)]).split()[0])

    def shell_end(self, timeout=10):
        """In a shell: the tool's exit status, and whether the terminal's
        settings after it are those from before it."""
        self.expect(re.compile(rb"STATUS=(\d+)"), timeout=timeout)
        status = int(self.child.match.group(1))
        after = self.expect(b"\n").strip()
        if not after:
            after = self.expect(b"\n").strip()
        return status, after == self.settings_before

    def hang_up(self):
        """Closes the terminal, as a closed window or a dropped connection does."""
        self.child.ptyproc.fileobj.close()
        self.child.ptyproc.closed = True

    def ended(self):
        """After hang_up: None while the tool runs, else its status (-N: by signal N)."""
        if self.child.ptyproc.isalive():
            return None
        proc = self.child.ptyproc
        return -proc.signalstatus if proc.signalstatus is not None else proc.exitstatus

    def expect(self, text, timeout=-1):
        """Waits for text (bytes, or a compiled regex) and returns what came before it."""
        if isinstance(text, str):
            text = text.encode()
        if isinstance(text, bytes):
            self.child.expect_exact(text, timeout=timeout)
        else:
            self.child.expect(text, timeout=timeout)
        return self.child.before

    def send(self, *keys, gap=0.0):
        for key in keys:
            self.child.send(KEYS.get(key, key.encode() if isinstance(key, str) else key))
            if gap:
                time.sleep(gap)

    def esc(self):
        # A lone ESC is told apart from a sequence by a pause after it.
        time.sleep(0.1)
        self.send("esc")
        time.sleep(0.15)

    def line(self, text):
        self.send(text + "\r")

    def to_menu(self):
        self.expect(MENU, timeout=STARTUP_SLEEP + 8)

    def back_to_menu(self):
        """A key for the pause an action ended with, then the menu again."""
        self.send("x")
        self.expect(MENU)

    def log(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path) as f:
            return [Call(line.rstrip("\n")) for line in f if line.strip()]

    def calls(self, name=None):
        """The library calls, in order; the lines of their returns left out."""
        return [c for c in self.log() if c.name != "return" and (name is None or c.name == name)]

    def returns(self, name):
        """What each call of the function returned, in order."""
        return [int(c.args.split()[1]) for c in self.log()
                if c.name == "return" and c.args.split()[0] == name]

    def wait_exit(self, timeout=10):
        self.child.expect(pexpect.EOF, timeout=timeout)
        self.child.close()
        if self.child.signalstatus is not None:
            return -self.child.signalstatus
        return self.child.exitstatus

    def quit(self):
        """ESC in the menu, then the closing key: exit status 0."""
        self.esc()
        self.expect(PAUSE)
        self.send("x")
        return self.wait_exit()

    def close(self):
        if self.child.isalive():
            self.child.kill(signal.SIGKILL)
        self.child.close(force=True)
        shutil.rmtree(self.dir, ignore_errors=True)


def visible(raw):
    """Screen text as the operator reads it: line ends as \\n, clears marked."""
    return raw.replace(CLEAR, b"[cls]").replace(b"\r\n", b"\n")


class ToolTest(unittest.TestCase):
    def run_tool(self, *args, **kwargs):
        run = Run(*args, **kwargs)
        self.addCleanup(run.close)
        return run


def main():
    if not os.path.exists(BINARY):
        raise SystemExit(f"no tool at {BINARY}: build first")
    unittest.main(verbosity=2)
