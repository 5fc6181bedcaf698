"""The simulated client library's scenario keys, called straight through
ctypes. Each case writes a scenario file and runs its calls in a fresh
process that loads the library (it reads the scenario once, at the first
call); it checks what each call returned, what the detections found, how
the process ended and, where a call misbehaves, that it was the last one in
the call log.

    LANFLASH_BUILD=build python3 tests/simclient_test.py"""

import ctypes
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import unittest

BUILD = os.environ.get("LANFLASH_BUILD", os.path.join(os.path.dirname(__file__), "..", "build"))
LIBRARY = os.path.abspath(os.path.join(BUILD, "libvexa_client.so"))
# How long a call may take before the case counts it as hung.
HANG_WAIT = 3.0 * float(os.environ.get("LANFLASH_SIMCLIENT_SLOW", "1"))

A, B, C = "00-0A-1B-2C-3D-4E", "00-0A-1B-2C-3D-5F", "0A-0B-AA-2C-D5-96"
IP_A, IP_B = "192.168.1.10", "192.168.1.11"
TEMP_IP = "192.168.1.50"
FREE_MAC = "00-0A-1B-2C-3D-77"
# The embedded network's firmware versions, by MAC.
EMBEDDED = {A: "2.10", B: "2.08", C: "1.97"}

# How a case's process ends.
EXIT = "exit"
HUNG = "hung"
SEGV = -signal.SIGSEGV
ABRT = -signal.SIGABRT


# --- the calls, as the child process makes them ---

def _update(lib, mac, ip=TEMP_IP):
    return lib.s_updInterface(mac.encode(), ip.encode(), os.environ["SIM_FIRMWARE"].encode())


def _update_aborted(lib, mac):
    """An update that another thread asks to abort until it has ended."""
    done = threading.Event()

    def abort():
        while not done.wait(0.02):
            lib.s_updState(1)

    thread = threading.Thread(target=abort)
    thread.start()
    try:
        return _update(lib, mac)
    finally:
        done.set()
        thread.join()


def _identify(lib):
    macs = (ctypes.c_ubyte * 6 * 100)()
    addresses = [(ctypes.c_ubyte * 4 * 100)() for _ in range(4)]
    names = (ctypes.c_char * 16 * 100)()
    ports = (ctypes.c_int * 100)()
    dhcp = (ctypes.c_char * 100)()
    servers = (ctypes.c_char * 6 * 100)()
    firmware = (ctypes.c_char * 6 * 100)()
    count = lib.s_identify(5, macs, *addresses, names, ports, dhcp, servers, firmware)
    found = {}
    for i in range(max(0, min(count, 100))):
        mac = "-".join("%02X" % b for b in macs[i])
        ip = ".".join(str(b) for b in addresses[0][i])
        found[mac] = [ip, bytes(firmware[i]).split(b"\0")[0].decode("latin-1")]
    return {"count": count, "found": found}


def _connect(lib, host, port="6767"):
    area152, area8 = ctypes.create_string_buffer(152), ctypes.create_string_buffer(8)
    return lib.e_connectClient(host.encode(), port.encode(), area152, area8)


def _set(lib, current, new, serial="B77777"):
    return lib.s_setSNOMAC(current.encode(), new.encode(), serial.encode())


CALLS = {"update": _update, "update_aborted": _update_aborted, "identify": _identify,
         "connect": _connect, "set": _set}


def child():
    """Makes the calls read from standard input, one result a line."""
    lib = ctypes.CDLL(LIBRARY)
    for call in json.load(sys.stdin):
        print(json.dumps(CALLS[call[0]](lib, *call[1:])), flush=True)


# --- the cases ---

def update(mac, ip=TEMP_IP):
    return ["update", mac, ip]


def update_aborted(mac):
    return ["update_aborted", mac]


def identify():
    return ["identify"]


def connect(host, port="6767"):
    return ["connect", host, port]


def set_mac(current, new=FREE_MAC):
    return ["set", current, new]


def found(versions, ips=None):
    """What a detection finds: each MAC with its IP and firmware version."""
    ips = ips or {A: IP_A, B: IP_B, C: "192.168.1.123"}
    return {"count": len(versions), "found": {m: [ips[m], v] for m, v in versions.items()}}


def embedded(**changed):
    versions = dict(EMBEDDED)
    for name, version in changed.items():
        versions[{"A": A, "B": B, "C": C}[name]] = version
    return found(versions)


def node(i):
    """The MAC of interface i of a generated network."""
    return "00-0A-1B-2C-00-%02X" % i


def nodes(*versions):
    return found({node(i): v for i, v in enumerate(versions)},
                 {node(i): f"10.1.0.{i + 1}" for i in range(len(versions))})


