"""A random dialogue with the real tool: Hypothesis drives lanflash in a
pseudo-terminal with random sequences of menu keys, control keys, typed lines
of every length class, keys that name no key, modified keys, pastes, library
results and delays from the stand-in's scenario, ESC and interrupts. After
every step the screen must be what a small model of the menu and the actions
says, and at the end of each update and of each run the call log must hold:

- every blocking library call has returned before the next one starts and
  before the tool ends;
- exactly one abort request per update in which ESC or a stop reached a
  running monitor, none otherwise;
- while an update runs, the progress queries never pause for longer than
  LANFLASH_DIALOGUE_GAP_MS (100 ms);
- the terminal's settings are the same after the run as before it.

A failure is shrunk to a short sequence of steps that Hypothesis prints. In
CI (CI set) shrinking is left out, since it may take many minutes: the first
failing sequence and its seed are printed, and the seed replays it here, where
it is shrunk.

Environment:
  LANFLASH_DIALOGUE_SECONDS  time for the random runs (default 60); the first
                             half runs the fixed seed, the rest a random one,
                             which is printed
  LANFLASH_DIALOGUE_SEED     the fixed seed (default 15); a printed random
                             seed here replays that run
  LANFLASH_DIALOGUE_GAP_MS   longest pause between progress queries (100)
  LANFLASH_DIALOGUE_SLOW     factor for screen waits, for sanitizer builds (1)
"""

import os
import random
import re
import signal
import sys
import time
import unittest

import pexpect
from hypothesis import HealthCheck, Phase, Verbosity, given, note, seed, settings
from hypothesis import strategies as st

from harness import CLEAR, MENU, PAUSE, SIM_MACS, WINE, Run, returns_in

SECONDS = float(os.environ.get("LANFLASH_DIALOGUE_SECONDS", "60"))
FIXED_SEED = int(os.environ.get("LANFLASH_DIALOGUE_SEED", "15"))
GAP_MS = float(os.environ.get("LANFLASH_DIALOGUE_GAP_MS", "100"))
SLOW = float(os.environ.get("LANFLASH_DIALOGUE_SLOW", "1"))
SCREEN_WAIT = 6 * SLOW
STATUS_SIGINT = 128 + signal.SIGINT
VERBOSE = os.environ.get("LANFLASH_DIALOGUE_VERBOSE") == "1"
PHASES = [Phase.generate] if os.environ.get("CI") else [Phase.generate, Phase.shrink]

HEAD = b"press <ESC> to cancel flash\r\nFlash-progress:\r\n"
SIM_IPS = ["192.168.1.10", "192.168.1.11", "192.168.1.123"]
BLOCKING = ["s_updInterface", "e_connectClient", "e_writeDongleUserFlash", "s_setSNOMAC"]
NOT_SENT = b"The abort could not be sent to the library: "
STOP_NOTICE = b"Interrupted: stopping the update"

# Stand-ins in the lists below: a lone ESC, and Ctrl+C as the signal.
ESC = "ESC"
CTRL_C = "Ctrl+C"

# Menu keys: what is sent, and the action its code starts (None: none, the
# menu is drawn again). Modified keys give the PC console's codes.
MENU_KEYS = [
    (b"u", "u"), (b"U", "u"), (b"\x1b[1;2Q", "u"),  # Shift+F2 is U
    (b"\x1b[1;5F", "u"),                              # Ctrl+End is 0x75, u
    (b"c", "c"), (b"\x1b[17;5~", "c"),                # Ctrl+F6 is 0x63, c
    (b"i", "i"), (b"\x1b[1;3Q", "i"),                 # Alt+F2 is 0x69, i
    (b"d", "d"), (b"\x1b[18;5~", "d"),                # Ctrl+F7 is 0x64, d
    (b"\x1b[5~", "i"),                                # Page Up: 0, then 0x49, I
    (b"x", None), (b"8", None), (b"\x1bOP", None),     # F1: 0, then 0x3B
    (b"\x1b[6~", None),                               # Page Down: 0, then 0x51, Q
    (b"\x1b[E", None),                                # keypad 5: 0, 0x4C
    (b"\x13", None), (b"\x11", None),                 # Ctrl+S 19, Ctrl+Q 17
    (b"\x01", None), (b"\x17", None),
    (ESC, "quit"), (CTRL_C, "interrupt"),
]
# Sequences that name no key, and control keys that name no action. None
# of them may stop the menu, a line or the progress display.
NO_KEYS = [b"\x1b[I", b"\x1b[O", b"\x1b[200~", b"\x1b[201~", b"\x1b-", b"\x1b\r",
           b"\x1b[<0;3;4M", b"\x1b[1;17A", b"\x1b[?1;2c"]
