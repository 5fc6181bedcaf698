"""A client library that crashes, hangs or hands back odd texts. The
operator is never trapped: a crash restores the terminal and names the call
that crashed, then ends the process by the same signal; a call that never
returns can be left deliberately, lets the machine sleep again past its
bound, and ends the process then when the terminal is gone; library texts
never reach the terminal as commands. Each case runs from a shell (dash) that repairs nothing, and
compares the terminal's settings before and after."""

import os
import signal
import time
from concurrent.futures import ThreadPoolExecutor

from harness import (CLEAR, MENU, PAUSE, SIM_MACS, STATUS_INTERRUPTED, WINE, Run, ToolTest,
                     main, wine_cannot)
from test_interrupts import hf_dialogue, interrupt, mid_transfer

SIGABRT_WINDOWS = 22
# How the process ends, by the way the library fails: (the status a shell
# or cmd sees, what the line says ended it).
if WINE:
    ENDINGS = {
        "crash": (-1073741819, b"(exception 0xC0000005)"),  # 0xC0000005, an access violation
        "abort": (3, b"(signal %d)" % SIGABRT_WINDOWS),       # the C runtime's abort()
        "overflow": (-1073741571, b"(exception 0xC00000FD)"),  # a used-up stack
    }
else:
    ENDINGS = {
        "crash": (128 + signal.SIGSEGV, b"(signal %d)" % signal.SIGSEGV),
        "overflow": (128 + signal.SIGSEGV, b"(signal %d)" % signal.SIGSEGV),
        "abort": (128 + signal.SIGABRT, b"(signal %d)" % signal.SIGABRT),
    }

HALF_WRITTEN = b"; the device may be half-written"
HINT = (b"Ctrl+C three more times within 2 seconds ends lanflash at once; the device may then "
        b"be half-written.")
CUT = b"lanflash: ended at once; the write was cut, the device may be half-written."


def start(scenario, service=False):
    run = Run(scenario=scenario, in_shell=not WINE, service=service)
    if run.in_shell:
        # The shell shows the terminal's settings before it starts the tool.
        run.settings_before = run.expect(b"\n").strip()
    return run


def finish(run, timeout=20):
    """The tool's end: its status, whether the terminal's settings are those
    from before it (None under Wine), and its last screen."""
    if WINE:
        run.expect(run.prompt, timeout=timeout)
        return run.cmd_status(), None, run.screen()
    status, restored, _ = run.shell_end(timeout=timeout)
    return status, restored, run.screen()


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False


def update_dialogue(run):
    run.to_menu()
    run.answer("u", "192.168.1.50", SIM_MACS[0])


def mac_dialogue(run):
    run.to_menu()
    run.send("8")
    for answer in (SIM_MACS[1], "00-0A-1B-2C-3D-77", "B77777"):
        run.expect(b"press return:\r\n")
        run.line(answer)


def detect(run):
    run.to_menu()
    run.send("d")


def at_start(run):
    pass


# Where the library crashes: the call, how to get there, and whether a
# device is being written then.
CRASH_PLACES = {
    "e_getDLLversion": (at_start, False),
    "e_connectClient": (hf_dialogue, True),
    "e_writeDongleUserFlash": (hf_dialogue, True),
    "s_updInterface": (update_dialogue, True),
    "s_updState": (update_dialogue, True),
    "s_identify": (detect, False),
    "s_setSNOMAC": (mac_dialogue, True),
}
# Which way each place fails; each way comes up at least once.
CRASH_CASES = [
    ("e_getDLLversion", "crash"),
    ("e_connectClient", "overflow"),
    ("e_writeDongleUserFlash", "crash"),
    ("e_writeDongleUserFlash", "abort"),
    ("s_updInterface", "crash"),
    ("s_updState", "abort"),
    ("s_identify", "crash"),
    ("s_identify", "overflow"),
    ("s_setSNOMAC", "abort"),
]


