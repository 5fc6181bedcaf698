"""The console's two uses, through a small program on the platform room
alone (console_probe, built beside the tool): the menu's key mode and its
messages on standard output, and a script's use, for the command mode, that
never touches the terminal's settings and puts every message on standard
error, with the same stops and crashes."""

import os
import signal
import subprocess
import time
import unittest

import pexpect

BUILD = os.environ.get("LANFLASH_BUILD", os.path.join(os.path.dirname(__file__), "..", "..",
                                                      "build"))
PROBE = os.path.abspath(os.path.join(BUILD, "console_probe"))
NOTICE = "probe: the section is stopping"
CUT_HINT = ("Ctrl+C three more times within 2 seconds ends lanflash at once; the device may "
            "then be half-written.")
CUT_LINE = "lanflash: ended at once; the write was cut, the device may be half-written."
PROMPT = "Enter max. 16 Characters and press return:\n"


def in_terminal(use, *steps):
    """The probe in a pseudo-terminal, after a shell has shown the terminal's
    settings (`stty -g`), and the settings again after it."""
    probe = " ".join([PROBE, use] + list(steps))
    return pexpect.spawn("/bin/sh", ["-c", f"stty -g; {probe}; echo STATUS=$?; stty -g"],
                         timeout=10, encoding="latin-1")


def first_fields(settings):
    return ":".join(settings.strip().split(":")[:4])


class Terminal(unittest.TestCase):
    def test_a_script_never_touches_the_terminals_settings(self):
        child = in_terminal("script", "tty", "keys", "line", "tty")
        self.addCleanup(child.close, force=True)
        before = child.readline()
        child.expect(r"tty (\S+)\r\n")
        self.assertEqual(child.match.group(1), first_fields(before))
        child.expect("keys: no")
        child.expect(PROMPT.replace("\n", "\r\n"))
        # The terminal's own line editing: erase and echo.
        child.send("abx\x7fc\r")
        child.expect(r"line 4 \[abc\]\r\n")
        child.expect(r"tty (\S+)\r\n")
        self.assertEqual(child.match.group(1), first_fields(before))
        child.expect(r"STATUS=0\r\n")
        self.assertEqual(child.readline().strip(), before.strip())

    def test_the_menu_reads_keys_in_key_mode_and_gives_the_settings_back(self):
        child = in_terminal("menu", "tty", "keys")
        self.addCleanup(child.close, force=True)
        before = child.readline()
        child.expect(r"tty (\S+)\r\n")
        self.assertNotEqual(child.match.group(1), first_fields(before))
        child.expect("keys: yes")
        child.expect(r"STATUS=0\r\n")
        self.assertEqual(child.readline().strip(), before.strip())


def piped(use, *steps, typed=b""):
    return subprocess.run([PROBE, use] + list(steps), input=typed, capture_output=True,
                          timeout=10)


class Messages(unittest.TestCase):
    def test_where_messages_and_lines_go(self):
        steps = ["say", "hello", "out", "data", "line", "line", "keys"]
        said = "hello\n" + PROMPT + "line 4 [abc]\n" + PROMPT + "line 2 [xy]\nkeys: no\n"
        for use, stdout, stderr in [("menu", "hello\ndata\n" + said[6:], ""),
                                    ("script", "data\n", said)]:
            done = piped(use, *steps, typed=b"abc\r\nxy")
            self.assertEqual(done.returncode, 0, use)
            self.assertEqual(done.stdout.decode(), stdout, use)
            self.assertEqual(done.stderr.decode(), stderr, use)


class ScriptStops(unittest.TestCase):
    def start(self, *steps):
        probe = subprocess.Popen([PROBE, "script"] + list(steps), stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        self.addCleanup(lambda: probe.poll() is None and probe.kill())
        self.assertEqual(probe.stderr.readline(), b"in section\n")
        return probe

    def finish(self, probe):
        out, err = probe.communicate(timeout=10)
        self.assertEqual(out, b"")
        return probe.returncode, err.decode()

    def test_a_stop_inside_a_section_shows_its_notice_and_ends_by_it_at_the_end(self):
        probe = self.start("section")
        probe.send_signal(signal.SIGINT)
        status, err = self.finish(probe)
        self.assertEqual(status, -signal.SIGINT)
        self.assertEqual(err, f"\n{NOTICE}\n{CUT_HINT}\n")

    def test_three_more_stops_cut_a_hung_write(self):
        probe = self.start("hang")
        for _ in range(4):
            probe.send_signal(signal.SIGINT)
            time.sleep(0.2)
        status, err = self.finish(probe)
        self.assertEqual(status, -signal.SIGINT)
        # The notice comes from a thread of its own; the cut line is the last.
        self.assertIn(f"\n{NOTICE}\n{CUT_HINT}\n", err)
        self.assertTrue(err.endswith(f"\n\n{CUT_LINE}\n"), err)
        self.assertEqual(len(err), len(f"\n{NOTICE}\n{CUT_HINT}\n\n{CUT_LINE}\n"))

    def test_a_crash_leaves_its_line_and_ends_by_its_signal(self):
        done = piped("script", "say", "before", "crash")
        self.assertEqual(done.returncode, -signal.SIGSEGV)
        self.assertEqual(done.stdout, b"")
        self.assertEqual(done.stderr.decode(),
                         "before\n\nlanflash: the client library crashed in probe_call "
                         "(signal 11)\n")


if __name__ == "__main__":
    if not os.path.exists(PROBE):
        raise SystemExit(f"no probe at {PROBE}: build first")
    unittest.main(verbosity=2)