# name, scenario, calls, their results, how the process ends
CASES = [
    # What every address gets, as before.
    ("an update raises the firmware version at the next detection",
     "", [identify(), update(A), identify()], [embedded(), 0, embedded(A="2.11")], EXIT),
    ("one result for every update, even one it would refuse",
     "update_result = -7\n", [update(A), update(B), update("bad"), identify()],
     [-7, -7, -7, embedded()], EXIT),
    ("one result for every MAC and serial number write",
     "setsnomac_result = 3\n", [set_mac(A), set_mac("bad")], [3, 3], EXIT),
    ("one result for every connect",
     "connect_result = -5\n", [connect(IP_A), connect("nohost")], [-5, -5], EXIT),
    # One address's own result.
    ("an update result for one MAC; the others update",
     "update_result = 00-0A-1B-2C-3D-4E -7\n", [update(A), update(B), identify()],
     [-7, 0, embedded(B="2.09")], EXIT),
    ("a MAC's result goes before the one for every update",
     "update_result = -9\nupdate_result = 00-0A-1B-2C-3D-5F -7\n",
     [update(A), update(B), update(C)], [-9, -7, -9], EXIT),
    ("a MAC in small letters names the same MAC",
     "update_result = 0a-0b-aa-2c-d5-96 -6\n", [update(C)], [-6], EXIT),
    ("a forced 0 leaves the firmware version as it was",
     "update_result = 00-0A-1B-2C-3D-4E 0\n", [update(A), identify()], [0, embedded()], EXIT),
    ("a MAC and serial number write result for one current MAC",
     "setsnomac_result = 00-0A-1B-2C-3D-5F 5\n",
     [set_mac(B), set_mac(A), identify()],
     [5, 0, found({FREE_MAC: "2.10", B: "2.08", C: "1.97"},
                  {FREE_MAC: IP_A, B: IP_B, C: "192.168.1.123"})], EXIT),
    ("a connect result for one IP; the checks go on for the others",
     "connect_result = 192.168.1.11 -3\n",
     [connect(IP_B), connect(IP_A), connect(IP_A, "1"), connect("10.9.9.9")],
     [-3, 0, -2, -1], EXIT),
    # A device that does not come back.
    ("an interface vanishes after its update",
     "vanish_after_update = 00-0A-1B-2C-3D-5F\n",
     [identify(), update(B), identify(), update(B), connect(IP_B), set_mac(B)],
     [embedded(), 0, found({A: "2.10", C: "1.97"}), -3, -1, -4], EXIT),
    ("an interface vanishes after a failed update too",
     "vanish_after_update = 00-0A-1B-2C-3D-5F\nupdate_result = 00-0A-1B-2C-3D-5F -6\n",
     [update(A), update(B), identify()], [0, -6, found({A: "2.11", C: "1.97"})], EXIT),
    ("an aborted update leaves the interface, whatever its MAC's result",
     "update_ms = 60000\nvanish_after_update = 00-0A-1B-2C-3D-5F\n"
     "update_result = 00-0A-1B-2C-3D-5F 0\n",
     [update_aborted(B), identify()], [-4, embedded()], EXIT),
    ("an update refused before its transfer leaves the interface",
     "vanish_after_update = 00-0A-1B-2C-3D-5F\n",
     [update(B, "no ip"), identify()], [-2, embedded()], EXIT),
    # Firmware versions of a generated network.
    ("a generated network with one MAC's firmware version, raised by its update",
     "interfaces = 3\nfirmware = 00-0A-1B-2C-00-01 3.40\n",
     [identify(), update(node(1)), identify()],
     [nodes("2.10", "3.40", "2.10"), 0, nodes("2.10", "3.41", "2.10")], EXIT),
    ("a firmware line before the network's, with an escaped byte",
     "firmware = 00-0A-1B-2C-00-02 \\x9b9\ninterfaces = 3\n",
     [identify()], [nodes("2.10", "2.10", "\x9b9")], EXIT),
    ("a firmware version of six characters fills its entry, without a NUL",
     "firmware = 00-0A-1B-2C-3D-4E 1.2345678\n", [identify()], [embedded(A="1.2345")], EXIT),
    ("an interface line's firmware version, replaced by a firmware line",
     "interface = 00-0A-1B-2C-3D-4E 192.168.1.10 255.255.255.0 192.168.1.1 192.168.1.2 "
     "ONE 6767 Y 1.04 2.10\nfirmware = 00-0A-1B-2C-3D-4E 7.00\n",
     [identify()], [found({A: "7.00"})], EXIT),
    ("README's fleet for batch updates",
     "interfaces = 5\nfirmware = 00-0A-1B-2C-00-01 3.40\nupdate_result = 00-0A-1B-2C-00-02 -6\n"
     "vanish_after_update = 00-0A-1B-2C-00-03\nupdate_result = 00-0A-1B-2C-00-04 0\n"
     "hang = s_updInterface 00-0A-1B-2C-00-05\n",
     [update(node(i)) for i in range(5)] + [identify(), update(node(5))],
     [0, 0, -6, 0, 0,
      found({node(i): v for i, v in ((0, "2.11"), (1, "3.41"), (2, "2.10"), (4, "2.10"))},
            {node(i): f"10.1.0.{i + 1}" for i in range(5)})], HUNG),
    # Misbehaving for one address.
    ("a crash in the update of one MAC",
     "crash = s_updInterface 00-0A-1B-2C-3D-5F\n", [update(A), update(B), update(C)], [0], SEGV),
    ("a hang in the MAC and serial number write of one current MAC",
     "hang = s_setSNOMAC 00-0A-1B-2C-3D-4E\n", [set_mac(B), set_mac(A)], [0], HUNG),
    ("an abort in the connect to one IP",
     "abort = e_connectClient 192.168.1.10\n", [connect(IP_B), connect(IP_A)], [0], ABRT),
    ("misbehaving after N calls of a function, as before",
     "crash = s_identify 1\n", [identify(), identify()], [embedded()], SEGV),
    # Lines that set nothing.
    ("an unknown key and addresses that are none change nothing",
     "bogus = 1\nupdate_result = 00-0A -7\nconnect_result = 00-0A-1B-2C-3D-4E -7\n"
     "vanish_after_update = 1.2.3.4\nfirmware = nomac 9.99\n",
     [update(A), connect(IP_A), identify()], [0, 0, embedded(A="2.11")], EXIT),
]