CONTROL_KEYS = [b"\x13", b"\x11", b"\x01", b"\x02", b"\x05", b"\x06", b"\x07", b"\x0b",
                b"\x0c", b"\x0e", b"\x0f", b"\x10", b"\x12", b"\x14", b"\x15", b"\x16",
                b"\x17", b"\x18", b"\x19"]
MODIFIED_KEYS = [b"\x1b[E", b"\x1bOE", b"\x1b[G", b"\x1bOu", b"\x1b[1;5A", b"\x1b[3;5~",
                 b"\x1bOP", b"\x1b[24;3~", b"\x1bu", b"\x1b[Z"]
NOISE = NO_KEYS + CONTROL_KEYS + MODIFIED_KEYS
PAUSE_KEYS = [b"x", b" ", b"\r", b"\x13", b"\x11", b"\x1bOP", b"\x1b[E", CTRL_C]

# Typed lines by prompt, one of each length class: short of the rule, the
# least the rule takes, filling the field, longer than the field, far longer
# than a console line, empty.
LINES = {
    "ip": ["192.168.1.50", "192.168.1.50", "192.168.1.50", "1.2.3", "1.2.34", "192.168.100.200", "192.168.1.50.and.more.text",
           "9" * 300, ""],
    "mac": [SIM_MACS[0], SIM_MACS[2], SIM_MACS[0], SIM_MACS[2], SIM_MACS[1][:16], SIM_MACS[1][:15],
            SIM_MACS[0] + "-AB", "0A-0B-AA-2C-D5-00", "F" * 300, ""],
    "hf-ip": SIM_IPS[:2] + SIM_IPS[:2] + ["1.2.3", "10.0.0.99", "192.168.100.200", ""],
    "port": ["6767", "6767", "1", "67670", "", "6768"],
}
SIZES = {"ip": 18, "hf-ip": 18, "mac": 20, "port": 7}

RESULT_LINES = {-1: "Empty or wrong formatted remote MAC", -2: "Empty or wrong formatted IP",
                -3: "Windows Winsock-Error", -4: "Update aborted by user",
                -5: "empty path to .bin", -6: "Windows Winsock-Error",
                -7: "Windows Winsock-Error", -8: "Windows Winsock-Error"}


def count_of(text, size):
    """readInput's count for a line typed on a terminal."""
    return len(text) + 1 if len(text) <= size - 4 else size - 3


def outcome_text(code):
    if code == 0:
        return b"Update OK\r\n"
    line = RESULT_LINES.get(code, f"Unknown Error-Code: {code}")
    return f"Update failed. Code: {code}\r\n{line}\r\n".encode()


def valid_ip(text):
    parts = text.split(".")
    return len(parts) == 4 and all(p.isdigit() and int(p) <= 255 for p in parts)


def valid_mac(text):
    return re.fullmatch(r"[0-9A-Fa-f]{2}(-[0-9A-Fa-f]{2}){5}", text) is not None


scenarios = st.fixed_dictionaries({
    "update_ms": st.sampled_from([300, 1500]),
    "progress": st.sampled_from([None, "10, 20, 50", "100"]),
    "update_result": st.sampled_from([None, None, -7, 3]),
    "state_hang": st.booleans(),
    "state_hang_after": st.sampled_from([None, None, 3]),
    "connect_result": st.sampled_from([None, None, -1]),
    "write_ms": st.sampled_from([0, 300]),
    "identify_delay_ms": st.sampled_from([0, 300]),
})


