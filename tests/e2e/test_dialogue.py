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
import signal
import time
import unittest

import pexpect
from hypothesis import HealthCheck, Phase, Verbosity, given, note, seed, settings
from hypothesis import strategies as st

from dialogue_model import (BLOCKING, CTRL_C, HEAD, LINES, MENU_KEYS, NO_KEYS, NOISE, NOT_SENT,
                            PAUSE_KEYS, SIZES, STOP_NOTICE, Update, connect_result, count_of,
                            outcome_text, scenario_text)
from harness import CLEAR, MENU, PAUSE, WINE, Run

SECONDS = float(os.environ.get("LANFLASH_DIALOGUE_SECONDS", "60"))
FIXED_SEED = int(os.environ.get("LANFLASH_DIALOGUE_SEED", "15"))
GAP_MS = float(os.environ.get("LANFLASH_DIALOGUE_GAP_MS", "100"))
SLOW = float(os.environ.get("LANFLASH_DIALOGUE_SLOW", "1"))
SCREEN_WAIT = 6 * SLOW
STATUS_SIGINT = 128 + signal.SIGINT
VERBOSE = os.environ.get("LANFLASH_DIALOGUE_VERBOSE") == "1"
PHASES = [Phase.generate] if os.environ.get("CI") else [Phase.generate, Phase.shrink]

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


class Budget:
    ends = 0.0
    runs = 0      # tools started
    steps = 0     # steps taken in them
    updates = 0   # updates whose progress queries were checked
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
        self.update = Update.start(self.scenario, self.updates, mac, self.ip, time.monotonic())
        if self.update.runs_ms > 0:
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
        result = u.shown_result()
        shown = self.expect(outcome_text(result), timeout=SCREEN_WAIT + u.runs_ms / 1000)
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
        why = u.not_sent_reason()
        if why is not None:
            assert NOT_SENT + why in shown + after, (shown + after)[-400:]
        else:
            assert NOT_SENT not in shown + after, (shown + after)[-400:]
        self.check_monitor(u, aborts=1 if u.monitor_takes_it() else 0)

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
