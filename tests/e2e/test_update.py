"""The interface firmware update with its progress monitor, end to end."""

import os
import signal
import time

import pexpect

from harness import (MENU, PAUSE, SIM_MACS, STATUS_INTERRUPTED, WINE, ToolTest, main, percentages,
                     shows, visible)

HEAD = b"press <ESC> to cancel flash\r\nFlash-progress:\r\n"
# From the update's start to the monitor's first progress query.
FIRST_QUERY_BOUND_MS = 500


class InterfaceUpdate(ToolTest):
    def assertPauseWaits(self, run, message):
        """Nothing more comes while the pause waits for a new key (on a POSIX
        terminal, where anything printed arrives at once)."""
        if WINE:
            return
        try:
            late = run.child.read_nonblocking(4096, timeout=0.5)
        except pexpect.TIMEOUT:
            late = b""
        self.assertEqual(late, b"", message)

    def assertProgressBesideTheOutcome(self, screen, outcome, last_value):
        """Below the monitor's head, its progress line showing the last value
        alone and the outcome's line, in either order (both threads print
        at once); then the empty line before the pause, and the cursor
        after the pause's prompt."""
        value = f"{last_value}%"
        orders = [f"{value}\n{outcome}", f"{outcome}\n{value}"]
        shown = [shows(HEAD + f"{lines}\n\n[pause]".encode(), screen, at_cursor=True)
                 for lines in orders]
        self.assertNotEqual(shown, [None, None], f"neither of {orders} below the head, "
                            f"with the pause after them:\n{screen!r}")

    def start_update(self, scenario, mac=SIM_MACS[0]):
        run = self.run_tool(scenario=scenario)
        run.to_menu()
        run.send("u")
        run.expect(b"Enter max. 16 Characters and press return:\r\n")
        run.line("192.168.1.50")
        run.expect(b"Enter max. 18 Characters and press return:\r\n")
        run.line(mac)
        run.expect(HEAD)
        return run

    def test_full_update_shows_progress_and_the_new_version(self):
        run = self.start_update("update_ms = 800\n")
        progress = run.expect(b"Update OK\r\n")
        values = percentages(progress)
        self.assertGreater(len(values), 5)
        self.assertEqual(values, sorted(values))
        self.assertTrue(all(0 <= v <= 100 for v in values))
        run.expect(b"\r\n" + PAUSE)
        # The values overwrote one another in one line: the last one, the
        # end value 100, shows.
        self.assertProgressBesideTheOutcome(run.screen(), "Update OK", 100)
        updates = run.calls("s_updInterface")
        self.assertEqual(len(updates), 1)
        self.assertEqual(updates[0].args, f'"{SIM_MACS[0]}" "192.168.1.50" "{run.fw}"')
        # The monitor polled through the update: its first query came while
        # the update ran, soon after its start (one 10 ms cycle nominally; the
        # bound allows a busy machine and Wine fifty times that).
        returned = next(c.ms for c in run.log()
                        if c.name == "return" and c.args.startswith("s_updInterface "))
        queries = [c.ms for c in run.calls("s_updState")]
        self.assertLess(queries[0], returned)
        self.assertLess(queries[0] - updates[0].ms, FIRST_QUERY_BOUND_MS)
        self.assertGreater(len([ms for ms in queries if ms < returned]), 5)
        run.back_to_menu()
        run.send("d")
        run.expect(PAUSE)
        report = run.screen()
        self.assertShows(b"MAC: 00:0A:1B:2C:3D:4E:\nIP: 192.168.1.10.", report)
        self.assertShows(b"Networkname: LAB-NORTH\nPort-No: 6767\nDHCP-Client: Y\n"
                         b"Server-Version: 1.04\nFirmware-Version: 2.11\n", report)
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)

    def test_esc_aborts_once_and_keys_during_the_update_never_reach_the_menu(self):
        run = self.start_update("update_ms = 20000\n")
        run.expect(b"%\r")
        run.send("d", "i", "c", gap=0.1)
        run.esc()
        run.expect(b"Update failed. Code: -4\r\nUpdate aborted by user\r\n")
        run.expect(b"\r\n" + PAUSE)
        self.assertEqual(len([c for c in run.calls("s_updState") if c.args == "1"]), 1)
        run.back_to_menu()
        time.sleep(0.5)
        self.assertEqual(run.calls("s_identify"), [])
        self.assertEqual(run.calls("e_connectClient"), [])
        self.assertEqual(run.quit(), 0)

    def test_keys_that_name_no_key_leave_the_progress_running(self):
        run = self.start_update("update_ms = 1500\n")
        run.expect(b"%\r")
        # A focus report, keypad 5 in its three forms, Alt+-, Alt+Enter.
        for key in (b"\x1b[I", b"\x1b[O", b"\x1b[E", b"\x1bOE", b"\x1b[G", b"\x1b-", b"\x1b\r"):
            run.send(key)
            time.sleep(0.1)
        run.expect(b"Update OK\r\n")
        shown = time.monotonic()
        run.expect(b"\r\n" + PAUSE)
        waited = time.monotonic() - shown
        returned = run.returns("s_updInterface")
        self.assertEqual(returned, [0])
        log = run.log()
        end = next(c.ms for c in log if c.name == "return")
        queries = [c.ms for c in log if c.name == "s_updState" and c.ms <= end] + [end]
        gaps = sorted(b - a for a, b in zip(queries, queries[1:]))
        print(f"\n  {len(queries) - 1} progress queries, median gap {gaps[len(gaps) // 2]:.1f} ms, "
              f"longest {gaps[-1]:.1f} ms; outcome to pause {waited * 1000:.0f} ms")
        # One query every 10 ms through the keys (a stalled monitor would
        # leave seconds); bounds loose enough for a busy machine and Wine.
        self.assertLess(gaps[-1], 1000 if WINE else 250)
        self.assertGreater(len(queries), 30)
        # The monitor ends with the update: the pause follows the outcome at
        # once (nominally within a 10 ms cycle), not after the end wait.
        self.assertLess(waited, 0.8)
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)

    def test_600_keys_typed_during_an_update_act_on_nothing_after_it(self):
        run = self.start_update("update_ms = 800\n")
        run.expect(b"%\r")
        run.send(b"udci8" * 120)
        run.expect(b"Update OK\r\n")
        run.expect(b"\r\n" + PAUSE)
        # The pause waits for a new key: none of the 600 ends it.
        self.assertPauseWaits(run, "a key typed during the update ended the pause")
        calls = len(run.calls())
        run.back_to_menu()
        time.sleep(0.5)
        self.assertEqual(len(run.calls()), calls, "keys typed during the update called the library")
        self.assertEqual(run.calls("s_updInterface")[1:], [])
        self.assertEqual(run.calls("s_identify") + run.calls("e_connectClient"), [])
        self.assertEqual(run.quit(), 0)

    def test_an_esc_that_a_stuck_monitor_cannot_send_is_reported_and_the_outcome_stays(self):
        run = self.start_update("update_ms = 1500\nstate_hang_after = 20\n")
        # The monitor's 21st query never comes back.
        deadline = time.monotonic() + (30 if WINE else 5)
        while len(run.calls("s_updState")) < 21 and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(len(run.calls("s_updState")), 21)
        run.esc()
        run.expect(b"Update OK\r\n")
        run.expect(PAUSE)
        self.assertShows(b"Update OK\nThe abort could not be sent to the library: the progress "
                         b"monitor was stuck in a library call.\n\n[pause]", run.screen(),
                         at_cursor=True)
        self.assertEqual([c.args for c in run.calls("s_updState") if c.args == "1"], [])
        # "Update OK" stays until a new key: the ESC does not end the pause.
        self.assertPauseWaits(run, "the ESC typed during the update ended the pause")
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)

    def test_the_notice_of_a_stop_says_that_a_stuck_monitor_cannot_stop_the_update(self):
        run = self.start_update("update_ms = 1500\nstate_hang_after = 20\n")
        deadline = time.monotonic() + (30 if WINE else 5)
        while len(run.calls("s_updState")) < 21 and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(len(run.calls("s_updState")), 21)
        # Wine turns SIGINT to the tool's process into CTRL_C_EVENT.
        os.kill(run.tool_pid(), signal.SIGINT)
        run.expect(b"Update OK\r\n")
        screen = run.screen()
        self.assertEqual(screen.count("Interrupted: the update cannot be stopped: the library does "
                                      "not answer;"), 1, screen)
        self.assertNotShown("stopping the update", screen)
        self.assertEqual([c.args for c in run.calls("s_updState") if c.args == "1"], [])
        status = run.wait_exit(timeout=10)
        self.assertEqual(status, STATUS_INTERRUPTED if WINE else -signal.SIGINT)

    def test_progress_that_never_ends_is_stopped_after_about_a_second(self):
        run = self.start_update("update_ms = 300\nprogress = 10, 20, 50\n")
        run.expect(b"Update OK\r\n")
        ended = time.monotonic()
        run.expect(PAUSE)
        waited = time.monotonic() - ended
        self.assertGreater(waited, 0.9)
        self.assertLess(waited, 2.5)
        queries = len(run.calls("s_updState"))
        time.sleep(0.3)
        self.assertEqual(len(run.calls("s_updState")), queries, "the monitor still polls")
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)

    def test_a_progress_query_that_never_returns_does_not_hang_the_tool(self):
        run = self.start_update("update_ms = 300\nstate_hang = 1\n")
        run.expect(b"Update OK\r\n")
        ended = time.monotonic()
        run.expect(PAUSE)
        self.assertLess(time.monotonic() - ended, 2.5)
        run.back_to_menu()
        # The next actions still work.
        run.send("d")
        run.expect(PAUSE)
        self.assertShows(b"---\nDetected 3 LAN-Interfaces\n---\n", run.screen())
        run.back_to_menu()
        run.answer("c", "192.168.1.10", "6767")
        run.expect(b"Flashing HF-Chip OK\r\n" + PAUSE)
        run.send("x")
        run.expect(b"e_shutdownClient: 0\r\n")
        run.expect(MENU)
        self.assertEqual(run.quit(), 0)

    def test_first_values_that_end_the_monitor_at_once(self):
        for first in (100, -5):
            with self.subTest(first=first):
                run = self.start_update(f"update_ms = 500\nprogress = {first}\n")
                shown = run.expect(b"Update OK\r\n")
                if not WINE:
                    self.assertEqual(visible(shown), f"{first}%\r\n".encode())
                run.expect(b"\r\n" + PAUSE)
                # The monitor has ended long before the update's outcome.
                self.assertShows(HEAD + f"{first}%\nUpdate OK\n\n[pause]".encode(),
                                 run.screen(), at_cursor=True)
                self.assertEqual(len(run.calls("s_updState")), 1)
                run.back_to_menu()
                self.assertEqual(run.quit(), 0)

    def test_refused_mac_keeps_the_ip_for_the_next_update(self):
        run = self.run_tool(scenario="update_ms = 200\n")
        run.to_menu()
        run.answer("u", "192.168.1.50", "0A-0B")
        run.expect(b"MAC wrong len!\r\n" + PAUSE)
        run.back_to_menu()
        run.send("u")
        run.expect(b"IP 192.168.1.50 will be assigned to the Interface during update\r\n")
        run.expect(b"press return:\r\n")
        run.line(SIM_MACS[2])
        run.expect(b"Update OK\r\n")
        run.expect(PAUSE)
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)

    def test_shift_f2_starts_the_update_as_u_does(self):
        run = self.run_tool()
        run.to_menu()
        # xterm's Shift+F2: the PC console's code for it is a capital U.
        run.send(b"\x1b[1;2Q")
        run.expect(b"This will update the LAN-Interface with Firmware:\r\n")
        run.expect(b"Enter max. 16 Characters and press return:\r\n")
        run.line("1.2")
        run.expect(b"IP to short\r\nExit" + PAUSE)
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)


if __name__ == "__main__":
    main()
