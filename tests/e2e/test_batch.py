"""lanflash batch against the stand-in, run as a script runs it: no
terminal, standard output read as data (the table, or JSON through a real
parser), messages and progress on standard error, the exit status, the
library's call log and the audit log."""

import hashlib
import json
import os
import random
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import BINARY, NO_SYSTEM_BUS, WINE, Call, main, wine_cannot

# Timing bounds are loose, and ten times as loose under Wine.
SLOW = 10 if WINE else 1

FIRMWARE = b"INTERFACE FIRMWARE 2.11\n"
HF_FIRMWARE = b"HF FIRMWARE 0.42\n"
DONE, FAILED, USAGE, NO_LIBRARY = 0, 1, 2, 3


def interrupted(sig):
    """The status a run that sig ended has: on POSIX ended by the signal;
    under Wine the low byte of 0xC000013A, which is what Wine hands on."""
    return 0xC000013A & 0xFF if WINE else -sig


def node(i):
    """The MAC of interface i of a generated network (interfaces = N)."""
    return "00-0A-1B-2C-00-%02X" % i


def node_ip(i):
    return "10.1.%d.%d" % (i // 250, i % 250 + 1)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


class Result:
    def __init__(self, folder, status, out, err):
        self.folder = folder
        self.status = status
        self.out = out.replace(b"\r\n", b"\n").decode("utf-8", "replace")
        self.err = err.replace(b"\r\n", b"\n").decode("utf-8", "replace")

    def json(self):
        """Standard output as the one JSON document it must be."""
        return json.loads(self.out)

    def table(self):
        """The result table: a dict per device by its column names, and the
        summary line."""
        lines = self.out.splitlines()
        header = re.split(r"\s{2,}", lines[0].strip())
        rows = []
        for line in lines[1:-1]:
            cells = re.split(r"\s{2,}", line.rstrip())
            rows.append(dict(zip(header, cells + [""] * (len(header) - len(cells)))))
        return rows, lines[-1]

    def calls(self, name=None):
        path = os.path.join(self.folder, "calls.log")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            calls = [Call(line.rstrip("\n")) for line in f if line.strip()]
        return [c for c in calls if c.name != "return" and (name is None or c.name == name)]

    def returns(self, name):
        path = os.path.join(self.folder, "calls.log")
        with open(path) as f:
            calls = [Call(line.rstrip("\n")) for line in f if line.strip()]
        return [int(c.args.split()[1]) for c in calls
                if c.name == "return" and c.args.split()[0] == name]

    def log(self, name="audit.log"):
        with open(os.path.join(self.folder, name), "rb") as f:
            return [json.loads(line) for line in f.read().decode().splitlines()]


class BatchTest(unittest.TestCase):
    def setUp(self):
        reason = wine_cannot(self.id())
        if reason:
            self.skipTest("under Wine: " + reason)
        self.folder = tempfile.mkdtemp(prefix="lanflash-batch-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.write("firmware.bin", FIRMWARE)
        self.write("dongle.bin", HF_FIRMWARE)
        self.write("scenario.txt", b"")

    def write(self, name, content):
        with open(os.path.join(self.folder, name), "wb") as f:
            f.write(content.encode() if isinstance(content, str) else content)

    def command(self, *args):
        return (["wine", BINARY] if WINE else [BINARY]) + list(args)

    def env(self):
        return dict(os.environ, VEXA_SIM_SCENARIO="scenario.txt", VEXA_SIM_LOG="calls.log",
                    DBUS_SYSTEM_BUS_ADDRESS=NO_SYSTEM_BUS)

    def batch(self, *args, scenario=None, devices=None, timeout=60):
        """Runs lanflash batch in the test's folder; devices: the text of
        list.csv."""
        if scenario is not None:
            self.write("scenario.txt", scenario)
        if devices is not None:
            self.write("list.csv", devices)
        done = subprocess.run(self.command("batch", *args), cwd=self.folder, env=self.env(),
                              stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout * SLOW)
        # Each run gets its own call log.
        result = Result(self.folder, done.returncode, done.stdout, done.stderr)
        return result

    def fresh_log(self):
        path = os.path.join(self.folder, "calls.log")
        if os.path.exists(path):
            os.remove(path)

    def assertNothingWritten(self, result):
        written = [c.name for c in result.calls() if c.name in (
            "s_updInterface", "e_connectClient", "e_writeDongleUserFlash", "s_setSNOMAC")]
        self.assertEqual(written, [], result.err)


class AFleetOfTwenty(BatchTest):
    SCENARIO = "interfaces = 20\nupdate_ms = 0\n"

    def test_every_interface_is_updated_in_the_lists_order_and_the_table_shows_it(self):
        macs = [node(i) for i in (3, 0, 19, 7)]
        result = self.batch("list.csv", "--update-interface", "--temp-ip", "10.1.9.9",
                            scenario=self.SCENARIO, devices="\n".join(macs) + "\n")
        self.assertEqual(result.status, DONE, result.err)
        rows, summary = result.table()
        self.assertEqual(summary, "4 updated, 0 failed, 0 skipped, 0 not found")
        self.assertEqual([r["MAC"] for r in rows], macs)
        for row, i in zip(rows, (3, 0, 19, 7)):
            self.assertEqual(row["IP"], node_ip(i))
            self.assertEqual(row["VERSION"], "2.10 -> 2.11")
            self.assertEqual(row["RESULT"], "updated")
            self.assertRegex(row["TIME"], r"^\d+\.\d s$")
        # One detection first, then each update with its read-back detection.
        names = [c.name for c in result.calls() if c.name != "s_updState"]
        self.assertEqual(names[:2], ["e_getDLLversion", "s_identify"])
        self.assertEqual(names[2:], ["s_updInterface", "s_identify"] * 4)
        self.assertEqual([c.args for c in result.calls("s_updInterface")],
                         ['"%s" "10.1.9.9" "firmware.bin"' % m for m in macs])
        # Progress went to standard error, a line per ten percent; the data
        # stayed alone on standard output.
        self.assertIn(macs[0], result.err)
        self.assertRegex(result.err, r"100%")

    def test_json_holds_every_device_with_both_versions_and_the_file_it_got(self):
        result = self.batch("list.csv", "--update-interface", "--temp-ip", "10.1.9.9", "--json",
                            scenario=self.SCENARIO, devices="mac\n%s\n%s\n" % (node(1), node(2)))
        self.assertEqual(result.status, DONE, result.err)
        doc = result.json()
        self.assertEqual(doc["status"], 0)
        self.assertIsNone(doc["error"])
        self.assertEqual(doc["summary"], {"updated": 2, "failed": 0, "skipped": 0,
                                          "not_found": 0, "not_started": 0})
        self.assertEqual(doc["files"], [{"path": "firmware.bin", "size": len(FIRMWARE),
                                         "sha256": sha256(FIRMWARE)}])
        first = doc["devices"][0]
        self.assertEqual((first["mac"], first["ip"], first["port"], first["line"]),
                         (node(1), node_ip(1), "6767", 2))
        self.assertEqual((first["version_before"], first["version_after"]), ("2.10", "2.11"))
        self.assertEqual(first["result"], "updated")
        op = first["operations"][0]
        self.assertEqual((op["operation"], op["ran"], op["ok"], op["result"]),
                         ("update-interface", True, True, 0))
        self.assertEqual(op["firmware_sha256"], sha256(FIRMWARE))

    def test_quiet_shows_no_progress(self):
        result = self.batch("list.csv", "--update-interface", "--temp-ip", "10.1.9.9", "--quiet",
                            scenario=self.SCENARIO, devices=node(0) + "\n")
        self.assertEqual(result.status, DONE)
        self.assertEqual(result.err, "")
        self.assertIn("1 updated", result.out)

    def test_the_hf_chip_is_reached_by_the_ip_and_port_the_detection_found(self):
        self.write("hf-special.bin", b"SPECIAL HF\n")
        result = self.batch("list.csv", "--update-interface", "--update-hf", "--temp-ip",
                            "10.1.9.9", "--json", scenario=self.SCENARIO,
                            devices="mac,hf_firmware\n%s,\n%s,hf-special.bin\n" % (node(4), node(5)))
        self.assertEqual(result.status, DONE, result.err)
        self.assertEqual([c.args for c in result.calls("e_connectClient")],
                         ['"%s" "6767"' % node_ip(4), '"%s" "6767"' % node_ip(5)])
        self.assertEqual([c.args for c in result.calls("e_writeDongleUserFlash")],
                         ['"dongle.bin"', '"hf-special.bin"'])
        self.assertEqual(len(result.calls("e_shutdownClient")), 2)
        # The interface first, then its HF chip, device by device.
        order = [c.name for c in result.calls() if c.name in ("s_updInterface", "e_connectClient")]
        self.assertEqual(order, ["s_updInterface", "e_connectClient"] * 2)
        doc = result.json()
        self.assertEqual([len(d["operations"]) for d in doc["devices"]], [2, 2])
        self.assertEqual(doc["devices"][1]["operations"][1]["firmware_sha256"],
                         sha256(b"SPECIAL HF\n"))

    def test_service_mode_writes_each_rows_new_mac_and_serial_number(self):
        devices = "mac,new_mac,serial\n%s,02-00-00-00-00-01,C10001\n%s,02:00:00:00:00:02,C10002\n" % (
            node(0), node(1))
        result = self.batch("list.csv", "--set-mac", "--service", scenario=self.SCENARIO,
                            devices=devices)
        self.assertEqual(result.status, DONE, result.err)
        self.assertEqual([c.args for c in result.calls("s_setSNOMAC")],
                         ['"%s" "02-00-00-00-00-01" "C10001"' % node(0),
                          '"%s" "02-00-00-00-00-02" "C10002"' % node(1)])
        self.assertEqual(result.table()[1], "2 updated, 0 failed, 0 skipped, 0 not found")


class FailuresOfTheirOwnKind(BatchTest):
    SCENARIO = ("interfaces = 6\nupdate_ms = 0\n"
                "update_result = 00-0A-1B-2C-00-01 -6\n"
                "vanish_after_update = 00-0A-1B-2C-00-02\n"
                "firmware = 00-0A-1B-2C-00-03 2.11\n")
    DEVICES = "\n".join([node(0), node(1), node(2), node(3), "02-00-00-00-00-99", node(4)]) + "\n"

    def test_failed_vanished_skipped_and_not_found_devices_do_not_stop_the_others(self):
        result = self.batch("list.csv", "--update-interface", "--temp-ip", "10.1.9.9",
                            "--skip-version", "2.11", "--json", "--log", "audit.log",
                            scenario=self.SCENARIO, devices=self.DEVICES)
        self.assertEqual(result.status, FAILED, result.err)
        doc = result.json()
        self.assertEqual(doc["status"], 1)
        got = [(d["mac"], d["result"]) for d in doc["devices"]]
        self.assertEqual(got, [(node(0), "updated"), (node(1), "failed"), (node(2), "vanished"),
                               (node(3), "skipped"), ("02-00-00-00-00-99", "not found"),
                               (node(4), "updated")])
        self.assertEqual(doc["summary"], {"updated": 2, "failed": 2, "skipped": 1,
                                          "not_found": 1, "not_started": 0})
        failed, vanished, skipped, missing = doc["devices"][1:5]
        self.assertEqual(failed["operations"][0]["result"], -6)
        self.assertIn("Windows Winsock-Error", failed["detail"])
        self.assertIsNone(vanished["version_after"])
        self.assertIn("did not come back", vanished["detail"])
        self.assertEqual(skipped["version_before"], "2.11")
        self.assertEqual(skipped["operations"], [])
        self.assertFalse(missing["found"])
        # Neither the skipped nor the missing device got a write.
        self.assertEqual([c.args.split()[0] for c in result.calls("s_updInterface")],
                         ['"%s"' % node(i) for i in (0, 1, 2, 4)])
        # The audit log: one line per operation that ran.
        log = result.log()
        self.assertEqual([(e["mac"], e["ok"]) for e in log],
                         [(node(0), True), (node(1), False), (node(2), False), (node(4), True)])
        first = log[0]
        self.assertEqual((first["command"], first["operation"], first["ip"]),
                         ("batch", "update-interface", node_ip(0)))
        self.assertEqual((first["version_before"], first["version_after"]), ("2.10", "2.11"))
        self.assertEqual((first["firmware_path"], first["firmware_size"], first["firmware_sha256"]),
                         ("firmware.bin", len(FIRMWARE), sha256(FIRMWARE)))
        self.assertEqual((log[1]["result"], log[1]["result_text"]), (-6, "Windows Winsock-Error"))
        # The menu's line for the result, then what the read-back found.
        self.assertEqual(first["result_text"], "Update OK")
        self.assertEqual(log[2]["result"], 0)
        self.assertRegex(log[2]["result_text"], r"^Update OK; it did not come back")
        self.assertIsInstance(first["duration_ms"], int)

    def test_the_table_says_the_same(self):
        result = self.batch("list.csv", "--update-interface", "--temp-ip", "10.1.9.9",
                            "--skip-version", "2.11", scenario=self.SCENARIO, devices=self.DEVICES)
        self.assertEqual(result.status, FAILED)
        rows, summary = result.table()
        self.assertEqual([r["RESULT"] for r in rows],
                         ["updated", "failed", "vanished", "skipped", "not found", "updated"])
        self.assertEqual(rows[4]["IP"], "-")
        self.assertEqual(rows[3]["VERSION"], "2.11")
        self.assertEqual(summary, "2 updated, 2 failed, 1 skipped, 1 not found")

    def test_stop_on_error_starts_no_device_after_the_first_failure(self):
        result = self.batch("list.csv", "--update-interface", "--temp-ip", "10.1.9.9",
                            "--stop-on-error", scenario=self.SCENARIO, devices=self.DEVICES)
        self.assertEqual(result.status, FAILED)
        rows, summary = result.table()
        self.assertEqual([r["RESULT"] for r in rows],
                         ["updated", "failed", "not started", "not started", "not found",
                          "not started"])
        self.assertEqual(summary, "1 updated, 1 failed, 0 skipped, 1 not found, 3 not started")
        self.assertEqual(len(result.calls("s_updInterface")), 2)

    def test_all_skipped_is_success(self):
        result = self.batch("list.csv", "--update-interface", "--temp-ip", "10.1.9.9",
                            "--skip-version", "2.11", scenario=self.SCENARIO,
                            devices=node(3) + "\n")
        self.assertEqual(result.status, DONE)
        self.assertNothingWritten(result)

    def test_a_detection_that_fails_writes_nothing(self):
        for as_json in (False, True):
            self.fresh_log()
            result = self.batch("list.csv", "--update-interface", "--temp-ip", "10.1.9.9",
                                *(["--json"] if as_json else []),
                                scenario="identify_result = -4\n", devices=node(0) + "\n")
            self.assertEqual(result.status, FAILED)
            self.assertIn("detection failed", result.err)
            self.assertNothingWritten(result)
            if as_json:
                doc = result.json()
                self.assertEqual((doc["status"], doc["error"]["code"]), (1, -4))
                self.assertEqual(doc["devices"][0]["result"], "not started")

    def test_a_hf_chip_that_refuses_the_connect_fails_its_device(self):
        result = self.batch("list.csv", "--update-hf", "--json",
                            scenario="interfaces = 2\nconnect_result = 10.1.0.1 -3\n",
                            devices="%s\n%s\n" % (node(0), node(1)))
        self.assertEqual(result.status, FAILED)
        doc = result.json()
        self.assertEqual([d["result"] for d in doc["devices"]], ["failed", "updated"])
        self.assertEqual(doc["devices"][0]["operations"][0]["result"], -3)
        self.assertEqual(len(result.calls("e_writeDongleUserFlash")), 1)

    def test_a_log_that_cannot_be_written_fails_the_batch(self):
        if WINE:
            self.skipTest("under Wine: Windows has no /dev/full")
        result = self.batch("list.csv", "--update-hf", "--log", "/dev/full", "--json",
                            scenario="interfaces = 2\n", devices=node(0) + "\n" + node(1) + "\n")
        self.assertEqual(result.status, FAILED)
        doc = result.json()
        self.assertEqual(doc["summary"]["updated"], 2)
        self.assertIn("the log cannot be written", doc["error"]["message"])
        self.assertEqual(result.err.count("the log cannot be written"), 1, result.err)

    def test_version_texts_from_the_devices_reach_neither_terminal_nor_json_harmfully(self):
        scenario = ("interfaces = 2\nupdate_ms = 0\n"
                    "firmware = 00-0A-1B-2C-00-00 \\e[2J\\xC3\n"  # a control sequence, a cut byte
                    "firmware = 00-0A-1B-2C-00-01 123456\n")     # all six bytes, no NUL
        for as_json in (False, True):
            result = self.batch("list.csv", "--update-interface", "--temp-ip", "10.1.9.9",
                                *(["--json"] if as_json else []), scenario=scenario,
                                devices=node(0) + "\n" + node(1) + "\n")
            self.assertEqual(result.status, DONE, result.err)
            self.assertNotIn("\x1b", result.out)
            if as_json:
                versions = [(d["version_before"], d["version_after"])
                            for d in result.json()["devices"]]
                self.assertEqual(versions, [("?[2J\ufffd", "1.01"), ("123456", "1.01")])
            else:
                rows, _ = result.table()
                self.assertEqual(rows[1]["VERSION"], "123456 -> 1.01")

    def test_no_library_version_is_status_3(self):
        for as_json in (False, True):
            result = self.batch("list.csv", "--update-interface", "--temp-ip", "10.1.9.9",
                                *(["--json"] if as_json else []),
                                scenario="version = <null>\n", devices=node(0) + "\n")
            self.assertEqual(result.status, NO_LIBRARY)
            self.assertIn("no version", result.err)
            if as_json:
                self.assertEqual(result.json()["status"], 3)


class DryRun(BatchTest):
    def test_shows_the_plan_with_each_files_sha256_and_writes_nothing(self):
        self.write("fw-b.bin", b"OTHER\n")
        result = self.batch("list.csv", "--update-interface", "--update-hf", "--temp-ip",
                            "10.1.9.9", "--dry-run", "--log", "audit.log",
                            scenario="interfaces = 3\n",
                            devices="mac,firmware\n%s,\n%s,fw-b.bin\n" % (node(0), node(2)))
        self.assertEqual(result.status, DONE, result.err)
        self.assertEqual([c.name for c in result.calls()], ["e_getDLLversion", "s_identify"])
        self.assertFalse(os.path.exists(os.path.join(self.folder, "audit.log")))
        for name, data in (("firmware.bin", FIRMWARE), ("dongle.bin", HF_FIRMWARE),
                           ("fw-b.bin", b"OTHER\n")):
            self.assertIn("File %s: %d bytes, SHA-256 %s" % (name, len(data), sha256(data)),
                          result.out)
        self.assertRegex(result.out, r"%s\s+%s\s+2\.10\s+update-interface fw-b.bin, update-hf "
                                     r"dongle.bin" % (node(2), re.escape(node_ip(2))))

    def test_json_marks_the_plan_and_a_missing_device_fails_it(self):
        result = self.batch("list.csv", "--update-interface", "--temp-ip", "10.1.9.9", "--dry-run",
                            "--json", scenario="interfaces = 2\n",
                            devices="%s\n02-00-00-00-00-01\n" % node(1))
        self.assertEqual(result.status, FAILED)
        doc = result.json()
        self.assertTrue(doc["dry_run"])
        self.assertEqual([d["result"] for d in doc["devices"]], ["planned", "not found"])
        self.assertEqual(doc["devices"][0]["operations"][0]["ran"], False)
        self.assertEqual(doc["summary"]["planned"], 1)
        self.assertNothingWritten(result)


class WrongInput(BatchTest):
    """Everything is checked before anything is written: exit status 2, one
    line on standard error that names the file and line, and with --json
    standard output is still one document."""

    ARGS = ("list.csv", "--update-interface", "--temp-ip", "10.1.9.9")

    def refused(self, args, devices, says, scenario="interfaces = 3\n"):
        for as_json in (False, True):
            self.fresh_log()
            result = self.batch(*args, *(["--json"] if as_json else []), scenario=scenario,
                                devices=devices)
            self.assertEqual(result.status, USAGE, (args, devices, result.err))
            self.assertNothingWritten(result)
            self.assertEqual(result.calls("s_identify"), [])
            lines = result.err.splitlines()
            self.assertEqual(len(lines), 1, result.err)
            self.assertIn(says, lines[0])
            if as_json:
                doc = result.json()
                self.assertEqual(doc["status"], 2)
                self.assertIn(says, doc["error"]["message"])
            else:
                self.assertEqual(result.out, "")

    def test_wrong_lists(self):
        cases = [
            ("no mac column", "firmware,serial\nfw.bin,B10022\n", "list.csv:1: no \"mac\" column"),
            ("a bad MAC", "%s\n00-0A-1B\n" % node(0), "list.csv:2: mac: \"00-0A-1B\""),
            ("a duplicate", "mac\n%s\n%s\n%s\n" % (node(0), node(1), node(0).lower()),
             "list.csv:4: mac: %s is listed twice (also on line 2)" % node(0)),
            ("an empty file", "", "list.csv: no devices"),
            ("comments only", "# none\n\n", "list.csv: no devices"),
            ("a binary file", "\x7fELF\x02\x01\x01\x00\x00", "list.csv:1: not a text file"),
            ("a bad serial", "mac,serial\n%s,B1\n" % node(0), "list.csv:2: serial:"),
            ("a row's firmware missing", "mac,firmware\n%s,\n%s,nothere.bin\n" % (node(0), node(1)),
             "list.csv:3: the firmware file \"nothere.bin\" cannot be found"),
        ]
        for what, devices, says in cases:
            with self.subTest(what):
                self.refused(self.ARGS, devices, says)

    def test_a_list_that_cannot_be_read(self):
        os.mkdir(os.path.join(self.folder, "folder.csv"))
        for name, says in (("missing.csv", "missing.csv: cannot be read"),
                           ("folder.csv", "folder.csv: ")):
            with self.subTest(name):
                self.refused((name,) + self.ARGS[1:], None, says)

    def test_wrong_options(self):
        node_list = node(0) + "\n"
        cases = [
            ("no operation", ("list.csv",), "no operation named"),
            ("update without temp IP", ("list.csv", "--update-interface"), "needs --temp-ip"),
            ("a bad temp IP", ("list.csv", "--update-interface", "--temp-ip", "10.1.300.1"),
             "--temp-ip: \"10.1.300.1\" is not an IPv4 address"),
            ("set-mac without service", ("list.csv", "--set-mac"), "needs --service"),
            ("set-mac without its columns", ("list.csv", "--set-mac", "--service"),
             "list.csv:1: --set-mac needs the columns new_mac and serial"),
            ("resume without log", ("list.csv", "--update-hf", "--resume"), "--resume needs --log"),
            ("a version too long", ("list.csv", "--update-hf", "--skip-version", "2.10.1"),
             "--skip-version"),
            ("no such firmware", self.ARGS + ("--firmware", "gone.bin"),
             "--firmware: the firmware file \"gone.bin\" cannot be found"),
            ("an unknown option", self.ARGS + ("--bogus",), "--bogus"),
            ("no list", ("--update-hf",), "LIST"),
            ("a log that cannot be opened", ("list.csv", "--update-hf", "--log", "no/such/dir/a.log"),
             "no/such/dir/a.log"),
        ]
        for what, args, says in cases:
            with self.subTest(what):
                self.refused(args, node_list, says)

    def test_ten_thousand_rows_are_read_quickly(self):
        rows = ["mac"] + ["02-00-00-00-%02X-%02X" % (i // 256, i % 256) for i in range(9997)]
        rows += [node(0), node(1), node(2)]
        started = time.monotonic()
        result = self.batch("list.csv", "--update-hf", "--dry-run", "--json",
                            scenario="interfaces = 3\n", devices="\n".join(rows) + "\n")
        took = time.monotonic() - started
        self.assertEqual(result.status, FAILED)
        doc = result.json()
        self.assertEqual(len(doc["devices"]), 10000)
        self.assertEqual(doc["summary"]["not_found"], 9997)
        self.assertEqual(doc["summary"]["planned"], 3)
        self.assertLess(took, 5 * SLOW)


class Interrupted(BatchTest):
    """Ctrl+C or a terminate signal during a batch: the device being
    written finishes its update (no abort is asked for), no further device
    starts, the results are shown, and lanflash ends by the signal; --resume
    then passes over the devices done."""

    SCENARIO = "interfaces = 5\nupdate_ms = 800\n"
    ARGS = ("list.csv", "--update-interface", "--temp-ip", "10.1.9.9", "--log", "audit.log")

    def start(self, *args):
        self.write("scenario.txt", self.SCENARIO)
        self.write("list.csv", "\n".join(node(i) for i in range(5)) + "\n")
        return subprocess.Popen(self.command("batch", *args), cwd=self.folder, env=self.env(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def wait_for_update(self, count):
        deadline = time.monotonic() + 20 * SLOW
        while len(Result(self.folder, 0, b"", b"").calls("s_updInterface")) < count:
            self.assertLess(time.monotonic(), deadline, "the update never started")
            time.sleep(0.01)

    def interrupt(self, sig, *extra):
        tool = self.start(*self.ARGS, *extra)
        self.wait_for_update(2)
        tool.send_signal(sig)
        out, err = tool.communicate(timeout=30 * SLOW)
        return Result(self.folder, tool.returncode, out, err)

    def test_the_device_under_way_ends_the_rest_do_not_start_and_resume_goes_on(self):
        result = self.interrupt(signal.SIGINT)
        self.assertEqual(result.status, interrupted(signal.SIGINT), result.err)
        rows, summary = result.table()
        self.assertEqual([r["RESULT"] for r in rows],
                         ["updated", "updated", "not started", "not started", "not started"])
        self.assertEqual(summary, "2 updated, 0 failed, 0 skipped, 0 not found, 3 not started")
        self.assertIn("Interrupted: lanflash ends when the interface has finished its update.",
                      result.err)
        self.assertEqual(result.returns("s_updInterface"), [0, 0])
        self.assertEqual([c.args for c in result.calls("s_updState") if c.args == "1"], [])
        self.assertEqual([e["ok"] for e in result.log()], [True, True])

        self.fresh_log()
        again = self.batch(*self.ARGS, "--resume")
        self.assertEqual(again.status, DONE, again.err)
        rows, summary = again.table()
        self.assertEqual([r["RESULT"] for r in rows], ["skipped"] * 2 + ["updated"] * 3)
        self.assertEqual(rows[0]["DETAIL"], "done before (the log)")
        self.assertEqual([c.args.split()[0] for c in again.calls("s_updInterface")],
                         ['"%s"' % node(i) for i in range(2, 5)])
        self.assertEqual(summary, "3 updated, 0 failed, 2 skipped, 0 not found")

    def test_with_json_the_document_says_interrupted(self):
        result = self.interrupt(signal.SIGINT, "--json")
        self.assertEqual(result.status, interrupted(signal.SIGINT), result.err)
        doc = result.json()
        self.assertIs(doc["interrupted"], True)
        self.assertIsNone(doc["status"])
        self.assertEqual([d["result"] for d in doc["devices"]],
                         ["updated", "updated"] + ["not started"] * 3)

    def test_a_terminate_or_hang_up_signal_acts_as_ctrl_c(self):
        if WINE:
            self.skipTest("under Wine: SIGTERM and SIGHUP end the process with no Windows event")
        for sig in (signal.SIGTERM, signal.SIGHUP):
            self.fresh_log()
            result = self.interrupt(sig)
            self.assertEqual(result.status, -sig, result.err)
            rows, summary = result.table()
            self.assertEqual(summary, "2 updated, 0 failed, 0 skipped, 0 not found, 3 not started")

    def test_a_kill_at_any_moment_leaves_whole_lines_in_the_log(self):
        self.SCENARIO = "interfaces = 20\nupdate_ms = 20\n"
        pick = random.Random()
        for run in range(6):
            self.fresh_log()
            tool = self.start(*self.ARGS, "--quiet")
            time.sleep(pick.uniform(0.05, 1.0) * SLOW)
            tool.kill()
            tool.communicate(timeout=10 * SLOW)
        path = os.path.join(self.folder, "audit.log")
        with open(path, "rb") as f:
            text = f.read()
        if text:
            self.assertTrue(text.endswith(b"\n"), text[-200:])
        for line in text.decode().splitlines():
            entry = json.loads(line)
            self.assertEqual(entry["operation"], "update-interface")
        # The log still serves a resume.
        self.fresh_log()
        self.write("list.csv", "\n".join(node(i) for i in range(5)) + "\n")
        again = self.batch(*self.ARGS, "--resume", "--quiet")
        self.assertEqual(again.status, DONE, again.err)


if __name__ == "__main__":
    main()
