"""Runs the real lanflash against the simulated client library, with a
scenario and a call log of its own for each run, on either console:

- posix (the default): build/lanflash in a pseudo-terminal;
- wine (LANFLASH_CONSOLE=wine): lanflash.exe of the Windows build, started
  from `wine cmd` in a pseudo-terminal.

Both consoles are COLUMNS x ROWS (screen.py). Tests compare screens as the
operator sees them: the console's output rendered by a terminal emulator
(Run.screen(), assertScreen, assertShows), rows, blanks and cursor
included. On POSIX the byte stream is the tool's own and may be checked
too (visible()); Wine draws its console with cursor moves, so there the
stream serves only to find where a run has got to (expect()).

One suite runs on both. What Wine cannot deliver is listed in WINE_CANNOT,
with the reason, and skipped there; where its screen differs, WINE_SHOWS
says how and why."""

import math
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import pexpect

from screen import CLEAR, COLUMNS, ROWS, Console, lines_of, render

CONSOLE = os.environ.get("LANFLASH_CONSOLE", "posix")
WINE = CONSOLE == "wine"
BUILD = os.environ.get("LANFLASH_BUILD", os.path.join(os.path.dirname(__file__), "..", "..",
                                                      "build-win" if WINE else "build"))
BINARY = os.path.abspath(os.path.join(BUILD, "lanflash.exe" if WINE else "lanflash"))

# Cases, or ways of interrupting, that Wine 8 cannot deliver; each runs on a
# POSIX terminal only. A key is a test id's tail ("Class.test_name", or the
# class alone) or "interrupt: WAY".
WINE_CANNOT = {
    "InterfaceUpdate.test_shift_f2_starts_the_update_as_u_does":
        "Wine's _getch delivers no F-keys",
    "TerminalRestored.test_esc_and_a_key_restore_the_terminal":
        "a Windows console has no terminal settings that a run could leave changed",
    "TerminalRestored.test_a_signal_ignored_by_whoever_started_it_stays_ignored":
        "Wine ends the process on SIGHUP with no Windows event",
    "interrupt: sigterm": "Wine ends the process on SIGTERM with no Windows event",
    "interrupt: sighup": "Wine ends the process on SIGHUP with no Windows event",
    "interrupt: sigquit": "Wine ends the process on SIGQUIT with no Windows event",
    "interrupt: closed terminal": "Wine gives no close event when its terminal is closed",
    "crash: overflow": "Wine sets up no exception for a used-up stack ('stack overflow' in its "
                       "error log) and ends the process with status 0",
    "Suspend": "Windows has no job control (Ctrl+Z)",
    "JobControl": "Windows has no job control (Ctrl+Z)",
    "StandardInput.test_closed_from_the_start": "cmd cannot start a program with stdin closed",
    "Completion": "bash completion is for POSIX shells",
    "Arguments.test_a_path_with_blanks_quotes_and_8_bit_bytes_reaches_the_library_as_typed":
        "its file name holds a byte that is no UTF-8, which Wine cannot name",
    "Arguments.test_another_library_with_the_nine_functions_replaces_the_stand_in":
        "LD_PRELOAD does not reach a Windows program's DLLs",
}


def wine_cannot(name):
    """The reason Wine cannot run this case, or None (also on POSIX)."""
    if not WINE:
        return None
    for key, reason in WINE_CANNOT.items():
        if name == key or f".{key}." in f".{name}.":
            return reason
    return None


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
if WINE:
    # Wine's console takes a single ESC only from two ESC bytes in one write.
    KEYS["esc"] = b"\x1b\x1b"

MENU = b"<d>:\tDetect LAN-Interfaces\r\n"
# The menu as it stands alone on the screen, the cursor on the row below it.
MENU_SCREEN = (b"----------\n---MENU---\n----------\n\n<esc>:\tClose Program\n"
               b"<u>:\tUpdate Interface-Firmware\n<c>:\tUpdate HF-Firmware\n"
               b"<i>:\tReenter temp. IP\n<d>:\tDetect LAN-Interfaces\n")
