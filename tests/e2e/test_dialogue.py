"""A random dialogue with the real tool: Hypothesis drives lanflash in a
pseudo-terminal with random sequences of menu keys, control keys, typed lines
of every length class, keys that name no key, modified keys, pastes, library
results, delays and stuck calls from the stand-in's scenario, runs of updates,
ESC and interrupts; keys with escape sequences go whole or in pieces, as a
slow terminal sends them. After every step the screen must be what the model
(dialogue_model.py) says, the line that an abort could not be sent, and why,
included: exactly when the progress monitor was stuck in the library, had
ended, or was never started. At the end of each update and of each run the
call log must hold:

- every blocking library call has returned before the next one starts and
  before the tool ends;
- exactly one abort request per update in which ESC or a stop reached a
  running monitor, none otherwise; no progress query where no monitor runs;
- while an update runs, the progress queries never pause for longer than
  LANFLASH_DIALOGUE_GAP_MS (100 ms);
- the terminal's settings are the same after the run as before it.

A failure is shrunk to a short sequence of steps that Hypothesis prints. In
CI (CI set) shrinking is left out, since it may take many minutes: the first
failing sequence and its seed are printed, and the seed replays it here, where
it is shrunk (give it the time it took there, or more).

Environment:
  LANFLASH_DIALOGUE_SECONDS  time for the random runs (default 60): examples
                             start, and take steps, while it lasts; the first
                             half runs the fixed seed, the rest a random one,
                             which is printed
  LANFLASH_DIALOGUE_SEED     the fixed seed (default 15); a printed random
                             seed here replays that run
  LANFLASH_DIALOGUE_GAP_MS   longest pause between progress queries (100)
  LANFLASH_DIALOGUE_SLOW     factor for screen waits, for sanitizer builds (1)
"""

import collections
import os
import random
import signal
import time
import unittest

import pexpect
from hypothesis import HealthCheck, Phase, Verbosity, given, note, reject, seed, settings
from hypothesis import strategies as st
from hypothesis.errors import UnsatisfiedAssumption

from dialogue_model import (BLOCKING, CTRL_C, HEAD, LINES, MENU_KEYS, MODIFIED_KEYS, NO_KEYS,
                            NO_MONITOR, NO_MONITOR_NOTICE, NOISE, NONE, NOT_SENT, PAUSE_KEYS,
                            SEQUENCE_WAIT_MS, SIZES, STOP_NOTICE, STUCK, STUCK_NOTICE, Library,
                            Update, connect_result, count_of, outcome_lines, scenario_text)
from harness import CLEAR, MENU, PAUSE, WINE, Run

SECONDS = float(os.environ.get("LANFLASH_DIALOGUE_SECONDS", "60"))
FIXED_SEED = int(os.environ.get("LANFLASH_DIALOGUE_SEED", "15"))
GAP_MS = float(os.environ.get("LANFLASH_DIALOGUE_GAP_MS", "100"))
SLOW = float(os.environ.get("LANFLASH_DIALOGUE_SLOW", "1"))
SCREEN_WAIT = 6 * SLOW
STATUS_SIGINT = 128 + signal.SIGINT
VERBOSE = os.environ.get("LANFLASH_DIALOGUE_VERBOSE") == "1"
PHASES = [Phase.generate] if os.environ.get("CI") else [Phase.generate, Phase.shrink]

# Keys with escape sequences go a byte at a time, whole, or their ESC first
# and the rest after a gap, as a terminal or a slow connection delivers
# them; the gaps stay well within the wait for the rest of a sequence.
# Hypothesis draws first choices most: bytes 16 ms apart, which spread a
# sequence of four bytes or more past that wait.
SPLITS = ["bytes", "whole", "esc first"]
SPLIT_GAPS_MS = [16, 4, 10, 22]

