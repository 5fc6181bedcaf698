"""The model that the random dialogue (test_dialogue.py) checks the tool
against: which keys the menu, the prompts and the pauses see, what a typed
line counts and stores, which result the simulated library gives, what the
screen shows for it, and what becomes of an interface update, of its progress
monitor (polling, ended, stuck in the library, or never started: the
stand-in's state across a run decides) and of an abort asked for during it."""

import re

from harness import SIM_MACS

HEAD = b"press <ESC> to cancel flash\r\nFlash-progress:\r\n"
SIM_IPS = ["192.168.1.10", "192.168.1.11", "192.168.1.123"]
BLOCKING = ["s_updInterface", "e_connectClient", "e_writeDongleUserFlash", "s_setSNOMAC"]
NOT_SENT = b"The abort could not be sent to the library: "
STOP_NOTICE = b"Interrupted: stopping the update"
# The notice when the monitor is stuck in the library: no abort can be sent.
STUCK_NOTICE = b"Interrupted: the update cannot be stopped: the library does not answer"
NO_MONITOR = (b"No progress display: the progress monitor could not be started, and ESC "
              b"cannot abort this update.\r\n")
NO_MONITOR_NOTICE = b"Interrupted: the update cannot be stopped (no progress monitor runs)"

# The rest of an escape sequence belongs to it when it comes within this
# time of the sequence's last byte.
SEQUENCE_WAIT_MS = 40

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


def outcome_lines(code):
    """The outcome of an update, line by line (each one print)."""
    if code == 0:
        return [b"Update OK\r\n"]
    line = RESULT_LINES.get(code, f"Unknown Error-Code: {code}")
    return [f"Update failed. Code: {code}\r\n".encode(), f"{line}\r\n".encode()]


def valid_ip(text):
    parts = text.split(".")
    return len(parts) == 4 and all(p.isdigit() and int(p) <= 255 for p in parts)


def valid_mac(text):
    return re.fullmatch(r"[0-9A-Fa-f]{2}(-[0-9A-Fa-f]{2}){5}", text) is not None


def scenario_text(s):
    """The stand-in's scenario file for a scenario of the strategy."""
    lines = [f"update_ms = {s['update_ms']}", f"write_ms = {s['write_ms']}",
             f"identify_delay_ms = {s['identify_delay_ms']}"]
    for key in ("progress", "update_result", "connect_result", "state_hang_after"):
        if s[key] is not None:
            lines.append(f"{key} = {s[key]}")
    if s["hang_after"] is not None:
        lines.append(f"hang = s_updState {s['hang_after']}")
    if s["state_hang"]:
        lines.append("state_hang = 1")
    return "\n".join(lines) + "\n"


def connect_result(scenario, host, port):
    """What e_connectClient returns for the typed host and port."""
    result = scenario["connect_result"]
    if result is None:
        result = (-1 if host not in SIM_IPS else -2 if port != "6767" else 0)
    return result


# Monitors stuck in the library at once; with that many the next update
# runs without one.
MONITOR_SLOTS = 4
# A monitor that polls through a transfer has made at least this many calls
# before any key that a step sends can reach it. Every count after which the
# scenarios make s_updState hang lies below it.
MANY_CALLS = 5

# What becomes of an update's progress monitor.
NONE = "none"      # none started: four earlier ones are stuck in the library
ENDS = "ends"      # its queries give an end value before any key reaches it
STUCK = "stuck"    # a call of it never returns, before any key reaches it
POLLS = "polls"    # it polls for the whole transfer and reads the keys

NOT_SENT_WHY = {
    NONE: b"no progress monitor ran.",
    STUCK: b"the progress monitor was stuck in a library call.",
    ENDS: b"the progress monitor ended before it came to it.",
}


class Monitor:
    def __init__(self, fate, calls=0):
        self.fate = fate
        self.calls = calls  # ENDS, STUCK: its s_updState calls, the stuck one included

    def __repr__(self):
        return f"{self.fate}({self.calls})" if self.calls else self.fate