SERVICE_MENU_SCREEN = MENU_SCREEN.replace(b"<d>:", b"<8>:\tSet new MAC and SNO\n<d>:")
PAUSE = b"Press any key to continue . . . "
STARTUP_SLEEP = 2.0

# Where the screen under Wine differs from a POSIX terminal's, and why.
# Expected screens write the first two as marks, which each console fills
# in with its own (MARKS).
WINE_SHOWS = {
    "[pause]": "a wait for a key runs cmd's pause, whose prompt is 'Press any key to "
               "continue... ' in Wine's cmd; on a POSIX terminal the tool prompts 'Press any "
               "key to continue . . . ' itself, as it does on Windows inside a device write "
               "(PAUSE, the same on both)",
    "[key]": "the pause of Wine's cmd ends without a line end once its key has come, so what "
             "follows goes on in the prompt's row; the tool's own pause ends the line",
    "first row": "the tool starts on the row below cmd's banner, its prompt and the command "
                 "line typed at it (Run.first_row); on a POSIX terminal on the top row",
    "after the end": "cmd shows its prompt on the row below the tool's last output",
}
MARKS = {b"[pause]": b"Press any key to continue... " if WINE else PAUSE,
         b"[key]": b"" if WINE else b"\n"}
# The exit status of main's -1, and of a run that Ctrl+C ended.
STATUS_MINUS_ONE = -1 if WINE else 255
STATUS_INTERRUPTED = -1073741510 if WINE else 128 + signal.SIGINT

NULL_DEVICE = "NUL" if WINE else "/dev/null"

# No run reaches the machine's own system bus (and takes a lock with its
# logind) unless a test hands it one.
NO_SYSTEM_BUS = "unix:path=/nonexistent/lanflash-e2e/system_bus_socket"

SIM_MACS = ["00-0A-1B-2C-3D-4E", "00-0A-1B-2C-3D-5F", "0A-0B-AA-2C-D5-96"]

ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\x1b[()][A-Z0-9]|\x1b[=>]")


def squeeze(raw):
    """Text with escape sequences and all white space taken out: how
    expect() finds text in Wine's drawing. Never a comparison of screens."""
    return re.sub(rb"\s+", b"", ESCAPES.sub(b"", raw))


def visible(raw):
    """On POSIX, the tool's byte stream as text: line ends as \\n, clears
    marked [cls]. Under Wine the stream is Wine's drawing: look at the
    screen there."""
    assert not WINE, "under Wine, the byte stream is no text of the tool's"
    return raw.replace(CLEAR, b"[cls]").replace(b"\r\n", b"\n")


def percentages(shown):
    """The progress values in what expect() gave, in order."""
    return [int(v) for v in re.findall(rb"(-?\d+)%" if WINE else rb"(-?\d+)%\r", shown)]


def shows(expected, screen, at_cursor=False):
    """The row at which screen shows the expected text's lines (Screen.find;
    a text of several lines as if it started a line), with at_cursor the
    cursor right after them; None where it does not."""
    lines, column = lines_of(expected, MARKS)
    return screen.find(lines, column if at_cursor else None)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Call:
    def __init__(self, line):
        stamp, rest = line.split(" ", 1)
        self.ms = float(stamp)
        self.name, _, self.args = rest.partition(" ")

    def __repr__(self):
        return f"{self.ms:.1f} {self.name} {self.args}"


def returns_in(log, name):
    """The return lines of a call log for one function: its results, in order."""
    return [int(c.args.split()[1]) for c in log
            if c.name == "return" and c.args.split()[0] == name]