def scenario_text(s):
    lines = [f"update_ms = {s['update_ms']}", f"write_ms = {s['write_ms']}",
             f"identify_delay_ms = {s['identify_delay_ms']}"]
    for key in ("progress", "update_result", "connect_result", "state_hang_after"):
        # A monitor stuck from its fourth query on: its progress is the
        # transfer's own.
        if key == "progress" and s["state_hang_after"] is not None:
            continue
        if s[key] is not None:
            lines.append(f"{key} = {s[key]}")
    if s["state_hang"]:
        lines.append("state_hang = 1")
    return "\n".join(lines) + "\n"


class Budget:
    ends = 0.0
    runs = 0      # tools started
    steps = 0     # steps taken in them
    updates = 0   # updates whose progress queries were checked
    worst_gap = 0.0
    worst_pause = 0.0  # outcome to pause, where the monitor ends by itself


class Update:
    """What the model knows about one running update."""

    def __init__(self, number, result, runs_ms, monitor_ends_at_once, monitor_stuck):
        self.number = number            # its place among the run's updates
        self.result = result            # what it returns unless aborted
        self.runs_ms = runs_ms          # how long its transfer runs
        self.started = time.monotonic()
        self.monitor_ends_at_once = monitor_ends_at_once
        self.monitor_stuck = monitor_stuck  # in a query that never returns, soon
        self.abort_asked = False        # ESC or a stop sent while it ran
        self.pasted = False
        self.queued = 0                 # keys sent during it: the monitor reads one a cycle