def run_case(scenario, calls):
    """Runs the calls in a fresh process: (results, how it ended, call log, errors)."""
    with tempfile.TemporaryDirectory(prefix="simclient-") as folder:
        paths = {name: os.path.join(folder, name)
                 for name in ("scenario.txt", "fw.bin", "calls.log")}
        with open(paths["scenario.txt"], "w") as f:
            # Quick updates unless the case says otherwise.
            f.write("update_ms = 0\n" + scenario)
        with open(paths["fw.bin"], "wb") as f:
            f.write(b"INTERFACE FIRMWARE\n")
        env = dict(os.environ, VEXA_SIM_SCENARIO=paths["scenario.txt"],
                   VEXA_SIM_LOG=paths["calls.log"], SIM_FIRMWARE=paths["fw.bin"])
        if os.environ.get("LANFLASH_SIMCLIENT_PRELOAD"):
            # A sanitizer's runtime, for a sanitized library.
            env["LD_PRELOAD"] = os.environ["LANFLASH_SIMCLIENT_PRELOAD"]
        proc = subprocess.Popen([sys.executable, __file__, "--calls"], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        try:
            out, err = proc.communicate(json.dumps(calls).encode(), timeout=HANG_WAIT)
            ending = EXIT if proc.returncode == 0 else proc.returncode
        except subprocess.TimeoutExpired:
            proc.kill()
            out, err = proc.communicate()
            ending = HUNG
        with open(paths["calls.log"]) as f:
            log = [line.split()[1:] for line in f if line.strip()]
    return [json.loads(line) for line in out.decode().splitlines()], ending, log, err.decode()


class ScenarioKeys(unittest.TestCase):
    def test_cases(self):
        for name, scenario, calls, results, ending in CASES:
            with self.subTest(name):
                got, ended, log, err = run_case(scenario, calls)
                self.assertEqual(got, results, err)
                self.assertEqual(ended, ending, err)
                if ending != EXIT:
                    # The call that misbehaved is the last one in the log, and has no return.
                    misbehaved = calls[len(results)]
                    name_of = {"update": "s_updInterface", "set": "s_setSNOMAC",
                               "connect": "e_connectClient", "identify": "s_identify"}
                    self.assertEqual(log[-1][0], name_of[misbehaved[0]], log)

    def test_generated_macs_and_ips_follow_the_documented_pattern(self):
        got, ended, _, err = run_case("interfaces = 100\n", [identify()])
        self.assertEqual(ended, EXIT, err)
        self.assertEqual(got[0], nodes(*["2.10"] * 100))
        self.assertEqual(node(99), "00-0A-1B-2C-00-63")

    def test_refused_lines_are_named_on_standard_error(self):
        _, _, _, err = run_case("bogus = 1\nupdate_result = 00-0A -7\nconnect_result = A -7\n"
                                "vanish_after_update = 1.2.3.4\nfirmware = 00-0A-1B-2C-3D-99 1\n",
                                [identify()])
        for message in ("unknown scenario key bogus", "update_result needs a MAC address",
                        "connect_result needs an IP address",
                        "vanish_after_update needs a MAC address",
                        "firmware for a MAC address that no interface has"):
            self.assertIn(message, err)


if __name__ == "__main__":
    if sys.argv[1:] == ["--calls"]:
        child()
    else:
        if not os.path.exists(LIBRARY):
            raise SystemExit(f"no stand-in at {LIBRARY}: build first")
        unittest.main(verbosity=2)
