"""The command mode end to end: each command against the stand-in, run as a
script runs it (no terminal, standard input at its end), its output read
with a real parser (json, csv), its exit status, and the library's call log:
a refused value never reaches the library. The menu without a terminal ends
at once with status 2."""

import calendar
import csv
import hashlib
import io
import json
import os
import random
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

from harness import (BINARY, MENU, SIM_MACS, STATUS_INTERRUPTED, WINE, Call, Run, ToolTest,
                     main)

MAC = SIM_MACS[0]
IP = "192.168.1.50"
FIELDS = ["mac", "ip", "netmask", "gateway", "dns", "network_name", "port", "dhcp",
          "server_version", "firmware_version"]
# The stand-in's network when nothing is configured.
SIM_NETWORK = [
    [MAC, "192.168.1.10", "255.255.255.0", "192.168.1.1", "192.168.1.2", "LAB-NORTH", 6767,
     "Y", "1.04", "2.10"],
    [SIM_MACS[1], "192.168.1.11", "255.255.255.0", "192.168.1.1", "192.168.1.2", "LAB-SOUTH",
     6767, "N", "1.04", "2.08"],
    [SIM_MACS[2], "192.168.1.123", "255.255.255.0", "192.168.1.1", "192.168.1.2", "WORKSHOP",
     6767, "Y", "1.03", "1.97"],
]
NO_TERMINAL = (b"lanflash: the menu needs a terminal to read keys from; for scripts see "
               b"lanflash --help\n")
# The exit status of a process ended by SIGINT, as subprocess reports it;
# under Wine the low byte of 0xC000013A.
ENDED_BY_SIGINT = 0x3A if WINE else -signal.SIGINT
SLOW = 3 if WINE else 1
FIRMWARE = b"INTERFACE FIRMWARE\n"
HF_FIRMWARE = b"HF FIRMWARE\n"


class Result:
    def __init__(self, status, out, err, folder):
        self.status = status
        self.out = out
        # Standard error is text: a Windows program ends its lines with CR LF.
        self.err = err.replace(b"\r\n", b"\n")
        self.dir = folder

    def json(self):
        return json.loads(self.out.decode("ascii"))

    def log(self):
        path = os.path.join(self.dir, "calls.log")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [Call(line.rstrip("\n")) for line in f if line.strip()]

    def calls(self, name=None):
        return [c for c in self.log() if c.name != "return" and (name is None or c.name == name)]

    def returns(self, name):
        return [int(c.args.split()[1]) for c in self.log()
                if c.name == "return" and c.args.split()[0] == name]

    def audit(self, name="audit.jsonl"):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()


class CommandTest(ToolTest):
    """Runs the tool in a folder of its own with the two firmware files."""

    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="lanflash-commands-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.write("firmware.bin", FIRMWARE)
        self.write("dongle.bin", HF_FIRMWARE)

    def write(self, name, content):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(content)

    def env(self, scenario):
        """A run's scenario, and a call log of its own."""
        self.write("scenario.txt", scenario.encode())
        if os.path.exists(os.path.join(self.dir, "calls.log")):
            os.remove(os.path.join(self.dir, "calls.log"))
        return dict(os.environ, VEXA_SIM_SCENARIO="scenario.txt", VEXA_SIM_LOG="calls.log")

    def start(self, args, scenario="", **popen):
        argv = (["wine", BINARY] if WINE else [BINARY]) + list(args)
        return subprocess.Popen(argv, cwd=self.dir, env=self.env(scenario),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, **popen)

    def tool(self, *args, scenario="", timeout=20, **popen):
        process = self.start(args, scenario, **popen)
        try:
            out, err = process.communicate(timeout=timeout * SLOW)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        return Result(process.returncode, out, err, self.dir)

    def assertOneMessage(self, result, *parts):
        """Standard error holds exactly one line, a message naming parts."""
        self.assertEqual(result.err.count(b"\n"), 1, result.err)
        self.assertTrue(result.err.startswith(b"lanflash: "), result.err)
        for part in parts:
            self.assertIn(part.encode(), result.err)