class Run:
    """One run of the tool. Output is kept whole; expect() looks for text
    in what came after the previous match."""

    def __init__(self, args=None, scenario="", env=None, shell=None, timeout=10, in_shell=False,
                 service=False, command_line=None, files=None, piped=None, rows=ROWS,
                 errors_to=None):
        """args: the argument vector; by default the run's two firmware files,
        and the service switch with service.
        command_line: instead of args, what is typed after the program's name
        at a shell's or cmd's prompt (quotes and redirections included).
        files: more files for the run's folder, by name.
        piped: text that a pipe hands the tool as its standard input.
        shell: (POSIX) a shell command line that starts the tool itself.
        in_shell: (POSIX) the tool runs in the foreground of a shell that shows
        the terminal's settings before and after it, and its exit status.
        rows: the console's height (COLUMNS wide).
        errors_to: (POSIX, in_shell) a file in the run's folder that the
        tool's standard error goes to instead of the terminal."""
        self.dir = tempfile.mkdtemp(prefix="lanflash-e2e-")
        self.timeout = timeout * (3 if WINE else 1)
        self.fw, self.hf = self.local("firmware.bin"), self.local("dongle.bin")
        for name, text in (("firmware.bin", b"INTERFACE FIRMWARE\n"),
                           ("dongle.bin", b"HF FIRMWARE\n")):
            self.write_file(name, text)
        for name, text in (files or {}).items():
            self.write_file(name, text.encode())
        if piped is not None:
            self.write_file("piped.txt", piped.encode())
        self.log_path = os.path.join(self.dir, "calls.log")
        self.write_file("scenario.txt", scenario.encode())
        if args is None:
            args = [self.fw, self.hf] + (["s"] if service else [])
        self.in_shell = in_shell
        self.settings_before = None
        self.flat = b""  # under Wine: the squeezed screen so far
        self.tail = b""  # under Wine: bytes that may start an escape sequence
        self.pos = 0     # under Wine: where the next expect() looks
        self.console = Console(rows, COLUMNS)
        self.first_row = 0  # where the tool's own output starts
        if WINE:
            self.start_in_cmd(args, command_line, piped is not None, self.environment(env))
        else:
            self.start_in_pty(args, command_line, piped is not None, shell, timeout,
                              self.environment(env), errors_to)

    def local(self, name):
        """How the tool names a file of the run's folder: its working folder
        under Wine, else the full path."""
        return name if WINE else os.path.join(self.dir, name)

    def environment(self, env):
        """The tool's environment: the run's scenario and call log, no system
        bus, and env on top."""
        full_env = dict(os.environ, VEXA_SIM_SCENARIO=self.local("scenario.txt"),
                        VEXA_SIM_LOG=self.local("calls.log"), TERM="xterm",
                        DBUS_SYSTEM_BUS_ADDRESS=NO_SYSTEM_BUS)
        full_env.update(env or {})
        return full_env

    def start_in_pty(self, args, command_line, piped, shell, timeout, env, errors_to=None):
        """POSIX: the tool itself in a pseudo-terminal, or the shell command
        that starts it."""
        if self.in_shell:
            tool = " ".join(shlex.quote(a) for a in [BINARY] + list(args))
            if errors_to:
                tool += " 2>" + shlex.quote(errors_to)
            shell = f"trap true INT QUIT; stty -g; {tool}; echo STATUS=$?; stty -g"
        elif command_line is not None:
            pipe = "cat piped.txt | " if piped else "exec "
            shell = f'{pipe}"{BINARY}" {command_line}'
        if shell is not None:
            program, args = "/bin/sh", ["-c", shell]
        else:
            program = BINARY
        self.child = pexpect.spawn(program, args, env=env, cwd=self.dir,
                                   dimensions=self.console.size(), timeout=timeout)
        self.child.logfile_read = self.console

    def start_in_cmd(self, args, command_line, piped, env):
        """Wine: `wine cmd` in a pseudo-terminal, and the tool's command line
        typed at its prompt."""
        self.child = pexpect.spawn("wine", ["cmd"], env=env, cwd=self.dir,
                                   dimensions=self.console.size(), timeout=self.timeout)
        self.child.logfile_read = self.console
        self.prompt = windows_path(self.dir).encode() + b">"
        self.expect(self.prompt, timeout=60)
        if command_line is None:
            command_line = " ".join(f'"{a}"' if " " in a else a for a in args)
        pipe = "type piped.txt | " if piped else ""
        typed = f'{pipe}"{windows_path(BINARY)}" {command_line}'
        # cmd echoes the line from the cursor after its prompt; the tool
        # starts on the row below.
        row, column = self.screen(quiet=0.2).cursor
        self.first_row = row + math.ceil((column + len(typed)) / COLUMNS)
        self.child.send(typed.encode() + b"\r")
        # Past cmd's echo of it (a long one may not come back whole).
        self.expect(typed.encode()[-60:])

    def write_file(self, name, content):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(content)

    def read_file(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def to_tool(self):
        """In a shell: past the settings it showed, to the tool's banner."""
        self.settings_before = self.expect(b"***LAN").split()[-1]

    def tool_pid(self):
        if WINE:
            for pid in subprocess.check_output(["pgrep", "-f", "lanflash.exe"]).split():
                try:
                    if os.readlink(f"/proc/{int(pid)}/cwd") == self.dir:
                        return int(pid)
                except OSError:
                    pass
            raise AssertionError("no lanflash.exe runs in " + self.dir)
        if not self.in_shell:
            return self.child.pid
        return int(subprocess.check_output(["pgrep", "-P", str(self.child.pid)]).split()[0])

    def shell_end(self, timeout=10):
        """In a shell: the tool's exit status, whether the terminal's settings
        after it are those from before it, and what it showed last."""
        shown = self.expect(re.compile(rb"STATUS=(\d+)"), timeout=timeout)
        status = int(self.child.match.group(1))
        after = self.expect(b"\n").strip()
        if not after:
            after = self.expect(b"\n").strip()
        return status, after == self.settings_before, shown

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

    def read_more(self, timeout):
        """Takes what the console showed within timeout; False when nothing came."""
        try:
            data = self.child.read_nonblocking(65536, timeout=timeout)
        except pexpect.TIMEOUT:
            return False
        data = self.tail + data
        # An escape sequence may be cut at the end of what came.
        cut = data.rfind(b"\x1b")
        if cut >= 0 and not ESCAPES.match(data, cut) and len(data) - cut < 32:
            data, self.tail = data[:cut], data[cut:]
        else:
            self.tail = b""
        self.flat += squeeze(data)
        return True

    def expect(self, text, timeout=-1):
        """Waits for text (bytes, or a compiled regex) and returns what came
        before it (under Wine, squeezed)."""
        if timeout == -1:
            timeout = self.timeout
        if isinstance(text, str):
            text = text.encode()
        if not WINE:
            if isinstance(text, bytes):
                self.child.expect_exact(text, timeout=timeout)
            else:
                self.child.expect(text, timeout=timeout)
            return self.child.before
        pattern = re.compile(re.escape(squeeze(text))) if isinstance(text, bytes) else text
        deadline = time.monotonic() + timeout
        while True:
            match = pattern.search(self.flat, self.pos)
            if match:
                before = self.flat[self.pos:match.start()]
                self.pos = match.end()
                self.child.match = match
                return before
            if time.monotonic() > deadline:
                raise AssertionError(f"not shown: {text!r}\nscreen: {self.flat[self.pos:][-1500:]!r}")
            self.read_more(0.1)

    def screen(self, quiet=0.3):
        """The console as the operator sees it, once its output has settled:
        nothing new for quiet seconds (at most the run's timeout). With
        quiet 0: as it is now, while the tool may still print."""
        try:
            if WINE:
                deadline = time.monotonic() + self.timeout
                while self.read_more(quiet) and time.monotonic() < deadline:
                    pass
            else:
                self.take_in(quiet)
        except pexpect.EOF:
            pass  # the console has ended: all it showed is in
        return self.console.screen()

    def start_screen(self, quiet=0.3):
        """The screen from the row where the tool started (WINE_SHOWS)."""
        return self.screen(quiet).from_row(self.first_row)

    def take_in(self, quiet):
        """POSIX: reads what the terminal shows into pexpect's buffer, where
        the next expect() still finds it, until nothing comes for quiet
        seconds."""
        child = self.child
        if child.closed or not child.isalive() and child.flag_eof:
            return
        saved = child.before, child.after, child.match, child.match_index
        deadline = time.monotonic() + self.timeout
        try:
            while (time.monotonic() < deadline and
                   select.select([child.child_fd], [], [], quiet)[0]):
                child.expect([pexpect.TIMEOUT], timeout=0)  # what is there
        finally:
            child.before, child.after, child.match, child.match_index = saved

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

    def answer(self, key, *answers):
        """Starts the action of a menu key and types each answer at the next
        line prompt."""
        self.send(key)
        for text in answers:
            self.expect(b"press return:\r\n")
            self.line(text)

    def to_menu(self):
        self.expect(MENU, timeout=STARTUP_SLEEP + (30 if WINE else 8))

    def back_to_menu(self):
        """A key for the pause an action ended with, then the menu again."""
        self.send("x")
        self.expect(MENU)

    def log(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path) as f:
            return [Call(line.rstrip("\n")) for line in f if line.strip()]

    def wait_for_call(self, name, timeout=10):
        """Returns once the library has been called with name."""
        deadline = time.monotonic() + timeout
        while not self.calls(name):
            if time.monotonic() > deadline:
                raise AssertionError(f"{name} was never called")
            time.sleep(0.005)

    def calls(self, name=None):
        """The library calls, in order; the lines of their returns left out."""
        return [c for c in self.log() if c.name != "return" and (name is None or c.name == name)]

    def returns(self, name):
        """What each call of the function returned, in order."""
        return returns_in(self.log(), name)

    def wait_exit(self, timeout=10):
        """The tool's exit status; negative: ended by that signal."""
        if WINE:
            self.expect(self.prompt, timeout=timeout * 3)
            return self.cmd_status()
        self.child.expect(pexpect.EOF, timeout=timeout)
        self.child.close()
        if self.child.signalstatus is not None:
            return -self.child.signalstatus
        return self.child.exitstatus

    def cmd_status(self):
        """Under Wine, back at cmd's prompt: the tool's exit status."""
        self.child.send(b"echo STATUS=%ERRORLEVEL%.\r")
        self.expect(re.compile(rb"STATUS=(-?\d+)\."))
        return int(self.child.match.group(1))

    def quit(self):
        """ESC in the menu, then the closing key: exit status 0."""
        self.esc()
        self.expect(PAUSE)
        self.send("x")
        return self.wait_exit()

    def close(self):
        if WINE:
            try:
                os.kill(self.tool_pid(), signal.SIGKILL)
            except (AssertionError, OSError, subprocess.CalledProcessError):
                pass
        if self.child.isalive():
            self.child.kill(signal.SIGKILL)
        self.child.close(force=True)
        shutil.rmtree(self.dir, ignore_errors=True)


class ToolTest(unittest.TestCase):
    def setUp(self):
        reason = wine_cannot(self.id())
        if reason:
            self.skipTest("under Wine: " + reason)

    def run_tool(self, *args, **kwargs):
        run = Run(*args, **kwargs)
        self.addCleanup(run.close)
        return run

    def assertScreen(self, screen, expected):
        """screen is, row for row and with the cursor, the screen that the
        expected text leaves on a cleared console of its height (render())."""
        want = render(expected, MARKS, rows=len(screen.rows))
        if screen != want:
            self.fail(f"the screen shows\n{screen!r}\nnot\n{want!r}")

    def assertShows(self, expected, screen, at_cursor=False):
        """screen shows the expected text's lines on consecutive rows
        (Screen.find; a text of several lines as if it started a line).
        at_cursor: the cursor stands right after it. Returns the first row."""
        row = shows(expected, screen, at_cursor)
        if row is None:
            where = " ending at the cursor" if at_cursor else ""
            self.fail(f"not shown{where}: {expected!r}\nscreen:\n{screen!r}")
        return row

    def assertNotShown(self, text, screen):
        """No row of screen holds text."""
        self.assertEqual(screen.count(text), 0, f"{text!r} shown:\n{screen!r}")


def main():
    if not os.path.exists(BINARY):
        raise SystemExit(f"no tool at {BINARY}: build first")
    unittest.main(verbosity=2)