def crash_case(call, way):
    drive, writing = CRASH_PLACES[call]
    run = start(f"{way} = {call}\n", service=call == "s_setSNOMAC")
    try:
        drive(run)
        status, restored, shown = finish(run)
        return {"status": status, "restored": restored, "screen": shown}
    finally:
        run.close()


class Crashes(ToolTest):
    def test_a_crash_in_any_call_restores_the_terminal_names_the_call_and_ends_by_it(self):
        cases = [(call, way) for call, way in CRASH_CASES
                 if not wine_cannot(f"crash: {way}")]
        with ThreadPoolExecutor(max_workers=3) as pool:
            futures = [(case, pool.submit(crash_case, *case)) for case in cases]
            for (call, way), future in futures:
                with self.subTest(call=call, way=way):
                    seen = future.result()
                    status, ended_by = ENDINGS[way]
                    self.assertEqual(seen["status"], status)
                    if not WINE:
                        self.assertTrue(seen["restored"], "terminal settings differ after the tool")
                    line = (b"\nlanflash: the client library crashed in " + call.encode() + b" " +
                            ended_by + (HALF_WRITTEN if CRASH_PLACES[call][1] else b"") + b"\n")
                    self.assertShows(line, seen["screen"])
                    self.assertEqual(seen["screen"].count("lanflash: "), 1, seen["screen"])


# A call that never returns inside a device write: where, and how the
# operator stops.
HANGS = {
    "HF write": ("e_writeDongleUserFlash", hf_dialogue, "ctrl-c"),
    "interface update": ("s_updInterface", update_dialogue, "ctrl-c"),
    "MAC write": ("s_setSNOMAC", mac_dialogue, "sigterm"),
}
SPACED = 2.5  # seconds between single stops that must never cut


def hang_case(place):
    call, drive, way = HANGS[place]
    run = start(f"hang = {call}\n", service=call == "s_setSNOMAC")
    try:
        drive(run)
        run.wait_for_call(call)
        time.sleep(0.3)
        pid = run.tool_pid()
        seen = {}
        interrupt(run, way)
        # The first stop waits for the call, and says how to leave at once.
        run.expect(HINT)
        time.sleep(1.0)
        seen["after first"] = alive(pid)
        # Single stops seconds apart never force the end.
        for _ in range(3):
            time.sleep(SPACED)
            interrupt(run, way)
        # Before the burst, the spaced ones fall out of its window.
        time.sleep(SPACED)
        seen["after spaced"] = alive(pid)
        for _ in range(3):
            interrupt(run, way)
            time.sleep(0.1)
        sent = time.monotonic()
        seen["status"], seen["restored"], seen["screen"] = finish(run)
        seen["to end"] = time.monotonic() - sent
        seen["returns"] = run.returns(call)
        return seen
    finally:
        run.close()


class HungCalls(ToolTest):
    def test_three_more_stops_within_two_seconds_leave_a_hung_write(self):
        places = [p for p in HANGS if not wine_cannot("interrupt: " + HANGS[p][2])]
        with ThreadPoolExecutor(max_workers=3) as pool:
            futures = [(place, pool.submit(hang_case, place)) for place in places]
            for place, future in futures:
                with self.subTest(place=place):
                    seen = future.result()
                    _, _, way = HANGS[place]
                    self.assertTrue(seen["after first"], "the first stop ended the tool")
                    self.assertTrue(seen["after spaced"], "stops 2.5 s apart ended the tool")
                    if WINE:
                        self.assertEqual(seen["status"], STATUS_INTERRUPTED)
                    else:
                        sig = signal.SIGINT if way == "ctrl-c" else signal.SIGTERM
                        self.assertEqual(seen["status"], 128 + sig)
                        self.assertTrue(seen["restored"], "terminal settings differ after the tool")
                    self.assertShows(b"\n" + CUT + b"\n", seen["screen"])
                    self.assertEqual(seen["returns"], [], "the hung call returned")
                    self.assertLess(seen["to end"], 10 if WINE else 3)

    def test_a_stop_during_a_hung_detection_ends_at_once(self):
        # Outside a device write nothing holds the tool.
        run = start("hang = s_identify\n")
        self.addCleanup(run.close)
        detect(run)
        run.wait_for_call("s_identify")
        time.sleep(0.3)
        interrupt(run, "ctrl-c")
        status, restored, shown = finish(run)
        if WINE:
            self.assertEqual(status, STATUS_INTERRUPTED)
        else:
            self.assertEqual(status, 128 + signal.SIGINT)
            self.assertTrue(restored, "terminal settings differ after the tool")
        self.assertNotShown(CUT.decode(), shown)