class HelpAndVersion(CommandTest):
    def test_help_answers_at_once_within_80_columns_with_the_exit_statuses(self):
        for args in (["--help"], ["-h"], ["detect", "--help"], ["update", "--help"],
                     ["hf", "--help"], ["set-mac", "-h"], ["batch", "--help"]):
            with self.subTest(args=args):
                result = self.tool(*args)
                self.assertEqual(result.status, 0)
                self.assertEqual(result.err, b"")
                text = result.out.decode("ascii")
                for line in text.splitlines():
                    self.assertLessEqual(len(line), 80, line)
                # A batch tells its statuses in its own words.
                statuses = (("Exit status: 0 every device updated or skipped", "1 any other result",
                             "2 a wrong list or option", "3 no client library")
                            if args[0] == "batch" else
                            ("0  everything succeeded", "1  a device operation failed",
                             "2  a usage or input error", "3  no client library"))
                for status in statuses:
                    self.assertIn(status, text)
                self.assertEqual(result.calls(), [], "help asks the library nothing")
        top = self.tool("--help").out.decode()
        self.assertIn("Usage: lanflash FW HF [s]", top)
        for command in ("detect", "update", "hf", "set-mac", "batch"):
            self.assertRegex(top, rf"\n  {command} +\S")
        self.assertIn("--temp-ip IP REQUIRED", self.tool("update", "--help").out.decode())

    def test_version_names_the_tool_and_the_librarys_version_made_harmless(self):
        result = self.tool("--version", scenario="version = 7.1\\e[2J\\x07x\n")
        self.assertEqual(result.status, 0)
        lines = result.out.decode("ascii").splitlines()
        self.assertEqual(len(lines), 2, lines)
        expected = os.environ.get("LANFLASH_VERSION")
        self.assertRegex(lines[0], r"^lanflash \d+\.\d+\.\d+[0-9A-Za-z.+]*$")
        if expected:
            self.assertEqual(lines[0], "lanflash " + expected)
        self.assertEqual(lines[1], "client library vexa_client 7.1?[2J?x")
        self.assertEqual([c.name for c in result.calls()], ["e_getDLLversion"])

    def test_version_without_a_library_version_still_answers(self):
        result = self.tool("--version", scenario="version = <null>\n")
        self.assertEqual(result.status, 0)
        self.assertIn(b"client library vexa_client: none", result.out)


