"""Interrupts end to end: Ctrl+C, SIGTERM, SIGHUP, SIGQUIT and a closed
terminal, at the menu and inside every device write. Outside a write the
tool ends at once; inside one the library call always returns, the device is
left as the library finishes it, and the tool ends by the interrupt after."""

import os
import signal
import time
from concurrent.futures import ThreadPoolExecutor

from harness import BINARY, MENU, PAUSE, SIM_MACS, Run, ToolTest, main, visible

CALL_MS = 1500  # how long each slow library call takes
SETTLE = 0.3    # into a call before the interrupt comes
END_BOUND = 5.0 # most seconds from the library's return to the tool's end

SCENARIO = (f"update_ms = 4000\nconnect_ms = {CALL_MS}\nwrite_ms = {CALL_MS}\n"
            f"setsnomac_ms = {CALL_MS}\n")


def wait_for_call(run, name, timeout=10):
    deadline = time.monotonic() + timeout
    while not run.calls(name):
        if time.monotonic() > deadline:
            raise AssertionError(f"{name} was never called")
        time.sleep(0.01)


def at_menu(run):
    run.to_menu()
    time.sleep(0.2)


def mid_transfer(run):
    run.to_menu()
    run.send("u")
    run.expect(b"press return:\r\n")
    run.line("192.168.1.50")
    run.expect(b"press return:\r\n")
    run.line(SIM_MACS[0])
    run.expect(b"%\r")
    time.sleep(SETTLE)


def hf_dialogue(run):
    run.to_menu()
    run.send("c")
    run.expect(b"press return:\r\n")
    run.line("192.168.1.10")
    run.expect(b"press return:\r\n")
    run.line("6767")


def mid_connect(run):
    hf_dialogue(run)
    wait_for_call(run, "e_connectClient")
    time.sleep(SETTLE)


def mid_write(run):
    hf_dialogue(run)
    wait_for_call(run, "e_writeDongleUserFlash")
    time.sleep(SETTLE)


def at_open_wait(run):
    hf_dialogue(run)
    run.expect(b"Flashing HF-Chip OK\r\n" + PAUSE, timeout=10)
    time.sleep(0.2)


def mid_setsnomac(run):
    run.to_menu()
    run.send("8")
    for answer in (SIM_MACS[1], "00-0A-1B-2C-3D-77", "B77777"):
        run.expect(b"press return:\r\n")
        run.line(answer)
    wait_for_call(run, "s_setSNOMAC")
    time.sleep(SETTLE)


# Where the interrupt comes: how to get there, the call the tool waits on
# (None: nothing is protected there), and whether a second interrupt comes
# while that call still runs.
PLACES = {
    "menu": (at_menu, None, False),
    "transfer": (mid_transfer, "s_updInterface", False),
    "connect": (mid_connect, "e_connectClient", True),
    "write": (mid_write, "e_writeDongleUserFlash", True),
    "open wait": (at_open_wait, None, False),
    "setsnomac": (mid_setsnomac, "s_setSNOMAC", True),
}

# How the interrupt comes, and the signal the tool must end by.
WAYS = {
    "ctrl-c": signal.SIGINT,
    "sigterm": signal.SIGTERM,
    "sighup": signal.SIGHUP,
    "sigquit": signal.SIGQUIT,
    "closed terminal": signal.SIGHUP,
}


def interrupt(run, way):
    if way == "ctrl-c":
        run.send("ctrl-c")
    elif way == "closed terminal":
        run.hang_up()
    else:
        os.kill(run.tool_pid(), WAYS[way])


def returned_at(run, name):
    """Python's clock when the log first shows name's return, or None."""
    return next((time.monotonic() for c in run.log()
                 if c.name == "return" and c.args.split()[0] == name), None)


def run_case(place, way):
    """Runs one case; returns what was seen. The checks are the caller's."""
    drive, waited_call, repeat = PLACES[place]
    service = place == "setsnomac"
    hung_up = way == "closed terminal"
    run = Run(scenario=SCENARIO, in_shell=not hung_up, service=service)
    try:
        if not hung_up:
            run.to_tool()
        drive(run)
        calls_before = len(run.calls())
        sent = time.monotonic()
        interrupt(run, way)
        if repeat and not hung_up:
            time.sleep(0.2)
            interrupt(run, way)
        seen = {"place": place, "way": way, "calls_before": calls_before}
        # Watch for the library's return and the tool's end.
        returned = None
        deadline = sent + CALL_MS / 1000 + 15
        shown = run.child.buffer
        while time.monotonic() < deadline:
            if waited_call and returned is None:
                returned = returned_at(run, waited_call)
            if hung_up:
                status = run.ended()
                if status is not None:
                    seen["status"], seen["restored"] = status, None
                    break
                time.sleep(0.01)
            else:
                try:
                    shown += run.child.read_nonblocking(65536, timeout=0.01)
                except Exception:
                    pass
                if b"STATUS=" in shown:
                    break
        ended = time.monotonic()
        if not hung_up:
            run.child.before = b""
            status_text = shown[shown.index(b"STATUS="):]
            rest = status_text.split(b"\n", 1)
            seen["status"] = int(rest[0][len(b"STATUS="):].strip())
            after = rest[1].strip() if len(rest) > 1 else b""
            if not after:
                after = run.expect(b"\n").strip()
            seen["restored"] = after.split()[0] == run.settings_before
        if waited_call and returned is None:
            returned = returned_at(run, waited_call)
        seen["screen"] = visible(shown)
        seen["to_return"] = None if returned is None else returned - sent
        seen["to_end"] = ended - sent
        seen["log"] = run.log()
        seen["calls"] = run.calls()
        return seen
    finally:
        run.close()