# A hung HF write with the bound on one call at 2 s.
HANG_LIMIT_S = 2
HANG_SCENARIO = "hang = e_writeDongleUserFlash\n"
HANG_ENV = {"LANFLASH_HANG_LIMIT_S": str(HANG_LIMIT_S)}
HANG_LINE = (b"The device has not answered for 2 seconds; the machine may sleep again. lanflash "
             b"still waits for it.")
# Seconds from the write's start that the line may take: the bound, and a
# watch that looks once a second (under Wine ten times the slack).
LINE_WITHIN = HANG_LIMIT_S + (20 if WINE else 3)

# The terminal gone during the hung write: when the hang-up comes (seconds
# after the write began), and how.
HANG_UPS = {
    "SIGHUP within the bound": (0.3, "sighup"),
    "SIGHUP past the bound": (HANG_LIMIT_S + 2.0, "sighup"),
    "closed terminal within the bound": (0.3, "closed terminal"),
}
# From the write's start to the end after a hang-up within the bound, and
# from a hang-up past the bound to the end.
END_AFTER_START = (1.5, 30.0)
END_AFTER_LATE_HANG_UP = 3.0


def hung_write_started(run):
    """The HF dialogue up to the hung write; returns when the write began."""
    hf_dialogue(run)
    run.wait_for_call("e_writeDongleUserFlash")
    return time.monotonic()


def hang_up_case(name):
    at, way = HANG_UPS[name]
    in_shell = way != "closed terminal"
    run = Run(scenario=HANG_SCENARIO, env=HANG_ENV, in_shell=in_shell,
              errors_to="errors.txt" if in_shell else None)
    try:
        if in_shell:
            run.settings_before = run.expect(b"\n").strip()
        began = hung_write_started(run)
        if at > HANG_LIMIT_S:
            run.expect(HANG_LINE, timeout=LINE_WITHIN)
        time.sleep(max(0.0, began + at - time.monotonic()))
        sent = time.monotonic()
        interrupt(run, way)
        seen = {"restored": None, "errors": None}
        if in_shell:
            seen["status"], seen["restored"], seen["screen"] = finish(run, timeout=40)
            seen["errors"] = run.read_file("errors.txt")
        else:
            while run.ended() is None and time.monotonic() < sent + 40:
                time.sleep(0.01)
            seen["status"] = run.ended()
        ended = time.monotonic()
        seen["after start"], seen["after hang-up"] = ended - began, ended - sent
        seen["returns"] = run.returns("e_writeDongleUserFlash")
        return seen
    finally:
        run.close()