class Detect(CommandTest):
    def test_the_report_as_text_without_clearing_the_screen(self):
        result = self.tool("detect")
        self.assertEqual((result.status, result.err), (0, b""))
        self.assertTrue(result.out.startswith(
            b"---\nDetected 3 LAN-Interfaces\n---\nDevice No: #0------\n\nMAC: 00:0A:1B:2C:3D:4E:\n"
            b"IP: 192.168.1.10.\n"), result.out)
        self.assertIn(b"Firmware-Version: 1.97\n", result.out)
        self.assertNotIn(b"\x1b", result.out)
        self.assertEqual([c.name for c in result.calls()], ["e_getDLLversion", "s_identify"])

    def test_json_holds_all_ten_fields_of_every_interface(self):
        result = self.tool("detect", "--json")
        self.assertEqual((result.status, result.err), (0, b""))
        document = result.json()
        self.assertEqual(document["status"], 0)
        self.assertIsNone(document["error"])
        self.assertEqual(document["count"], 3)
        self.assertEqual(document["library_version"], "3.2.1-sim")
        self.assertEqual([[entry[f] for f in FIELDS] for entry in document["interfaces"]],
                         SIM_NETWORK)
        for entry in document["interfaces"]:
            self.assertEqual(list(entry), FIELDS)

    def test_csv_has_a_header_row_and_a_row_per_interface(self):
        result = self.tool("detect", "--csv")
        self.assertEqual((result.status, result.err), (0, b""))
        self.assertTrue(result.out.endswith(b"\r\n"))
        self.assertEqual(result.out.count(b"\n"), result.out.count(b"\r\n"), "CR LF line ends")
        rows = list(csv.reader(io.StringIO(result.out.decode("utf-8"), newline="")))
        self.assertEqual(rows[0], FIELDS)
        self.assertEqual(rows[1:], [[str(v) for v in row] for row in SIM_NETWORK])

    def test_device_texts_of_any_bytes_come_out_bounded_and_parseable(self):
        # A name that fills its 16 bytes with commas, quotes, an escape and
        # bytes that are no UTF-8; text entries without their NUL.
        scenario = ("interface = 00-0A-1B-2C-3D-4E 10.0.0.5 255.0.0.0 10.0.0.1 10.0.0.2 "
                    "a,\"b\"\\e[2J\\xff\\xc3\\xa9xyzLONGER 6767 \\x01 1.0\\xe9 2\\x07\n"
                    "identify_nonul = 1\n")
        document = self.tool("detect", "--json", scenario=scenario)
        self.assertEqual(document.status, 0, document.err)
        self.assertTrue(all(32 <= b < 127 for b in document.out.rstrip(b"\n")),
                        "one line of printable ASCII")
        entry = document.json()["interfaces"][0]
        self.assertEqual(entry["network_name"], 'a,"b"\x1b[2J\ufffd\u00e9xyzL')
        self.assertEqual(entry["dhcp"], "\x01")
        self.assertEqual(entry["server_version"][:4], "1.0\ufffd")
        self.assertEqual(entry["ip"], "10.0.0.5")
        table = self.tool("detect", "--csv", scenario=scenario)
        self.assertEqual(table.status, 0, table.err)
        rows = list(csv.reader(io.StringIO(table.out.decode("utf-8"), newline="")))
        self.assertEqual(len(rows), 2)
        self.assertEqual(len(rows[1]), 10)
        self.assertEqual(rows[1][5], 'a,"b"?[2J\ufffd\u00e9xyzL')
        self.assertEqual(rows[1][7], "?")
        self.assertNotIn(b"\x1b", table.out)
        self.assertNotIn(b"\x07", table.out)

    def test_a_hundred_interfaces(self):
        scenario = "interfaces = 100\n"
        document = self.tool("detect", "--json", scenario=scenario).json()
        self.assertEqual(document["count"], 100)
        self.assertEqual(len(document["interfaces"]), 100)
        self.assertEqual(document["interfaces"][99]["network_name"], "NODE-099")
        rows = list(csv.reader(io.StringIO(self.tool("detect", "--csv", scenario=scenario)
                                           .out.decode(), newline="")))
        self.assertEqual(len(rows), 101)

    def test_a_failed_detection_or_too_many_interfaces_is_a_failure_with_the_code(self):
        for scenario, code in (("identify_result = -7\n", -7),
                               ("interfaces = 100\nidentify_result = 101\n", 101)):
            for form in ([], ["--json"], ["--csv"]):
                with self.subTest(scenario=scenario, form=form):
                    result = self.tool("detect", *form, scenario=scenario)
                    self.assertEqual(result.status, 1)
                    self.assertOneMessage(result, str(code))
                    if form == ["--json"]:
                        error = result.json()["error"]
                        self.assertEqual((error["status"], error["code"]), (1, code))
                        self.assertNotIn("interfaces", result.json())
                    else:
                        self.assertEqual(result.out, b"")


