"""Start-up, the ways out, and the terminal's settings after each."""

import os
import signal
import time

from harness import (BINARY, MENU, MENU_SCREEN, PAUSE, SERVICE_MENU_SCREEN, STARTUP_SLEEP,
                     STATUS_MINUS_ONE, WINE, ToolTest, main, visible)

BANNER = b"***LAN-Interface flash-tool***\nRead manual for help!\n"
VERSION = b"***Using VEXA_DLL.dll Vers.# 3.2.1-sim***\n"


def paths_shown(run, second_path):
    """The screen in the start-up's two-second wait, once the second path
    has come; from the tool's first row."""
    run.expect(b"**" + second_path.encode() + b"**\r\n")
    return run.start_screen()


class Startup(ToolTest):
    def test_two_paths_then_menu_then_esc_and_a_key_end_with_status_0(self):
        run = self.run_tool()
        run.expect(b"***LAN-Interface flash-tool***\r\n")
        started = time.monotonic()
        paths = (b"Using FW-Files:\n**" + run.fw.encode() + b"**\n**" + run.hf.encode() +
                 b"**\n\n\n")
        self.assertScreen(paths_shown(run, run.hf), BANNER + VERSION + paths)
        shown = run.expect(b"----------")
        self.assertGreaterEqual(time.monotonic() - started, STARTUP_SLEEP - 0.2)
        if not WINE:
            self.assertEqual(visible(shown), b"\n\n[cls]")
        run.expect(MENU)
        # The clear leaves the menu alone on the screen, the cursor below it.
        self.assertScreen(run.screen(), MENU_SCREEN)
        self.assertEqual(run.quit(), 0)
        self.assertEqual([c.name for c in run.calls()], ["e_getDLLversion"])

    def test_missing_paths_wait_then_use_the_defaults(self):
        run = self.run_tool(args=[])
        run.expect(PAUSE)
        missing = BANNER + VERSION + b"No path to FW-Files in function-call\n[pause]"
        self.assertScreen(run.start_screen(), missing)
        run.send("x")
        self.assertScreen(paths_shown(run, "dongle.bin"), missing +
                          b"[key]Using FW-Files:\n**firmware.bin**\n**dongle.bin**\n\n\n")
        run.to_menu()
        self.assertEqual(run.quit(), 0)

    def test_service_switch_shows_the_line_and_the_menu_entry(self):
        run = self.run_tool(args=["fw.bin", "hf.bin", "s"])
        run.expect(b"** MAC Special **\r\n")
        self.assertShows(b"**hf.bin**\n\n\n** MAC Special **\n", run.start_screen(),
                         at_cursor=True)
        run.expect(MENU)
        self.assertScreen(run.screen(), SERVICE_MENU_SCREEN)
        self.assertEqual(run.quit(), 0)

    def test_no_version_ends_with_minus_one_after_a_key(self):
        run = self.run_tool(scenario="version = <null>\n")
        run.expect(PAUSE)
        self.assertScreen(run.start_screen(), BANNER + b"vexa_client.dll not present\nQuit\n[pause]")
        run.send("x")
        self.assertEqual(run.wait_exit(), STATUS_MINUS_ONE)

    def test_quoted_path_with_blanks_is_one_argument(self):
        run = self.run_tool(command_line='"my dir/fw v2.bin" hf.bin')
        self.assertShows(b"**my dir/fw v2.bin**\n**hf.bin**\n", paths_shown(run, "hf.bin"))
        run.to_menu()
        self.assertEqual(run.quit(), 0)


class TerminalRestored(ToolTest):
    """The shell's terminal settings are the same after the tool. The
    interrupts, at the menu and elsewhere, are in test_interrupts."""

    def test_esc_and_a_key_restore_the_terminal(self):
        run = self.run_tool(in_shell=True)
        run.to_tool()
        run.to_menu()
        run.esc()
        run.expect(PAUSE)
        run.send("x")
        self.assertEqual(run.shell_end()[:2], (0, True))

    def test_a_signal_ignored_by_whoever_started_it_stays_ignored(self):
        run = self.run_tool(shell=f'trap "" HUP; exec "{BINARY}" fw.bin hf.bin')
        run.to_menu()
        os.kill(run.child.pid, signal.SIGHUP)
        time.sleep(0.3)
        self.assertTrue(run.child.isalive())
        self.assertEqual(run.quit(), 0)


if __name__ == "__main__":
    main()