class HungPastTheBound(ToolTest):
    def test_past_the_bound_the_machine_may_sleep_but_the_write_is_not_cut(self):
        run = Run(scenario=HANG_SCENARIO, env=HANG_ENV, in_shell=not WINE)
        self.addCleanup(run.close)
        if run.in_shell:
            run.settings_before = run.expect(b"\n").strip()
        began = hung_write_started(run)
        run.expect(b"\r\n" + HANG_LINE + b"\r\n", timeout=LINE_WITHIN)
        shown = time.monotonic() - began
        print(f"\nthe line {shown:.3f} s after the write began (bound {HANG_LIMIT_S} s)")
        self.assertGreater(shown, HANG_LIMIT_S - 0.2)
        # The tool still waits for the write, and the operator may still cut it.
        time.sleep(1.5)
        self.assertTrue(alive(run.tool_pid()), "the bound ended the tool")
        self.assertEqual(run.returns("e_writeDongleUserFlash"), [])
        for _ in range(4):
            interrupt(run, "ctrl-c")
            time.sleep(0.1)
        status, restored, screen = finish(run)
        self.assertShows(b"\n" + CUT + b"\n", screen)
        self.assertEqual(screen.count("The device has not answered for 2 seconds;"), 1,
                         "the line came twice")
        if WINE:
            self.assertEqual(status, STATUS_INTERRUPTED)
        else:
            self.assertEqual(status, 128 + signal.SIGINT)
            self.assertTrue(restored, "terminal settings differ after the tool")

    def test_with_the_terminal_gone_the_tool_ends_past_the_bound_as_a_cut(self):
        names = [n for n in HANG_UPS if not wine_cannot("interrupt: " + HANG_UPS[n][1])]
        if not names:
            self.skipTest("under Wine: " + wine_cannot("interrupt: sighup"))
        with ThreadPoolExecutor(max_workers=3) as pool:
            futures = [(name, pool.submit(hang_up_case, name)) for name in names]
            for name, future in futures:
                with self.subTest(name):
                    seen = future.result()
                    print(f"\n{name}: ended {seen['after start']:.3f} s after the write began, "
                          f"{seen['after hang-up']:.3f} s after the hang-up")
                    self.assertEqual(seen["returns"], [], "the hung call returned")
                    if seen["restored"] is None:
                        self.assertEqual(seen["status"], -signal.SIGHUP)
                    else:
                        self.assertEqual(seen["status"], 128 + signal.SIGHUP)
                        self.assertTrue(seen["restored"], "terminal settings differ after the tool")
                        self.assertIn(b"\n" + CUT + b"\n", seen["errors"])
                        self.assertNotShown(CUT.decode()[:40], seen["screen"])
                    at, _ = HANG_UPS[name]
                    if at < HANG_LIMIT_S:
                        low, high = END_AFTER_START
                        self.assertGreater(seen["after start"], low)
                        self.assertLess(seen["after start"], high)
                    else:
                        self.assertLess(seen["after hang-up"], END_AFTER_LATE_HANG_UP)


class FirmwarePaths(ToolTest):
    def test_a_device_or_a_fifo_as_firmware_is_refused_without_a_wait(self):
        zero = "Z:\\dev\\zero" if WINE else "/dev/zero"
        for name, path in (("/dev/zero", zero), ("a FIFO", "fifo.bin")):
            with self.subTest(path=name):
                run = self.run_tool(args=[path, path], scenario="update_ms = 300\n")
                os.mkfifo(os.path.join(run.dir, "fifo.bin"))
                update_dialogue(run)
                # The monitor's lines may come between the two.
                run.expect(PAUSE)
                shown = run.screen()
                self.assertShows(b"\nUpdate failed. Code: -5\n", shown)
                self.assertShows(b"\nempty path to .bin\n", shown)
                run.back_to_menu()
                run.send("c")
                for answer in ("192.168.1.10", "6767"):
                    run.expect(b"press return:\r\n")
                    run.line(answer)
                run.expect(PAUSE)
                self.assertShows(b"\nFlashing HF-Chip failed, Wrong File?\ne_shutdownClient: 0\n"
                                 b"[pause]", run.screen(), at_cursor=True)
                run.back_to_menu()
                self.assertEqual(run.quit(), 0)


