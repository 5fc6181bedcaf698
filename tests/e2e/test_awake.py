"""The machine stays awake while a device is written: each protected
section holds one logind inhibitor lock that blocks sleep and shutdown, on a
private system bus with python-dbusmock's stand-in logind. A library call
that hangs gives the lock back past its bound. Where there is no bus, a bus
that never answers or no logind, the write goes on unheld and without a
delay worth noting. And the tool is not linked with libsystemd."""

import ctypes
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from harness import BINARY, MENU, PAUSE, SIM_MACS, ToolTest, main

try:
    import dbus
    import dbusmock
    MOCK_MISSING = None if shutil.which("dbus-daemon") else "no dbus-daemon (Debian: dbus)"
except ImportError as error:
    MOCK_MISSING = f"python-dbusmock cannot be loaded (Debian: python3-dbusmock): {error}"
try:
    ctypes.CDLL("libsystemd.so.0")
except OSError:
    # The tool then rightly takes no lock; the cases without one still run.
    MOCK_MISSING = MOCK_MISSING or "no libsystemd.so.0 (Debian: libsystemd0) to take a lock with"

CALL_MS = 1500   # how long each slow library call takes
SCENARIO = f"update_ms = {CALL_MS}\nwrite_ms = {CALL_MS}\nsetsnomac_ms = {CALL_MS}\n"
# From the port's line to the connect: no bus, or no logind on it, may cost
# no delay worth noting; a bus that never answers is waited for, briefly.
NO_DELAY = 1.0
HUNG_BUS_BOUND = 5.0  # sd-bus by itself would wait 25 s
O_CLOEXEC = 0o2000000
# A write that never returns, with the bound on one call at 2 s.
HANG_LIMIT_S = 2
HANG_LINE = (b"The device has not answered for 2 seconds; the machine may sleep again. lanflash "
             b"still waits for it.")
CUT_LINE = b"lanflash: ended at once; the write was cut, the device may be half-written."



def hf_flash_started(run):
    """The HF dialogue; returns the seconds from the port's line to the connect."""
    run.answer("c", "192.168.1.10")
    run.expect(b"press return:\r\n")
    sent = time.monotonic()
    run.line("6767")
    run.wait_for_call("e_connectClient")
    return time.monotonic() - sent


def hf_flash_ends(run):
    run.expect(b"Flashing HF-Chip OK\r\n" + PAUSE)


def hf_flash_closed(run):
    run.send("x")
    run.expect(b"e_shutdownClient: 0\r\n")
    run.expect(MENU)


def pipes(pid):
    """The pipes a process holds: their names, each with its descriptors."""
    found = {}
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("pipe:"):
            found.setdefault(target, []).append(int(fd))
    return found


def fd_flags(pid, fd):
    with open(f"/proc/{pid}/fdinfo/{fd}") as f:
        for line in f:
            if line.startswith("flags:"):
                return int(line.split()[1], 8)
    raise AssertionError(f"no flags for descriptor {fd}")


class NoLock(ToolTest):
    def test_without_a_bus_or_with_one_that_never_answers_the_flash_goes_on(self):
        folder = tempfile.mkdtemp(prefix="lanflash-bus-")
        self.addCleanup(shutil.rmtree, folder, True)
        # Takes connections into its backlog and never says a word.
        hung = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(hung.close)
        hung.bind(os.path.join(folder, "hung"))
        hung.listen(8)
        cases = [
            ("no bus", f"unix:path={folder}/nothing-here", NO_DELAY),
            ("a bus that never answers", f"unix:path={folder}/hung", HUNG_BUS_BOUND),
        ]
        for name, address, bound in cases:
            with self.subTest(name):
                run = self.run_tool(scenario=SCENARIO, env={"DBUS_SYSTEM_BUS_ADDRESS": address})
                run.to_menu()
                delay = hf_flash_started(run)
                hf_flash_ends(run)
                hf_flash_closed(run)
                self.assertEqual(run.quit(), 0)
                print(f"\n{name}: port's line to connect {delay * 1000:.0f} ms")
                self.assertLess(delay, bound)


class Linked(unittest.TestCase):
    def test_libsystemd_is_no_dependency_of_the_tool(self):
        shown = subprocess.run(["ldd", BINARY], capture_output=True, text=True, check=True).stdout
        self.assertIn("libc.so", shown)  # ldd did list the tool's libraries
        self.assertNotIn("libsystemd", shown)