class BadValues(CommandTest):
    """A refused value or option: one line on standard error, status 2, and
    nothing reaches the library, not even the version query."""

    CASES = [
        ["update", "00-0A-1B-2C-3D-4", "--temp-ip", IP],
        ["update", "00-0A-1B-2C-3D-4G", "--temp-ip", IP],
        ["update", "00-0A-1B-2C-3D:4E", "--temp-ip", IP],
        ["update", MAC, "--temp-ip", "192.168.1.256"],
        ["update", MAC, "--temp-ip", "192.168.01.5"],
        ["update", MAC, "--temp-ip", "192.168.1"],
        ["update", MAC],
        ["update", "--temp-ip", IP],
        ["update", MAC, "--temp-ip"],
        ["update", MAC, "--temp-ip", IP, "--firmware", "missing.bin"],
        ["update", MAC, "--temp-ip", IP, "--firmware", "."],
        ["update", MAC, "--temp-ip", IP, "--firmware", "f" * 128],
        ["update", MAC, "--temp-ip", IP, "--bogus"],
        ["update", MAC, "--temp-ip", IP, "--log", os.path.join("no-such-folder", "log")],
        ["hf", "192.168.1.10", "0"],
        ["hf", "192.168.1.10", "65536"],
        ["hf", "192.168.1.10", "67a"],
        ["hf", "192.168.1.1O", "6767"],
        ["hf", "192.168.1.10"],
        ["hf", "192.168.1.10", "6767", "--hf-firmware", "missing.bin"],
        ["set-mac", MAC, "00-0A-1B-2C-3D-77", "B10022"],
        ["set-mac", MAC, "00-0A-1B-2C-3D", "B10022", "--service"],
        ["set-mac", "00-0A-1B-2C-3D-4E-", "00-0A-1B-2C-3D-77", "B10022", "--service"],
        ["set-mac", MAC, "00-0A-1B-2C-3D-77", "B1002", "--service"],
        ["set-mac", MAC, "00-0A-1B-2C-3D-77", "B10 22", "--service"],
        ["detect", "--json", "--csv"],
        ["detect", "extra"],
        ["--bogus"],
        ["-x", "detect"],
    ]

    def test_each_refused_line_is_one_message_and_status_2(self):
        for args in self.CASES:
            with self.subTest(args=args):
                result = self.tool(*args)
                self.assertEqual(result.status, 2)
                if "--json" not in args:
                    self.assertEqual(result.out, b"")
                self.assertOneMessage(result)
                self.assertEqual(result.log(), [])

    def test_with_json_the_refusal_is_the_one_document(self):
        for args in self.CASES:
            with self.subTest(args=args):
                result = self.tool(*(args[:1] + ["--json"] + args[1:]))
                self.assertEqual(result.status, 2)
                document = result.json()
                self.assertEqual(document["status"], 2)
                self.assertEqual(document["error"]["status"], 2)
                self.assertEqual(document["error"]["message"].encode(),
                                 result.err[len(b"lanflash: "):].rstrip(b"\n"))
                self.assertEqual(result.log(), [])

    def test_the_messages_say_what_is_wrong(self):
        for args, part in (([*self.CASES[0]], '"00-0A-1B-2C-3D-4" is not a MAC address'),
                           (self.CASES[3], '"192.168.1.256" is not an IPv4 address'),
                           (self.CASES[6], "--temp-ip is required"),
                           (self.CASES[9], '"missing.bin" cannot be found'),
                           (self.CASES[10], "is not a regular file"),
                           (self.CASES[11], "longer than 127 bytes"),
                           (self.CASES[12], "--bogus"),
                           (self.CASES[14], '"0" is not a port'),
                           (self.CASES[20], "only with --service"),
                           (self.CASES[23], '"B1002" is not a serial number'),
                           (self.CASES[27], "unknown command or option --bogus")):
            with self.subTest(args=args):
                self.assertOneMessage(self.tool(*args), part)