class LibraryTexts(ToolTest):
    def version_line(self, scenario):
        """The screen of the start-up's wait, and what the tool printed up to
        the menu (on POSIX)."""
        run = self.run_tool(scenario=scenario)
        run.expect(b"**" + run.hf.encode() + b"**\r\n")
        screen = run.start_screen()
        run.expect(MENU)
        printed = bytes(run.console.written)
        self.assertEqual(run.quit(), 0)
        return screen, printed

    def test_a_version_text_with_escape_sequences_reaches_the_terminal_harmless(self):
        # A window title, a bell, a hidden cursor, the other screen, and a
        # CSI sent as UTF-8.
        screen, raw = self.version_line(
            "version = \\e]0;owned\\x07\\e[?25l\\e[?1049h\\xc2\\x9b2J1.0\n")
        # Nothing of it acted on the terminal: the banner stays above it.
        row = self.assertShows(b"***LAN-Interface flash-tool***\nRead manual for help!\n"
                               b"***Using VEXA_DLL.dll Vers.# ?]0;owned??[?25l?[?1049h?2J1.0***\n"
                               b"Using FW-Files:\n", screen)
        self.assertEqual(row, 0)
        if not WINE:
            # The only sequence on the screen is the tool's own clear.
            self.assertNotIn(b"\x1b", raw.replace(CLEAR, b""))
            self.assertNotIn(b"\x07", raw)
            self.assertNotIn(b"\xc2\x9b", raw)

    def test_a_lone_c1_byte_reaches_a_posix_terminal_as_a_question_mark(self):
        if WINE:
            self.skipTest("the Windows console takes a lone 0x9B as a letter of its code page")
        # 0x9B alone is CSI to a terminal set to 8-bit controls; the 0xA9 of
        # an e acute in UTF-8 is no control.
        screen, raw = self.version_line("version = A\\x9b2JB caf\\xc3\\xa9\n")
        self.assertShows(b"***Using VEXA_DLL.dll Vers.# A?2JB caf\xc3\xa9***\n", screen)
        self.assertNotIn(b"\x9b", raw)

    def test_a_version_text_with_no_nul_before_an_unreadable_page(self):
        for count, shown in ((4096, b"3.2.1-sim" * 28 + b"3.2"), (10, b"3.2.1-sim3")):
            with self.subTest(bytes=count):
                # The text fills the end of a page whole; the next page cannot be read.
                screen, _ = self.version_line(f"version_nonul = {count}\n")
                self.assertShows(b"\n***Using VEXA_DLL.dll Vers.# " + shown + b"***\n"
                                 b"Using FW-Files:\n", screen)

    def test_a_detection_that_reports_more_than_it_filled_shows_zeros(self):
        run = self.run_tool(scenario="identify_result = 5\n")
        run.to_menu()
        run.send("d")
        run.expect(PAUSE)
        report = run.screen()
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)
        self.assertShows(b"---\nDetected 5 LAN-Interfaces\n---\n", report)
        empty = (b"MAC: 00:00:00:00:00:00:\nIP: 0.0.0.0.\nNetmask: 0.0.0.0.\nGateway: 0.0.0.0.\n"
                 b"DNS: 0.0.0.0.\nNetworkname: \nPort-No: 0\nDHCP-Client: ?\nServer-Version: \n"
                 b"Firmware-Version: \n")
        for entry in (3, 4):
            self.assertShows(b"Device No: #%d------\n\n" % entry + empty, report)
        self.assertShows(empty + b"\n[pause]", report, at_cursor=True)

    def test_c1_controls_in_device_texts(self):
        run = self.run_tool(scenario=(
            "interface = 00-0A-1B-2C-3D-4E 10.0.0.5 255.0.0.0 10.0.0.1 10.0.0.1 "
            "A\\xc2\\x9b2JB\\xc2\\x9d0;x 6767 Y 1.0 2\\xc2\\x85\n"))
        run.to_menu()
        run.send("d")
        raw = run.expect(PAUSE)
        screen = run.screen()
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)
        self.assertShows(b"\nNetworkname: A?2JB?0;x\nPort-No: 6767\nDHCP-Client: Y\n"
                         b"Server-Version: 1.0\nFirmware-Version: 2?\n\n[pause]", screen,
                         at_cursor=True)
        for c1 in (b"\xc2\x9b", b"\xc2\x9d", b"\xc2\x85"):
            self.assertNotIn(c1, raw)


if __name__ == "__main__":
    main()