class Dialogue:
    """The tool, the model, and the steps it takes; start() begins a run."""

    def __init__(self):
        self.run = None
        self.mode = "idle"
        self.failed = False
        self.update = None
        self.scenario = None

    # ---- the tool ----

    def start(self, scenario):
        self.scenario = scenario
        Budget.runs += 1
        if VERBOSE:
            print(f"run: {scenario}", flush=True)
        self.run = Run(scenario=scenario_text(scenario), in_shell=True, timeout=SCREEN_WAIT)
        self.run.to_tool()
        self.ip = None          # the stored temporary IP
        self.update = None
        self.updates = 0
        self.host = None
        self.expect(MENU, timeout=SCREEN_WAIT + 3)
        self.mode = "menu"

    def teardown(self):
        try:
            if self.run is not None and not self.failed:
                self.end_run()
        finally:
            if self.run is not None:
                self.run.close()
            self.run = None

    def end_run(self):
        """Out of whatever the steps left the tool in, the ordinary way."""
        while self.mode != "ended":
            if self.mode == "update":
                self.update_ends()
            elif self.mode == "line":
                self.interrupt()
            elif self.mode == "menu":
                self.esc_in_the_menu()
            else:
                self.key_at_a_pause(b"x")

    def tool_ended(self, status):
        """The tool has ended with status, the terminal as before it, and
        every blocking call returned; what it showed last."""
        got, restored, shown = self.run.shell_end(timeout=SCREEN_WAIT + 2)
        assert got == status, f"exit status {got}, not {status}"
        assert restored, "the terminal was left changed"
        self.check_blocking_calls(self.run.log())
        self.mode = "ended"
        return shown

    def expect(self, text, timeout=None):
        return self.run.expect(text, timeout=SCREEN_WAIT if timeout is None else timeout)

    def check_blocking_calls(self, log):
        """Each blocking call has returned before the next call of the main
        thread, and before the tool ended."""
        open_call = None
        for c in log:
            if c.name == "return":
                name = c.args.split()[0]
                assert open_call == name, f"{name} returned, but {open_call} was running"
                open_call = None
            elif c.name != "s_updState":
                assert open_call is None, f"{c.name} called while {open_call} had not returned"
                if c.name in BLOCKING:
                    open_call = c.name
        assert open_call is None, f"{open_call} never returned"

    # Every rule marks the run failed until it has finished, so that the
    # teardown does not check a run that a failed step left anywhere.
    def step(self, what):
        self.failed = True
        Budget.steps += 1
        note(what)
        if VERBOSE:
            print(f"  {self.mode}: {what}", flush=True)

    def done(self):
        self.failed = False

    # ---- the menu ----

    def menu_key(self, key):
        sent, action = key
        if (action == "u" and self.updates >= 3
                and (self.scenario["state_hang"] or self.scenario["state_hang_after"] is not None)):
            # Each such update leaves a monitor stuck in the library; four
            # would leave the next update without one, which the model does
            # not follow.
            sent, action = b"x", None
        if action == "quit":
            self.esc_in_the_menu()
            return
        if action == "interrupt":
            self.interrupt()
            return
        self.step(f"menu key {sent!r}")
        self.run.send(sent)
        if action is None:
            self.expect(CLEAR)
            self.expect(MENU)
        elif action == "d":
            shown = self.expect(PAUSE)
            assert b"Detected 3 LAN-Interfaces" in shown, shown[-300:]
            self.mode = "pause"
        elif action == "i":
            self.ip = None
            self.expect(b"Type free IP for temp. usage during update\r\n")
            self.expect(b"Enter max. 16 Characters and press return:\r\n")
            self.mode, self.prompt = "line", "menu-ip"
        elif action == "c":
            self.expect(b"This will update the HF-Chip on the LAN-Interface with Firmware:")
            self.expect(b"Enter max. 16 Characters and press return:\r\n")
            self.mode, self.prompt = "line", "hf-ip"
        else:
            self.expect(b"This will update the LAN-Interface with Firmware:")
            if self.ip is None:
                self.expect(b"Type free IP for temp. usage during update\r\n")
                self.expect(b"Enter max. 16 Characters and press return:\r\n")
                self.mode, self.prompt = "line", "update-ip"
            else:
                self.expect(f"IP {self.ip} will be assigned to the Interface during update\r\n")
                self.expect(b"Enter max. 18 Characters and press return:\r\n")
                self.mode, self.prompt = "line", "mac"
        self.done()

    def no_key_in_the_menu(self, noise):
        # Nothing to draw; the next key must still act at once.
        self.step(f"no key {noise!r} in the menu")
        self.run.send(noise)
        time.sleep(0.15)
        self.run.send(b"x")
        self.expect(CLEAR)
        self.expect(MENU)
        self.done()

    def esc_in_the_menu(self):
        self.step("ESC in the menu")
        self.run.esc()
        self.expect(PAUSE)
        self.mode = "final-pause"
        self.done()

    # ---- typed lines ----

    def prompt_kind(self):
        return {"update-ip": "ip", "menu-ip": "ip"}.get(self.prompt, self.prompt)

    def type_line(self, pick, end, noise):
        kind = self.prompt_kind()
        text = LINES[kind][pick % len(LINES[kind])]
        size = SIZES[kind]
        count = count_of(text, size)
        stored = text[:size - 3]
        self.step(f"line {text!r} at the {self.prompt} prompt, noise {noise!r}, end {end!r}")
        # Noise inside the line is no part of it.
        half = len(text) // 2
        self.run.send(text[:half].encode() + noise + text[half:].encode() + end)
        if self.prompt in ("update-ip", "menu-ip", "hf-ip") and count < 7:
            self.expect(b"IP to short\r\nExit")
            if self.prompt == "menu-ip":
                self.expect(CLEAR)
                self.expect(MENU)
                self.mode = "menu"
            else:
                self.expect(PAUSE)
                self.mode = "pause"
        elif self.prompt == "menu-ip":
            self.ip = stored
            self.expect(CLEAR)
            self.expect(MENU)
            self.mode = "menu"
        elif self.prompt == "update-ip":
            self.ip = stored
            self.expect(b"Type MAC\r\nExample: 0A-0B-AA-2C-D5-96\r\n")
            self.expect(b"Enter max. 18 Characters and press return:\r\n")
            self.prompt = "mac"
        elif self.prompt == "mac":
            if count != 17:
                self.expect(b"MAC wrong len!\r\n" + PAUSE)
                self.mode = "pause"
            else:
                self.start_update(stored)
        elif self.prompt == "hf-ip":
            self.host = stored
            self.expect(b"Enter max. 5 Characters and press return:\r\n")
            self.prompt = "port"
        else:
            self.flash(count, stored)
        self.done()

    def noise_at_a_prompt(self, noise):
        if noise == CTRL_C:
            self.interrupt()
            return
        # Read and dropped by the line editor: the next line counts as typed.
        self.step(f"noise {noise!r} at the {self.prompt} prompt")
        self.run.send(noise)
        time.sleep(0.05)
        self.done()

    def flash(self, count, port):
        if count < 2:
            self.expect(b"Port-No to short\r\nExit" + PAUSE)
            self.mode = "pause"
            return
        self.expect(f"Connecting to Host: {self.host}\r\n")
        result = self.scenario["connect_result"]
        if result is None:
            result = (-1 if self.host not in SIM_IPS else -2 if port != "6767" else 0)
        if result != 0:
            self.expect(f"e_connectClient ERROR: {result}\r\n".encode() + PAUSE)
            self.mode = "pause"
            return
        self.expect(b"Flashing ...\r\n")
        self.expect(b"Flashing HF-Chip OK\r\n" + PAUSE,
                    timeout=SCREEN_WAIT + self.scenario["write_ms"] / 1000)
        self.mode = "hf-pause"

    # ---- the interface update ----

    def start_update(self, mac):
        s = self.scenario
        result, runs = s["update_result"], s["update_ms"]
        if result is None:
            result = (-1 if not valid_mac(mac) else -2 if not valid_ip(self.ip)
                      else -3 if mac.upper() not in SIM_MACS else 0)
            if result != 0:
                runs = 0
        self.updates += 1
        hang_after = s["state_hang_after"] is not None
        self.update = Update(self.updates, result, runs, s["progress"] == "100" and not hang_after,
                             hang_after)
        if runs > 0:
            # A transfer runs: the monitor's header is out before it ends.
            self.expect(HEAD)
        self.mode = "update"

    def update_runs_on(self, margin_ms=500):
        """The update's transfer runs on for a while yet (by the clock)."""
        u = self.update
        # After an abort request the update may end at any moment.
        return (self.mode == "update" and u.runs_ms > 0 and not u.abort_asked
                and (time.monotonic() - u.started) * 1000 < u.runs_ms - margin_ms * SLOW)

    # Preconditions look at the model alone, never at the clock, so that
    # Hypothesis draws the same steps when it replays them.
    def esc_during_the_update(self):
        # The monitor reads one key every 10 ms: an ESC behind many keys may
        # not be reached before the update ends.
        if not self.update_runs_on(margin_ms=500 + 15 * self.update.queued):
            # Too close to the update's end to say whether ESC reaches it.
            self.update_ends()
            return
        self.step("ESC during the update")
        self.run.esc()
        self.update.abort_asked = True
        self.done()

    def noise_during_the_update(self, noise):
        if CTRL_C in noise:
            self.interrupt()
            return
        if not self.update_runs_on():
            # The update is over or nearly: keys now would be for its pause.
            self.update_ends()
            return
        self.step(f"noise {noise!r} during the update")
        for n in noise:
            self.run.send(n)
            self.update.queued += 2
            time.sleep(0.03)
        self.done()

    def paste_during_the_update(self, n, seed):
        if not self.update_runs_on():
            self.update_ends()
            return
        self.step(f"a paste of {n} menu keys during the update")
        keys = random.Random(seed).choices(b"udciUDCI8x ", k=n)
        self.run.send(bytes(keys))
        self.update.pasted = True
        self.update.queued += n
        self.done()

    def update_ends(self):
        self.step("the update ends")
        self.finish_update(interrupted=False)
        self.done()

    def finish_update(self, interrupted):
        """The outcome, the monitor's end and the abort's fate. Interrupted,
        the tool then ends; else its pause comes."""
        u = self.update
        monitor_takes_it = (u.abort_asked and u.runs_ms > 0 and not u.monitor_ends_at_once
                            and not u.monitor_stuck)
        result = -4 if monitor_takes_it else u.result
        shown = self.expect(outcome_text(result), timeout=SCREEN_WAIT + u.runs_ms / 1000)
        outcome_seen = time.monotonic()
        if interrupted:
            after = self.tool_ended(STATUS_SIGINT)
        else:
            after = self.expect(PAUSE)
            waited = time.monotonic() - outcome_seen
            # The monitor ends by itself unless its queries never give an end
            # value or never come back (then the end wait stops it after its
            # second): the pause comes at once.
            # With state_hang a query after the update's end never comes
            # back: only a monitor that ended during the transfer escapes.
            may_hang = u.monitor_stuck or self.scenario["state_hang"] and not (
                u.monitor_ends_at_once and u.runs_ms > 0 and not u.abort_asked)
            # After the update the stand-in answers with 100 for success,
            # else the result itself: only a value outside 0 to 99 ends it.
            end_value = 100 if result == 0 else result
            ends_by_itself = not may_hang and (
                monitor_takes_it or u.monitor_ends_at_once
                or (self.scenario["progress"] is None and not 0 <= end_value <= 99))
            note(f"outcome to pause: {waited * 1000:.0f} ms")
            if ends_by_itself:
                Budget.worst_pause = max(Budget.worst_pause, waited)
                assert waited < 0.5 * SLOW, f"the pause came {waited:.3f} s after the outcome"
            self.mode = "update-pause"
        not_sent = u.abort_asked and u.runs_ms > 0 and not monitor_takes_it
        if not_sent:
            why = (b"the progress monitor was stuck in a library call." if u.monitor_stuck
                   else b"the progress monitor ended before it came to it.")
            assert NOT_SENT + why in shown + after, (shown + after)[-400:]
        else:
            assert NOT_SENT not in shown + after, (shown + after)[-400:]
        self.check_monitor(u, aborts=1 if monitor_takes_it else 0)

    def check_monitor(self, u, aborts):
        log = self.run.log()
        calls = [i for i, c in enumerate(log) if c.name == "s_updInterface"]
        start = calls[u.number - 1]
        stop = calls[u.number] if len(calls) > u.number else len(log)
        mine = log[start:stop]
        returned = [c.ms for c in mine if c.name == "return" and c.args.startswith("s_updInterface")]
        assert returned, "the update never returned"
        queries = [c for c in mine if c.name == "s_updState"]
        sent = len([c for c in queries if c.args == "1"])
        assert sent == aborts, f"{sent} abort requests, not {aborts}"
        if u.runs_ms == 0 or u.monitor_ends_at_once or u.monitor_stuck:
            return
        # The monitor queries every 10 ms from its start until it ends: by an
        # abort, or by an end value after the update returned.
        times = [c.ms for c in queries if c.args == "0" and c.ms <= returned[0]]
        if not u.abort_asked:
            times.append(returned[0])
        gaps = [b - a for a, b in zip(times, times[1:])]
        assert gaps, "no progress queries while the update ran"
        worst = max(gaps)
        note(f"progress queries: {len(times)}, longest pause {worst:.1f} ms")
        Budget.updates += 1
        Budget.worst_gap = max(Budget.worst_gap, worst)
        assert worst <= GAP_MS, f"the progress queries paused for {worst:.1f} ms"

    # ---- pauses ----

    def key_at_a_pause(self, key):
        if key == CTRL_C:
            self.interrupt()
            return
        self.step(f"key {key!r} at the {self.mode}")
        self.run.send(key)
        if self.mode == "final-pause":
            self.tool_ended(0)
            self.done()
            return
        if self.mode == "hf-pause":
            self.expect(b"e_shutdownClient: 0\r\n")
        self.expect(CLEAR)
        self.expect(MENU)
        if self.mode == "update-pause" and self.update.pasted:
            # Nothing typed during the update acts after it.
            calls = len(self.run.calls())
            try:
                late = self.run.child.read_nonblocking(65536, timeout=0.4)
            except pexpect.TIMEOUT:
                late = b""
            assert not late, f"keys of the update acted after it: {late[:200]!r}"
            assert len(self.run.calls()) == calls, "keys of the update called the library"
        self.mode = "menu"
        self.done()

    # ---- interrupts ----

    def interrupt(self):
        self.step(f"Ctrl+C in the {self.mode}")
        pid = self.run.tool_pid()
        if self.mode == "update":
            if not self.update_runs_on():
                # Too close to the update's end to say whether the stop
                # reaches it: the update ends first.
                self.finish_update(interrupted=False)
                self.done()
                return
            os.kill(pid, signal.SIGINT)
            self.expect(STOP_NOTICE)
            self.update.abort_asked = True
            self.finish_update(interrupted=True)
        elif self.mode == "hf-pause":
            os.kill(pid, signal.SIGINT)
            self.expect(b"e_shutdownClient: 0\r\n")
            self.tool_ended(STATUS_SIGINT)
        else:
            os.kill(pid, signal.SIGINT)
            self.tool_ended(STATUS_SIGINT)
        self.done()

    # ---- which steps the model allows where ----

    def take(self, which, a, b):
        """One step: which picks among the steps that the model allows now,
        a and b pick its keys, lines and counts."""
        pick = lambda items, n: items[n % len(items)]
        steps = {
            "menu": [lambda: self.menu_key(pick(MENU_KEYS, a)),
                     lambda: self.menu_key(pick(MENU_KEYS, a)),
                     lambda: self.no_key_in_the_menu(pick(NO_KEYS, a))],
            "line": [lambda: self.type_line(a, pick([b"\r", b"\n"], b),
                                            pick([b""] * 8 + NOISE, b // 2)),
                     lambda: self.type_line(a, b"\r", b""),
                     lambda: self.noise_at_a_prompt(pick(NOISE + [CTRL_C], a))],
            "update": [lambda: self.update_ends(),
                       lambda: self.noise_during_the_update(
                           [pick(NOISE + [CTRL_C], a >> k) for k in range(1 + b % 4)]),
                       lambda: self.paste_during_the_update(1 + a % 700, b)],
        }
        pause = [lambda: self.key_at_a_pause(pick(PAUSE_KEYS, a))]
        for mode in ("pause", "update-pause", "hf-pause", "final-pause"):
            steps[mode] = pause
        allowed = list(steps.get(self.mode, []))
        if self.mode == "update" and self.update.runs_ms > 0:
            allowed.append(self.esc_during_the_update)
        if allowed:
            allowed[which % len(allowed)]()


STEPS = st.lists(st.tuples(st.integers(0, 11), st.integers(0, 9999), st.integers(0, 9999)),
                 min_size=6, max_size=24)


def run_for(seed_value, seconds, label):
    Budget.ends = time.monotonic() + seconds
    Budget.runs = Budget.steps = Budget.updates = 0
    Budget.worst_gap = Budget.worst_pause = 0.0
    print(f"random dialogue, {label} seed {seed_value}, {seconds:.0f} s", flush=True)
    started = time.monotonic()

    @seed(seed_value)
    @settings(max_examples=max(2, int(seconds / 4)), deadline=None, database=None,
              suppress_health_check=list(HealthCheck), verbosity=Verbosity.normal,
              report_multiple_bugs=False,
              phases=PHASES)
    @given(scenario=scenarios, steps=STEPS)
    def dialogue(scenario, steps):
        machine = Dialogue()
        try:
            machine.start(scenario)
            for which, a, b in steps:
                if machine.run is None or machine.mode == "ended":
                    break
                machine.take(which, a, b)
        finally:
            machine.teardown()

    dialogue()
    print(f"random dialogue, {label} seed {seed_value}: passed in "
          f"{time.monotonic() - started:.0f} s: "
          f"{Budget.runs} runs of the tool, {Budget.steps} steps, {Budget.updates} updates "
          f"checked, longest pause between progress queries {Budget.worst_gap:.1f} ms, "
          f"outcome to pause at most {Budget.worst_pause * 1000:.0f} ms", flush=True)


class RandomDialogue(unittest.TestCase):
    def test_random_dialogues_keep_every_rule(self):
        if WINE:
            self.skipTest("the random dialogue runs on a POSIX terminal")
        run_for(FIXED_SEED, SECONDS / 2, "fixed")
        run_for(random.SystemRandom().randrange(2 ** 32), SECONDS / 2, "random")


if __name__ == "__main__":
    unittest.main(verbosity=2)