class Interrupts(ToolTest):
    def check(self, seen):
        place, way = seen["place"], seen["way"]
        sig = WAYS[way]
        calls, log = seen["calls"], seen["log"]
        names = [c.name for c in calls]
        if way == "closed terminal":
            self.assertEqual(seen["status"], -sig)
        else:
            self.assertEqual(seen["status"], 128 + sig)
            self.assertTrue(seen["restored"], "terminal settings differ after the tool")
        _, waited_call, _ = PLACES[place]
        if waited_call:
            self.assertIsNotNone(seen["to_return"], f"{waited_call} never returned")
            self.assertLess(seen["to_end"] - seen["to_return"], END_BOUND)
        if place == "menu":
            self.assertEqual(names, ["e_getDLLversion"])
            return
        returns = {c.args.split()[0]: int(c.args.split()[1]) for c in log if c.name == "return"}
        if way != "closed terminal":
            self.assertEqual(seen["screen"].count(b"Interrupted:"), 1)
        if place == "transfer":
            aborts = [c for c in calls if c.name == "s_updState" and c.args == "1"]
            self.assertEqual(len(aborts), 1)
            self.assertEqual(returns["s_updInterface"], -4)
            if way != "closed terminal":
                self.assertIn(b"Update failed. Code: -4\nUpdate aborted by user\n", seen["screen"])
                self.assertNotIn(PAUSE, seen["screen"])
        if place == "connect":
            self.assertEqual(returns["e_connectClient"], 0)
            self.assertNotIn("e_writeDongleUserFlash", names)
            self.assertEqual(names[-2:], ["e_connectClient", "e_shutdownClient"])
        if place == "write":
            self.assertEqual(returns["e_writeDongleUserFlash"], 0)
            self.assertEqual(names[-3:], ["e_writeDongleUserFlash", "e_resetDongle",
                                          "e_shutdownClient"])
            write_return = next(c.ms for c in log if c.name == "return")
            self.assertGreater(next(c.ms for c in calls if c.name == "e_shutdownClient"),
                               write_return)
        if place == "open wait":
            self.assertEqual(names[seen["calls_before"]:], ["e_shutdownClient"])
        if place in ("connect", "write", "open wait"):
            self.assertEqual(names.count("e_shutdownClient"), 1)
            if way != "closed terminal":
                self.assertIn(b"e_shutdownClient: 0\n", seen["screen"])
        if place == "setsnomac":
            self.assertEqual(returns["s_setSNOMAC"], 0)
            if way != "closed terminal":
                self.assertIn(b"Config-Erg: 0\n", seen["screen"])

    def test_every_interrupt_at_every_place(self):
        cases = [(place, way) for place in PLACES for way in WAYS]
        with ThreadPoolExecutor(max_workers=3) as pool:
            futures = [(case, pool.submit(run_case, *case)) for case in cases]
            figures = []
            for (place, way), future in futures:
                with self.subTest(place=place, way=way):
                    seen = future.result()
                    figures.append(seen)
                    self.check(seen)
        print("\nplace       way              signal->return  signal->end")
        for seen in figures:
            to_return = "-" if seen["to_return"] is None else f"{seen['to_return']:.3f} s"
            print(f"{seen['place']:<11} {seen['way']:<16} {to_return:>14}  {seen['to_end']:.3f} s")


class Suspend(ToolTest):
    def test_ctrl_z_in_a_transfer_suspends_only_once_the_update_has_returned(self):
        run = self.run_tool(shell="exec bash --norc --noprofile -i",
                            env={"PS1": "READY> ", "HISTFILE": "/dev/null"},
                            scenario="update_ms = 1500\n")
        run.expect(b"READY> ")
        run.line("stty -g > before.txt")
        run.expect(b"READY> ")
        run.line(f'"{BINARY}" "{run.fw}" "{run.hf}"')
        mid_transfer(run)
        run.send("ctrl-z")
        run.expect(b"Stopped")
        self.assertEqual(run.returns("s_updInterface"), [0], "the update was held frozen")
        self.assertIn(b"Update OK\r\n", run.child.before, "stopped before the outcome")
        run.expect(b"READY> ")
        run.line("stty -g > after.txt; cmp before.txt after.txt && echo SAME-SETTINGS")
        run.expect(b"SAME-SETTINGS")
        run.expect(b"READY> ")
        run.line("fg")
        # The closing pause comes after the suspend, and key mode is back.
        run.expect(PAUSE)
        run.send("x")
        run.expect(MENU)
        run.esc()
        run.expect(PAUSE)
        run.send("x")
        run.expect(b"READY> ")
        run.line("exit")


if __name__ == "__main__":
    main()
