"""Interrupts end to end: Ctrl+C, SIGTERM, SIGHUP, SIGQUIT and a closed
terminal, at the menu and inside every device write. Outside a write the
tool ends at once; inside one the library call always returns, the device is
left as the library finishes it, and the tool ends by the interrupt after."""

import os
import re
import signal
import threading
import time
from concurrent.futures import ThreadPoolExecutor

from harness import (BINARY, MENU, PAUSE, SIM_MACS, STATUS_INTERRUPTED, WINE, Run, ToolTest, main,
                     returns_in, wine_cannot)

CALL_MS = 1500  # how long each slow library call takes
SETTLE = 0.3    # into a call before the interrupt comes
END_BOUND = 5.0 # most seconds from the library's return to the tool's end

SCENARIO = (f"update_ms = 4000\nconnect_ms = {CALL_MS}\nwrite_ms = {CALL_MS}\n"
            f"setsnomac_ms = {CALL_MS}\n")



def at_menu(run):
    run.to_menu()
    time.sleep(0.2)


def mid_transfer(run):
    run.to_menu()
    run.answer("u", "192.168.1.50", SIM_MACS[0])
    run.expect(b"%\r")
    time.sleep(SETTLE)


def hf_dialogue(run):
    run.to_menu()
    run.answer("c", "192.168.1.10", "6767")


def mid_connect(run):
    hf_dialogue(run)
    run.wait_for_call("e_connectClient")
    time.sleep(SETTLE)


def mid_write(run):
    hf_dialogue(run)
    run.wait_for_call("e_writeDongleUserFlash")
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
    run.wait_for_call("s_setSNOMAC")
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
    if way == "ctrl-c" and not WINE:
        run.send("ctrl-c")
    elif way == "closed terminal":
        run.hang_up()
    else:
        # Wine turns SIGINT to the tool's process into CTRL_C_EVENT.
        os.kill(run.tool_pid(), WAYS[way])


def run_case(place, way):
    """Runs one case; returns what was seen. The checks are the caller's."""
    drive, waited_call, repeat = PLACES[place]
    hung_up = way == "closed terminal"
    run = Run(scenario=SCENARIO, in_shell=not hung_up and not WINE, service=place == "setsnomac")
    try:
        if run.in_shell:
            run.to_tool()
        drive(run)
        seen = {"place": place, "way": way, "calls_before": len(run.calls())}
        watch = None
        returned = {}

        def note_return():
            while "at" not in returned and not returned.get("stop"):
                if run.returns(waited_call):
                    returned["at"] = time.monotonic()
                time.sleep(0.005)

        if waited_call:
            watch = threading.Thread(target=note_return, daemon=True)
            watch.start()
        sent = time.monotonic()
        interrupt(run, way)
        if repeat and not hung_up:
            time.sleep(0.2)
            interrupt(run, way)
        seen["restored"] = None
        if hung_up:
            deadline = sent + CALL_MS / 1000 + 15
            while run.ended() is None and time.monotonic() < deadline:
                time.sleep(0.01)
            ended = time.monotonic()
            seen["status"], seen["screen"] = run.ended(), None
        elif WINE:
            run.expect(run.prompt, timeout=CALL_MS / 1000 + 30)
            ended = time.monotonic()
            seen["screen"] = run.screen()
            seen["status"] = run.cmd_status()
        else:
            status, restored, _ = run.shell_end(timeout=CALL_MS / 1000 + 15)
            ended = time.monotonic()
            seen["status"], seen["restored"], seen["screen"] = status, restored, run.screen()
        if watch:
            returned["stop"] = True
            watch.join()
            if "at" not in returned and run.returns(waited_call):
                returned["at"] = ended  # it came between two looks
        seen["to_return"] = returned["at"] - sent if "at" in returned else None
        seen["to_end"] = ended - sent
        seen["log"] = run.log()
        seen["calls"] = run.calls()
        return seen
    finally:
        run.close()


class Interrupts(ToolTest):
    def assertOutcome(self, screen, lines):
        """The update's outcome, each line a row of its own; between them at
        most the progress monitor's last row (its value, or its line end),
        which it may print at the same time."""
        rows = [screen.rows.index(line) if line in screen.rows else None for line in lines]
        self.assertNotIn(None, rows, screen)
        for above, below in zip(rows, rows[1:]):
            between = screen.rows[above + 1:below]
            self.assertTrue(below > above and len(between) <= 1 and
                            all(re.fullmatch(r"(-?\d+%)?", row) for row in between), screen)

    def check(self, seen):
        place, way = seen["place"], seen["way"]
        sig = WAYS[way]
        calls, log = seen["calls"], seen["log"]
        names = [c.name for c in calls]
        if way == "closed terminal":
            self.assertEqual(seen["status"], -sig)
        elif WINE:
            self.assertEqual(seen["status"], STATUS_INTERRUPTED)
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
        if way != "closed terminal":
            self.assertEqual(seen["screen"].count("Interrupted:"), 1, seen["screen"])
        if place == "transfer":
            aborts = [c for c in calls if c.name == "s_updState" and c.args == "1"]
            self.assertEqual(len(aborts), 1)
            self.assertEqual(returns_in(log, "s_updInterface"), [-4])
            if way != "closed terminal":
                self.assertOutcome(seen["screen"], ["Update failed. Code: -4",
                                                    "Update aborted by user"])
                self.assertNotShown("Press any key", seen["screen"])
        if place == "connect":
            self.assertEqual(returns_in(log, "e_connectClient"), [0])
            self.assertNotIn("e_writeDongleUserFlash", names)
            self.assertEqual(names[-2:], ["e_connectClient", "e_shutdownClient"])
        if place == "write":
            self.assertEqual(returns_in(log, "e_writeDongleUserFlash"), [0])
            self.assertEqual(names[-3:], ["e_writeDongleUserFlash", "e_resetDongle",
                                          "e_shutdownClient"])
            write_return = next(c.ms for c in log if c.name == "return" and
                                c.args.startswith("e_writeDongleUserFlash "))
            self.assertGreater(next(c.ms for c in calls if c.name == "e_shutdownClient"),
                               write_return)
        if place == "open wait":
            self.assertEqual(names[seen["calls_before"]:], ["e_shutdownClient"])
        if place in ("connect", "write", "open wait"):
            self.assertEqual(names.count("e_shutdownClient"), 1)
            if way != "closed terminal":
                self.assertShows(b"\ne_shutdownClient: 0\n", seen["screen"])
        if place == "setsnomac":
            self.assertEqual(returns_in(log, "s_setSNOMAC"), [0])
            if way != "closed terminal":
                self.assertShows(b"\nConfig-Erg: 0\n", seen["screen"])

    def test_every_interrupt_at_every_place(self):
        ways = [way for way in WAYS if not wine_cannot("interrupt: " + way)]
        cases = [(place, way) for place in PLACES for way in ways]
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