# The progress monitor's fate comes from the first four: answers that end
# it at its first or second query, or never; a query (state_hang_after) or
# any s_updState call (hang_after) that never returns from the run's fourth,
# first or third on; a query after a transfer that never returns. Hypothesis
# draws first choices most: there, the monitor ends at once, or its first
# call hangs.
scenarios = st.fixed_dictionaries({
    "update_ms": st.sampled_from([1500, 300, 1500]),
    "progress": st.sampled_from([None, "100", None, "30, -2", "10, 20, 50"]),
    "state_hang_after": st.sampled_from([None, None, None, None, None, 3]),
    "hang_after": st.sampled_from([None, 0, None, None, 2]),
    "state_hang": st.booleans(),
    "update_result": st.sampled_from([None, None, -7, 3]),
    "connect_result": st.sampled_from([None, None, -1]),
    "write_ms": st.sampled_from([0, 300]),
    "identify_delay_ms": st.sampled_from([0, 300]),
})


class Budget:
    ends = 0.0
    runs = 0      # tools started
    steps = 0     # steps taken in them
    updates = 0   # updates whose progress queries were checked
    split = 0     # keys sent in pieces
    dropped = 0   # examples dropped: a key's pieces came too far apart
    not_sent = collections.Counter()  # aborts that could not be sent, by the monitor's fate
    reached = 0   # aborts that reached the library
    worst_gap = 0.0
    worst_pause = 0.0  # outcome to pause, where the monitor ends by itself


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
        # Each step waits for what its keys do; pexpect's own pause before
        # every write only takes time.
        self.run.child.delaybeforesend = None
        self.run.to_tool()
        self.ip = None          # the stored temporary IP
        self.update = None
        self.updates = 0
        self.library = Library(scenario)
        self.host = None
        self.how = ("whole", 0)  # how the step's keys are written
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

    def send_key(self, key):
        """Sends one key the way the step says (self.how): whole, or an
        escape sequence in pieces with gaps well within the wait for its
        rest, which must make no difference. A gap that the machine
        stretched near that wait leaves the key's reading open: the example
        is dropped."""
        split, gap_ms = self.how
        if split == "whole" or len(key) < 2 or not key.startswith(b"\x1b"):
            self.run.send(key)
            return
        pieces = [key[:1], key[1:]] if split == "esc first" else [key[i:i + 1] for i in range(len(key))]
        Budget.split += 1
        child = self.run.child
        # pexpect sleeps before each write unless told otherwise.
        delay, child.delaybeforesend = child.delaybeforesend, None
        try:
            sent = None
            for piece in pieces:
                if sent is not None:
                    time.sleep(gap_ms / 1000)
                    if (time.monotonic() - sent) * 1000 > SEQUENCE_WAIT_MS - 4:
                        Budget.dropped += 1
                        reject()
                sent = time.monotonic()
                child.send(piece)
        finally:
            child.delaybeforesend = delay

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

    def tell(self, what):
        note(what)
        if VERBOSE:
            print(f"    {what}", flush=True)

    def how_told(self, *keys):
        """How the step writes its keys, where that is in pieces."""
        split, gap_ms = self.how
        if split == "whole" or not any(k.startswith(b"\x1b") and len(k) > 1 for k in keys):
            return ""
        return f", sent {split} {gap_ms} ms apart"

    # ---- the menu ----

    def menu_key(self, key):
        sent, action = key
        if action == "u" and not self.library.monitor_known():
            # Whether the update gets a monitor hangs on a race that the
            # model cannot tell.
            sent, action = b"x", None
        if action == "quit":
            self.esc_in_the_menu()
            return
        if action == "interrupt":
            self.interrupt()
            return
        self.step(f"menu key {sent!r}{self.how_told(sent)}")
        self.send_key(sent)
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
        self.step(f"no key {noise!r} in the menu{self.how_told(noise)}")
        self.send_key(noise)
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
        self.step(f"line {text!r} at the {self.prompt} prompt, noise {noise!r}, end {end!r}"
                  f"{self.how_told(noise)}")
        # Noise inside the line is no part of it.
        half = len(text) // 2
        self.run.send(text[:half].encode())
        self.send_key(noise)
        self.run.send(text[half:].encode() + end)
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
        self.step(f"noise {noise!r} at the {self.prompt} prompt{self.how_told(noise)}")
        self.send_key(noise)
        time.sleep(0.05)
        self.done()

    def flash(self, count, port):
        if count < 2:
            self.expect(b"Port-No to short\r\nExit" + PAUSE)
            self.mode = "pause"
            return
        self.expect(f"Connecting to Host: {self.host}\r\n")
        result = connect_result(self.scenario, self.host, port)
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
        self.updates += 1
        self.update = Update.start(self.library, self.updates, mac, self.ip, time.monotonic())
        self.tell(f"update {self.updates}: monitor {self.update.monitor}")
        if self.update.monitor.fate == NONE:
            self.expect(NO_MONITOR)
        elif self.update.runs_ms > 0:
            # A transfer runs: the monitor's header is out before it ends.
            self.expect(HEAD)
        self.mode = "update"

    def updates_in_a_row(self, n, picks):
        """n updates from the menu to their pause and back (mostly for an
        unknown MAC, which costs no transfer), then one more that is left
        running, often with an ESC at once: enough of them leave four
        monitors stuck in the library, and the last runs without one. Keys,
        noise in the MAC and the key at the pause are drawn by picks; 0 takes
        the first of each, and the ESC."""
        draw = random.Random(picks)
        choose = lambda items: draw.choice(items) if picks else items[0]
        u_keys = [k for k in MENU_KEYS if k[1] == "u"]
        macs = [LINES["mac"].index("0A-0B-AA-2C-D5-00")] * 3 + [0]
        for k in range(n + 1):
            if (self.mode != "menu" or not self.library.monitor_known()
                    or time.monotonic() > Budget.ends):
                return
            self.menu_key(choose(u_keys))
            if self.prompt == "update-ip":
                self.type_line(0, b"\r", b"")
            last = k == n
            self.type_line(0 if last else choose(macs), b"\r", choose([b""] * 4 + MODIFIED_KEYS))
            if not last:
                self.update_ends()
                self.key_at_a_pause(choose(PAUSE_KEYS[:-1]))
            elif self.mode == "update" and self.update.runs_ms > 0 and choose([True, False]):
                self.esc_during_the_update()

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
        self.step(f"noise {noise!r} during the update{self.how_told(*noise)}")
        for n in noise:
            self.send_key(n)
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
        result = u.shown_result()
        lines = outcome_lines(result)
        if u.outcome_whole():
            lines = [b"".join(lines)]
        shown = self.expect(lines[0], timeout=SCREEN_WAIT + u.runs_ms / 1000)
        for line in lines[1:]:
            shown += self.expect(line)
        outcome_seen = time.monotonic()
        if interrupted:
            after = self.tool_ended(STATUS_SIGINT)
        else:
            after = self.expect(PAUSE)
            waited = time.monotonic() - outcome_seen
            note(f"outcome to pause: {waited * 1000:.0f} ms")
            if u.monitor_ends_by_itself(self.scenario):
                Budget.worst_pause = max(Budget.worst_pause, waited)
                assert waited < 0.5 * SLOW, f"the pause came {waited:.3f} s after the outcome"
            self.mode = "update-pause"
        # The abort's fate: sent, or the one line that says why not, after
        # the outcome.
        why = u.not_sent_reason()
        if why is not None:
            assert NOT_SENT not in shown and after.count(NOT_SENT) == 1, (shown + after)[-400:]
            assert NOT_SENT + why + b"\r\n" in after, (shown + after)[-400:]
            Budget.not_sent[u.monitor.fate] += 1
        else:
            assert NOT_SENT not in shown + after, (shown + after)[-400:]
        Budget.reached += u.abort_reached()
        self.check_monitor(u, aborts=1 if u.abort_reached() else 0)
        self.library.update_over(u)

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
        if u.monitor.fate == NONE:
            assert not queries, f"{len(queries)} calls of s_updState, with no monitor"
        if not u.queries_checked():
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
        self.step(f"key {key!r} at the {self.mode}{self.how_told(key)}")
        self.send_key(key)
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
            # Not before the monitor's first calls, which decide its fate (an
            # ESC waits as long before it is sent).
            time.sleep(max(0.0, self.update.started + 0.1 - time.monotonic()))
            os.kill(pid, signal.SIGINT)
            fate = self.update.monitor.fate
            self.expect(NO_MONITOR_NOTICE if fate == NONE else
                        STUCK_NOTICE if fate == STUCK else STOP_NOTICE)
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

    def take(self, which, a, b, how):
        """One step: which picks among the steps that the model allows now,
        a and b pick its keys, lines and counts, how the way its keys are
        written."""
        pick = lambda items, n: items[n % len(items)]
        self.how = (pick(SPLITS, how), pick(SPLIT_GAPS_MS, how // len(SPLITS)))
        steps = {
            "menu": [lambda: self.updates_in_a_row(a % 6, b),
                     lambda: self.menu_key(pick(MENU_KEYS, a)),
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
        if self.mode == "update" and self.update.runs_ms > 0:
            # ESC first and once more: the abort and its fate are what the
            # update's checks are most about.
            steps["update"] = [self.esc_during_the_update] + steps["update"] + [
                self.esc_during_the_update]
        pause = [lambda: self.key_at_a_pause(pick(PAUSE_KEYS, a))]
        for mode in ("pause", "update-pause", "hf-pause", "final-pause"):
            steps[mode] = pause
        allowed = steps.get(self.mode, [])
        if allowed:
            allowed[which % len(allowed)]()


STEPS = st.lists(st.tuples(st.integers(0, 11), st.integers(0, 9999), st.integers(0, 9999),
                           st.integers(0, 11)),
                 min_size=6, max_size=24)


def run_for(seed_value, seconds, label):
    Budget.ends = time.monotonic() + seconds
    Budget.runs = Budget.steps = Budget.updates = Budget.split = Budget.reached = 0
    Budget.dropped = 0
    Budget.not_sent = collections.Counter()
    Budget.worst_gap = Budget.worst_pause = 0.0
    print(f"random dialogue, {label} seed {seed_value}, {seconds:.0f} s", flush=True)
    started = time.monotonic()

    # Examples start, and take steps, while the time lasts; each takes at
    # least the tool's two seconds of start-up. Once one has failed, its
    # shrinking runs every example it tries to its end.
    @seed(seed_value)
    @settings(max_examples=max(2, int(seconds / 2)), deadline=None, database=None,
              suppress_health_check=list(HealthCheck), verbosity=Verbosity.normal,
              report_multiple_bugs=False,
              phases=PHASES)
    @given(scenario=scenarios, steps=STEPS)
    def dialogue(scenario, steps):
        if time.monotonic() > Budget.ends:
            reject()
        machine = Dialogue()
        try:
            machine.start(scenario)
            for which, a, b, how in steps:
                if machine.run is None or machine.mode == "ended" or time.monotonic() > Budget.ends:
                    break
                machine.take(which, a, b, how)
        except UnsatisfiedAssumption:
            raise
        except BaseException:
            Budget.ends = float("inf")
            raise
        finally:
            machine.teardown()

    dialogue()
    print(f"random dialogue, {label} seed {seed_value}: passed in "
          f"{time.monotonic() - started:.0f} s: "
          f"{Budget.runs} runs of the tool, {Budget.steps} steps, {Budget.updates} updates "
          f"checked, longest pause between progress queries {Budget.worst_gap:.1f} ms, "
          f"outcome to pause at most {Budget.worst_pause * 1000:.0f} ms, {Budget.split} keys "
          f"sent in pieces ({Budget.dropped} runs dropped for a stretched gap); aborts: "
          f"{Budget.reached} sent, not sent with the monitor {dict(Budget.not_sent)}", flush=True)


def default_interrupts():
    """The tool keeps SIGINT and SIGQUIT ignored where whoever started it
    ignored them, as a background job's commands have them: its runs here
    must start with them at their defaults, or no Ctrl+C ends it."""
    if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
        signal.signal(signal.SIGINT, signal.default_int_handler)
    if signal.getsignal(signal.SIGQUIT) == signal.SIG_IGN:
        signal.signal(signal.SIGQUIT, signal.SIG_DFL)


class RandomDialogue(unittest.TestCase):
    def test_random_dialogues_keep_every_rule(self):
        if WINE:
            self.skipTest("the random dialogue runs on a POSIX terminal")
        default_interrupts()
        run_for(FIXED_SEED, SECONDS / 2, "fixed")
        run_for(random.SystemRandom().randrange(2 ** 32), SECONDS / 2, "random")


if __name__ == "__main__":
    unittest.main(verbosity=2)