class Update(CommandTest):
    def test_an_update_shows_a_line_at_each_ten_percent_and_says_ok(self):
        result = self.tool("update", "00:0a:1b:2c:3d:4e", "--temp-ip", IP)
        self.assertEqual(result.status, 0, result.err)
        self.assertEqual(result.out.decode(), f"{MAC}: Update OK (firmware.bin, "
                         f"{result.out.decode().split(', ')[1]}")
        self.assertRegex(result.out.decode(), r"\(firmware\.bin, \d+\.\d s\)\n$")
        # The library always gets the upper-case hyphen form.
        self.assertEqual([c.args for c in result.calls("s_updInterface")],
                         [f'"{MAC}" "{IP}" "firmware.bin"'])
        self.assertEqual(result.returns("s_updInterface"), [0])
        lines = result.err.decode().splitlines()
        shown = [int(re.fullmatch(rf"{MAC} +(-?\d+)%  \d+:\d\d", line).group(1))
                 for line in lines]
        self.assertEqual(shown[-1], 100)
        self.assertEqual(len({p // 10 for p in shown}), len(shown), "one line per ten percent")
        self.assertEqual(shown, sorted(shown))
        self.assertEqual(result.calls("s_updState")[0].args, "0")
        self.assertEqual(result.calls("s_identify"), [], "no log: no detection")

    def test_quiet_shows_no_progress_and_firmware_names_the_file(self):
        self.write("other.bin", b"OTHER FIRMWARE\n")
        result = self.tool("update", MAC, "--temp-ip", IP, "--firmware", "other.bin", "-q")
        self.assertEqual((result.status, result.err), (0, b""))
        self.assertEqual([c.args for c in result.calls("s_updInterface")],
                         [f'"{MAC}" "{IP}" "other.bin"'])

    def test_a_failed_update_gives_status_1_with_the_code_and_its_meaning(self):
        for code, text in ((-3, "Windows Winsock-Error"), (-4, "Update aborted by user"),
                           (-9, "Unknown Error-Code: -9"), (7, "Unknown Error-Code: 7")):
            with self.subTest(code=code):
                result = self.tool("update", MAC, "--temp-ip", IP, "--json", "--quiet",
                                   scenario=f"update_result = {code}\nupdate_ms = 200\n")
                self.assertEqual(result.status, 1)
                self.assertOneMessage(result, f"code {code}", text)
                document = result.json()
                self.assertEqual((document["status"], document["result"], document["ok"]),
                                 (1, code, False))
                self.assertEqual(document["result_text"], text)
                self.assertEqual(document["error"]["code"], code)

    def test_json_is_the_one_document_on_standard_output(self):
        result = self.tool("update", MAC, "--temp-ip", IP, "--json")
        self.assertEqual(result.status, 0)
        document = result.json()
        self.assertEqual((document["status"], document["error"]), (0, None))
        self.assertEqual((document["command"], document["operation"]),
                         ("update", "update-interface"))
        self.assertEqual((document["mac"], document["ip"], document["result"]), (MAC, IP, 0))
        self.assertEqual(document["firmware_sha256"], hashlib.sha256(FIRMWARE).hexdigest())
        self.assertIn(b"100%", result.err, "progress goes to standard error")

    def test_on_a_terminal_a_bar_is_drawn_again_in_place(self):
        run = self.run_tool(args=["update", MAC, "--temp-ip", IP],
                            command_line=f"update {MAC} --temp-ip {IP} --firmware firmware.bin")
        shown = run.expect(f"{MAC}: Update OK".encode())
        if WINE:
            self.assertIn(b"100%", shown)
            self.assertIn(MAC.encode(), shown)
        else:
            draws = re.findall(rb"\r(\[[#.]{20}\] +(\d+)%  \d+:\d\d  " + MAC.encode() + rb")",
                               shown)
            self.assertGreater(len(draws), 3, shown)
            self.assertEqual(draws[-1][1], b"100")
            self.assertIn(b"[" + b"#" * 20 + b"] 100%", shown)
        self.assertEqual(run.wait_exit(), 0)


class HfAndSetMac(CommandTest):
    def test_hf_connects_flashes_resets_and_closes(self):
        result = self.tool("hf", "192.168.1.10", "6767", "--json")
        self.assertEqual(result.status, 0, result.err)
        self.assertEqual([c.name for c in result.calls()],
                         ["e_getDLLversion", "e_connectClient", "e_writeDongleUserFlash",
                          "e_resetDongle", "e_shutdownClient"])
        self.assertEqual(result.calls("e_writeDongleUserFlash")[0].args, '"dongle.bin"')
        document = result.json()
        self.assertEqual((document["ok"], document["result_text"]), (True, "Flashing HF-Chip OK"))

    def test_hf_judges_as_the_menu_does(self):
        # (scenario, status, code in the message, the calls after the connect)
        for scenario, status, code, after in (
                ("connect_result = -1\n", 1, -1, []),
                ("write_result = -1\n", 1, -1, ["e_writeDongleUserFlash", "e_shutdownClient"]),
                ("write_result = -5\n", 0, None,
                 ["e_writeDongleUserFlash", "e_resetDongle", "e_shutdownClient"])):
            with self.subTest(scenario=scenario):
                result = self.tool("hf", "192.168.1.10", "6767", "--quiet", scenario=scenario)
                self.assertEqual(result.status, status, result.err)
                self.assertEqual([c.name for c in result.calls()][2:], after)
                if code is not None:
                    self.assertOneMessage(result, str(code))

    def test_hf_firmware_names_the_file(self):
        self.write("chip.bin", b"CHIP\n")
        result = self.tool("hf", "192.168.1.11", "6767", "--hf-firmware", "chip.bin", "-q")
        self.assertEqual(result.status, 0, result.err)
        self.assertEqual(result.calls("e_writeDongleUserFlash")[0].args, '"chip.bin"')

    def test_set_mac_writes_the_upper_case_forms_and_judges_the_result(self):
        result = self.tool("set-mac", "00:0a:1b:2c:3d:4e", "00-0a-1b-2c-3d-77", "B10022",
                           "--service")
        self.assertEqual(result.status, 0, result.err)
        self.assertEqual([c.args for c in result.calls("s_setSNOMAC")],
                         [f'"{MAC}" "00-0A-1B-2C-3D-77" "B10022"'])
        taken = self.tool("set-mac", MAC, SIM_MACS[1], "B10022", "--service", "--json")
        self.assertEqual(taken.status, 1)
        self.assertEqual(taken.json()["result"], -5)
        self.assertOneMessage(taken, "-5")


class NoLibrary(CommandTest):
    def test_a_library_without_a_version_is_status_3_for_every_command(self):
        for args in (["detect"], ["update", MAC, "--temp-ip", IP],
                     ["hf", "192.168.1.10", "6767"],
                     ["set-mac", MAC, "00-0A-1B-2C-3D-77", "B10022", "--service"]):
            for form in ([], ["--json"]):
                with self.subTest(args=args, form=form):
                    result = self.tool(*args, *form, scenario="version = <null>\n")
                    self.assertEqual(result.status, 3)
                    self.assertOneMessage(result, "no version")
                    self.assertEqual([c.name for c in result.calls()], ["e_getDLLversion"])
                    if form:
                        self.assertEqual(result.json()["error"]["status"], 3)
                    else:
                        self.assertEqual(result.out, b"")


class AuditLog(CommandTest):
    def test_each_write_appends_one_whole_line_with_its_record(self):
        before = b'{"an": "earlier line"}\n'
        self.write("audit.jsonl", before)
        started = time.time()
        update = self.tool("update", MAC, "--temp-ip", IP, "--log", "audit.jsonl", "-q")
        self.assertEqual(update.status, 0, update.err)
        failed = self.tool("update", SIM_MACS[1], "--temp-ip", IP, "--log", "audit.jsonl", "-q",
                           scenario="update_result = -3\nupdate_ms = 100\n")
        self.assertEqual(failed.status, 1)
        self.assertEqual(self.tool("hf", "192.168.1.10", "6767", "--log", "audit.jsonl").status, 0)
        self.assertEqual(self.tool("set-mac", MAC, "00-0A-1B-2C-3D-77", "B10022", "--service",
                                   "--log", "audit.jsonl").status, 0)
        text = update.audit()
        self.assertTrue(text.startswith(before), "the log is only appended to")
        self.assertTrue(text.endswith(b"\n"))
        lines = [json.loads(line) for line in text.splitlines()[1:]]
        self.assertEqual(len(lines), 4)
        for line in lines:
            self.assertRegex(line["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
            when = calendar.timegm(time.strptime(line["time"], "%Y-%m-%dT%H:%M:%SZ"))
            self.assertLessEqual(abs(when - started), 120)
            self.assertRegex(line["tool_version"], r"^\d+\.\d+\.\d+")
            self.assertEqual(line["library_version"], "3.2.1-sim")
            self.assertGreaterEqual(line["duration_ms"], 0)
        ok, bad, hf, setmac = lines
        self.assertEqual((ok["command"], ok["operation"], ok["mac"], ok["ip"]),
                         ("update", "update-interface", MAC, IP))
        self.assertEqual((ok["firmware_path"], ok["firmware_size"], ok["firmware_sha256"]),
                         ("firmware.bin", len(FIRMWARE), hashlib.sha256(FIRMWARE).hexdigest()))
        self.assertEqual((ok["version_before"], ok["version_after"]), ("2.10", "2.11"))
        self.assertEqual((ok["result"], ok["result_text"], ok["ok"]), (0, "Update OK", True))
        self.assertGreater(ok["duration_ms"], 1000)
        self.assertEqual((bad["mac"], bad["result"], bad["result_text"], bad["ok"]),
                         (SIM_MACS[1], -3, "Windows Winsock-Error", False))
        self.assertEqual((hf["operation"], hf["ip"], hf["port"], hf["firmware_sha256"]),
                         ("update-hf", "192.168.1.10", "6767",
                          hashlib.sha256(HF_FIRMWARE).hexdigest()))
        self.assertEqual((setmac["operation"], setmac["mac"], setmac["new_mac"],
                          setmac["serial_number"], setmac["result_text"]),
                         ("set-mac", MAC, "00-0A-1B-2C-3D-77", "B10022", "Config-Erg: 0"))

    def test_a_log_killed_at_random_moments_holds_whole_lines_only(self):
        random.seed(os.environ.get("LANFLASH_KILL_SEED", "audit"))
        cut = finished = 0
        for _ in range(30):
            process = self.start(["set-mac", MAC, "00-0A-1B-2C-3D-77", "B10022", "--service",
                                  "--log", "audit.jsonl"],
                                 scenario=f"setsnomac_ms = {random.randint(0, 60)}\n")
            time.sleep(random.uniform(0.0, 0.12) * SLOW)
            process.kill()
            process.communicate()
            if process.returncode == 0:
                finished += 1
            else:
                cut += 1
        text = self.tool("set-mac", MAC, "00-0A-1B-2C-3D-77", "B10022", "--service",
                         "--log", "audit.jsonl").audit()
        self.assertGreater(cut, 0, "no run was killed")
        self.assertTrue(text.endswith(b"\n"))
        lines = text.splitlines()
        for line in lines:
            self.assertEqual(json.loads(line)["operation"], "set-mac")
        self.assertGreaterEqual(len(lines), finished + 1)


class Interrupt(CommandTest):
    def test_an_interrupt_during_an_update_aborts_it_and_ends_by_the_signal(self):
        process = self.start(["update", MAC, "--temp-ip", IP, "--json", "--log", "audit.jsonl"],
                             scenario="update_ms = 4000\n")
        deadline = time.monotonic() + 10 * SLOW
        while not Result(None, b"", b"", self.dir).calls("s_updState"):
            self.assertLess(time.monotonic(), deadline, "the update never started")
            time.sleep(0.02)
        time.sleep(0.3)
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=10 * SLOW)
        result = Result(process.returncode, out, err, self.dir)
        self.assertEqual(result.status, ENDED_BY_SIGINT)
        self.assertEqual([c.args for c in result.calls("s_updState") if c.args != "0"], ["1"])
        self.assertEqual(result.returns("s_updInterface"), [-4])
        self.assertIn(b"Interrupted: stopping the update", result.err)
        document = result.json()
        self.assertEqual((document["interrupted"], document["status"], document["result"]),
                         (True, None, -4))
        line = json.loads(result.audit())
        self.assertEqual((line["result"], line["result_text"]), (-4, "Update aborted by user"))

    def test_on_a_terminal_ctrl_c_does_the_same(self):
        run = self.run_tool(args=["update", MAC, "--temp-ip", IP],
                            command_line=f"update {MAC} --temp-ip {IP} --firmware firmware.bin",
                            scenario="update_ms = 4000\n")
        run.expect(b"%")
        time.sleep(0.3)
        os.kill(run.tool_pid(), signal.SIGINT)
        if not WINE:
            # Wine's console may draw the last bar and the notice into each
            # other on the terminal it renders to.
            shown = run.expect(b"Interrupted: stopping the update")
            self.assertNotIn(b"Interrupted", shown)
            self.assertNotIn(b"\r[", run.expect(b"half-written.\r\n"), "no bar after the notice")
        self.assertEqual(run.wait_exit(), STATUS_INTERRUPTED if WINE else -signal.SIGINT)
        self.assertEqual(run.returns("s_updInterface"), [-4])


class NoTerminal(CommandTest):
    def test_the_menu_without_a_terminal_says_so_and_ends_with_status_2(self):
        for args in ([], ["fw.bin"], ["fw.bin", "hf.bin"], ["fw.bin", "hf.bin", "s"],
                     ["a", "b", "c", "d"]):
            with self.subTest(args=args):
                result = self.tool(*args, timeout=10, start_new_session=True)
                self.assertEqual(result.status, 2)
                self.assertEqual(result.out, b"")
                self.assertEqual(result.err, NO_TERMINAL)
                self.assertEqual(result.log(), [])


class Completion(CommandTest):
    COMPLETION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "doc",
                              "lanflash.bash-completion")

    def complete(self, *words):
        """What bash completion offers for the last of words, the one typed."""
        script = (f"source {shlex.quote(self.COMPLETION)}; "
                  f"COMP_WORDS=(lanflash {' '.join(shlex.quote(w) for w in words)}); "
                  f"COMP_CWORD={len(words)}; _lanflash; printf '%s\\n' \"${{COMPREPLY[@]}}\"")
        done = subprocess.run(["bash", "--norc", "-c", script], stdout=subprocess.PIPE, check=True)
        return set(done.stdout.decode().split())

    def test_completion_offers_every_command_and_every_option_the_help_names(self):
        top = self.tool("--help").out.decode()
        commands = set(re.findall(r"\n  ([a-z-]+) +[A-Z]", top.split("Commands:")[1]))
        self.assertEqual(commands, {"detect", "update", "hf", "set-mac", "batch"})
        self.assertLessEqual(commands, self.complete(""))
        self.assertEqual(self.complete("--"), {"--help", "--version"})
        for command in commands:
            with self.subTest(command=command):
                help_options = set(re.findall(r"--[a-z-]+", self.tool(command, "--help")
                                              .out.decode().split("Options:")[1]
                                              .split("Exit status:")[0]))
                self.assertEqual(self.complete(command, "--"), help_options)


class MenuStays(ToolTest):
    def test_a_firmware_file_named_like_a_command_goes_to_the_menu_as_a_path(self):
        run = self.run_tool(args=["./detect", "hf.bin"])
        # The paths stand on the screen for two seconds before the menu.
        run.expect(b"hf.bin")
        self.assertShows("Using FW-Files:\n**./detect**\n**hf.bin**\n", run.screen())
        run.expect(MENU)
        self.assertEqual(run.quit(), 0)


if __name__ == "__main__":
    main()