class Logind(ToolTest):
    @classmethod
    def setUpClass(cls):
        if MOCK_MISSING:
            raise unittest.SkipTest(MOCK_MISSING)
        dbusmock.DBusTestCase.start_system_bus()
        cls.address = os.environ["DBUS_SYSTEM_BUS_ADDRESS"]
        cls.logind = dbusmock.DBusTestCase.spawn_server_template(
            "logind", {}, stdout=subprocess.DEVNULL)[0]
        bus = dbus.bus.BusConnection(cls.address)
        cls.manager = dbus.Interface(bus.get_object("org.freedesktop.login1",
                                                    "/org/freedesktop/login1"),
                                     "org.freedesktop.login1.Manager")

    @classmethod
    def tearDownClass(cls):
        cls.logind.terminate()
        cls.logind.wait()
        dbusmock.DBusTestCase.tearDownClass()

    def locks(self):
        return [tuple(str(field) for field in lock[:4]) for lock in self.manager.ListInhibitors()]

    def shared_with_logind(self, run):
        """The tool's descriptors of pipes that logind holds the other end of."""
        theirs = pipes(self.logind.pid)
        return [fd for name, fds in pipes(run.child.pid).items() if name in theirs for fd in fds]

    def assertHeldOnce(self, run, where):
        locks = self.locks()
        self.assertEqual(len(locks), 1, f"{where}: {locks}")
        what, who, why, mode = locks[0]
        self.assertEqual((who, mode), ("lanflash", "block"), where)
        self.assertLessEqual({"sleep", "shutdown"}, set(what.split(":")), where)
        self.assertTrue(why, where)
        shared = self.shared_with_logind(run)
        self.assertEqual(len(shared), 1, f"{where}: the lock's descriptors {shared}")
        self.assertTrue(fd_flags(run.child.pid, shared[0]) & O_CLOEXEC,
                        f"{where}: a program started now would keep the lock")
        return locks[0]

    def assertNoneHeld(self, run, where):
        # The stand-in drops a lock when it sees the descriptor close.
        deadline = time.monotonic() + 5
        while self.locks() and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertEqual(self.locks(), [], where)
        self.assertEqual(self.shared_with_logind(run), [], where)

    def test_each_write_holds_one_lock_until_it_ends(self):
        run = self.run_tool(scenario=SCENARIO, service=True,
                            env={"DBUS_SYSTEM_BUS_ADDRESS": self.address})
        run.to_menu()
        self.assertNoneHeld(run, "at the menu")

        delay = hf_flash_started(run)
        run.wait_for_call("e_writeDongleUserFlash")
        held = self.assertHeldOnce(run, "HF chip write")
        print(f"\nlock during the HF chip write: {held}; port's line to connect "
              f"{delay * 1000:.0f} ms")
        hf_flash_ends(run)
        self.assertHeldOnce(run, "wait with the connection open")
        hf_flash_closed(run)
        self.assertNoneHeld(run, "after the HF chip update")

        run.answer("u", "192.168.1.50", SIM_MACS[0])
        run.expect(b"%\r")
        self.assertHeldOnce(run, "interface update")
        run.expect(b"Update OK\r\n")
        run.expect(PAUSE)
        self.assertNoneHeld(run, "after the interface update")
        run.back_to_menu()

        run.send("8")
        for answer in (SIM_MACS[1], "00-0A-1B-2C-3D-77", "B77777"):
            run.expect(b"press return:\r\n")
            run.line(answer)
        run.wait_for_call("s_setSNOMAC")
        self.assertHeldOnce(run, "MAC and serial number write")
        run.expect(b"Config-Erg: 0\r\n")
        run.expect(PAUSE)
        self.assertNoneHeld(run, "after the MAC and serial number write")
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)

    def test_a_hung_write_gives_the_lock_back_past_its_bound_and_still_waits(self):
        run = self.run_tool(scenario="hang = e_writeDongleUserFlash\n",
                            env={"DBUS_SYSTEM_BUS_ADDRESS": self.address,
                                 "LANFLASH_HANG_LIMIT_S": str(HANG_LIMIT_S)})
        run.to_menu()
        hf_flash_started(run)
        run.wait_for_call("e_writeDongleUserFlash")
        began = time.monotonic()
        self.assertHeldOnce(run, "a hung write within its bound")
        run.expect(b"\r\n" + HANG_LINE + b"\r\n", timeout=HANG_LIMIT_S + 5)
        shown = time.monotonic() - began
        self.assertNoneHeld(run, "past the bound")
        print(f"\nthe lock given back and the line shown {shown:.3f} s after the write began")
        self.assertGreater(shown, HANG_LIMIT_S - 0.2)
        # The write is not cut: the tool waits on, and takes no lock again.
        time.sleep(1.5)
        self.assertTrue(run.child.isalive(), "the bound ended the tool")
        self.assertEqual(self.locks(), [])
        self.assertEqual(run.returns("e_writeDongleUserFlash"), [])
        # The operator can still cut it.
        run.send("ctrl-c", "ctrl-c", "ctrl-c", "ctrl-c", gap=0.1)
        run.expect(b"\r\n" + CUT_LINE + b"\r\n")
        self.assertEqual(run.wait_exit(), -signal.SIGINT)

    def test_without_logind_or_libsystemd_the_flash_goes_on_unheld(self):
        pid, address = dbusmock.DBusTestCase.start_dbus()
        self.addCleanup(dbusmock.DBusTestCase.stop_dbus, pid)
        # An empty file that the loader finds first and cannot load.
        no_library = tempfile.mkdtemp(prefix="lanflash-nolib-")
        self.addCleanup(shutil.rmtree, no_library, True)
        open(os.path.join(no_library, "libsystemd.so.0"), "wb").close()
        cases = [
            ("a bus without logind", {"DBUS_SYSTEM_BUS_ADDRESS": address}),
            ("no libsystemd to load", {"DBUS_SYSTEM_BUS_ADDRESS": self.address,
                                       "LD_LIBRARY_PATH": no_library}),
        ]
        for name, env in cases:
            with self.subTest(name):
                run = self.run_tool(scenario=SCENARIO, env=env)
                run.to_menu()
                delay = hf_flash_started(run)
                run.wait_for_call("e_writeDongleUserFlash")
                self.assertEqual(self.locks(), [])
                hf_flash_ends(run)
                hf_flash_closed(run)
                self.assertEqual(run.quit(), 0)
                print(f"\n{name}: port's line to connect {delay * 1000:.0f} ms")
                self.assertLess(delay, NO_DELAY)

if __name__ == "__main__":
    main()