class Library:
    """The stand-in across one run of the tool, as far as it decides what the
    progress monitors see: the s_updState calls it has had (at least; exact
    while no monitor has polled through a transfer), the progress queries
    among them, and how many monitors are stuck in it (least and most)."""

    def __init__(self, scenario):
        self.scenario = scenario
        for key in ("hang_after", "state_hang_after"):
            assert scenario[key] is None or scenario[key] < MANY_CALLS
        progress = scenario["progress"]
        self.progress = [int(v) for v in progress.split(",")] if progress else None
        self.calls = 0
        self.queries = 0
        self.stuck_least = self.stuck_most = 0

    def monitor_known(self):
        """Whether the model can say if the next update gets a monitor."""
        return self.stuck_least >= MONITOR_SLOTS or self.stuck_most < MONITOR_SLOTS

    def hangs(self, calls, queries, transfer_over):
        s = self.scenario
        return ((s["hang_after"] is not None and calls >= s["hang_after"])
                or (s["state_hang_after"] is not None and queries >= s["state_hang_after"])
                or (s["state_hang"] and transfer_over))

    def monitor_for(self, runs_ms, result):
        """The monitor of an update whose transfer runs runs_ms (0: the
        update returns at once with result). Its first MANY_CALLS calls, one
        every 10 ms, are over before an ESC or a stop comes: those wait
        100 ms from the update's start."""
        if self.stuck_least >= MONITOR_SLOTS:
            return Monitor(NONE)
        calls, queries = self.calls, self.queries
        for n in range(1, MANY_CALLS + 1):
            if self.hangs(calls, queries, transfer_over=runs_ms == 0):
                return Monitor(STUCK, n)
            calls, queries = calls + 1, queries + 1
            if self.progress:
                value = self.progress[min(n, len(self.progress)) - 1]
            else:
                # The transfer's own progress, then the update's end value.
                value = 50 if runs_ms > 0 else result
            if not 0 <= value <= 99:
                return Monitor(ENDS, n)
        return Monitor(POLLS)

    def update_over(self, u):
        """The stand-in after the update u and its end wait."""
        m = u.monitor
        if m.fate == STUCK:
            self.stuck_least += 1
            self.stuck_most += 1
            # A call stuck in hang = s_updState N never counts as a query.
            stuck_in_hang = self.scenario["hang_after"] is not None and (
                self.calls + m.calls - 1 >= self.scenario["hang_after"])
            self.calls += m.calls
            self.queries += m.calls - 1 if stuck_in_hang else m.calls
        elif m.fate == ENDS:
            self.calls += m.calls
            self.queries += m.calls
        elif m.fate == POLLS:
            self.calls += MANY_CALLS
            self.queries += MANY_CALLS
            if self.scenario["state_hang"] and u.runs_ms > 0:
                # Its first query after the transfer never comes back. One
                # that took an abort has ended, unless the transfer ended
                # between the abort and the query of its last cycle.
                self.stuck_most += 1
                if not u.abort_reached():
                    self.stuck_least += 1


class Update:
    """What the model knows about one running update."""

    def __init__(self, number, result, runs_ms, monitor, started):
        self.number = number            # its place among the run's updates
        self.result = result            # what it returns unless aborted
        self.runs_ms = runs_ms          # how long its transfer runs
        self.monitor = monitor
        self.started = started
        self.abort_asked = False        # ESC or a stop sent while it ran
        self.pasted = False
        self.queued = 0                 # keys sent during it: the monitor reads one a cycle

    @classmethod
    def start(cls, library, number, mac, ip, started):
        """The update that the stand-in runs for this MAC and temporary IP."""
        scenario = library.scenario
        result, runs = scenario["update_result"], scenario["update_ms"]
        if result is None:
            result = (-1 if not valid_mac(mac) else -2 if not valid_ip(ip)
                      else -3 if mac.upper() not in SIM_MACS else 0)
            if result != 0:
                runs = 0
        return cls(number, result, runs, library.monitor_for(runs, result), started)

    def abort_reached(self):
        """The abort asked for reaches the library through a running monitor."""
        return self.abort_asked and self.runs_ms > 0 and self.monitor.fate == POLLS

    def shown_result(self):
        return -4 if self.abort_reached() else self.result

    def monitor_ends_by_itself(self, scenario):
        """The monitor ends without being stopped, so the pause comes at once."""
        fate = self.monitor.fate
        if fate == ENDS:
            return True
        if fate != POLLS or scenario["state_hang"]:
            # Stuck in a call, none, or (state_hang) stuck in its first query
            # after the transfer: unless an abort ended it first, but then
            # the transfer may end between the abort and its last query.
            return False
        if self.abort_reached():
            return True
        # After the update the stand-in answers with 100 for success, else
        # the result itself: only a value outside 0 to 99 ends it. Forced
        # answers are all in 0 to 99 here, else the monitor would have ended.
        result = self.shown_result()
        end_value = 100 if result == 0 else result
        return scenario["progress"] is None and not 0 <= end_value <= 99

    def not_sent_reason(self):
        """Why an abort asked for could not reach the library, or None."""
        if not self.abort_asked or self.abort_reached():
            return None
        return NOT_SENT_WHY[self.monitor.fate]

    def outcome_whole(self):
        """No monitor prints while the outcome does: it has none, or it ended
        or got stuck early in a transfer. Else the monitor's prints may come
        between the outcome's lines."""
        return self.monitor.fate == NONE or (self.runs_ms > 0 and self.monitor.fate != POLLS)

    def queries_checked(self):
        """The monitor polls for the whole transfer: its queries' pauses count."""
        return self.runs_ms > 0 and self.monitor.fate == POLLS
