"""Hostile and faulty surroundings: odd standard input, odd arguments, a
library that misbehaves, devices that send harmful texts, and job control
(the menu without any terminal: test_commands). None may crash the tool,
hang it or leave the terminal broken."""

import os
import subprocess
import tempfile
import time

from harness import BINARY, BUILD, MENU, NULL_DEVICE, PAUSE, SIM_MACS, ToolTest, main, visible


class StandardInput(ToolTest):
    def assert_every_question_gets_no_input(self, run):
        run.to_menu()
        for key, refusal in (("u", b"IP to short\r\nExit" + PAUSE),
                             ("c", b"IP to short\r\nExit" + PAUSE)):
            run.send(key)
            run.expect(refusal)
            run.back_to_menu()
        run.send("8")
        run.expect(b"current MAC to short!\r\n")
        run.expect(MENU)
        self.assertEqual(run.calls("s_updInterface") + run.calls("e_connectClient"), [])
        self.assertEqual(run.quit(), 0)

    def test_at_its_end_from_the_start(self):
        run = self.run_tool(command_line=f"fw.bin hf.bin s < {NULL_DEVICE}")
        self.assert_every_question_gets_no_input(run)

    def test_closed_from_the_start(self):
        run = self.run_tool(shell=f'"{BINARY}" fw.bin hf.bin s 0<&-')
        self.assert_every_question_gets_no_input(run)

    def test_a_pipe(self):
        run = self.run_tool(command_line="firmware.bin dongle.bin", scenario="update_ms = 300\n",
                            piped=f"192.168.1.50\n{SIM_MACS[1]}\n")
        run.to_menu()
        run.send("u")
        run.expect(b"Update OK\r\n")
        run.expect(PAUSE)
        self.assertEqual(run.calls("s_updInterface")[0].args,
                         f'"{SIM_MACS[1]}" "192.168.1.50" "firmware.bin"')
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)


class Arguments(ToolTest):
    def test_an_over_long_first_path_gives_way_to_its_default_and_the_second_stays(self):
        # The second path names the run's own HF file in its folder.
        run = self.run_tool(args=["x" * 300, "hf-own.bin"], files={"hf-own.bin": "HF OWN\n"})
        self.assertShows(b"Path to FW-File too long (max. 127 characters)\n",
                         visible(run.expect(PAUSE)))
        run.send("x")
        self.assertShows(b"**firmware.bin**\n**hf-own.bin**\n", visible(run.expect(MENU)))
        # The second path is the one the HF chip is flashed with.
        run.answer("c", "192.168.1.10", "6767")
        run.expect(b"Flashing HF-Chip OK\r\n" + PAUSE)
        self.assertEqual([c.args for c in run.calls("e_writeDongleUserFlash")], ['"hf-own.bin"'])
        run.send("x")
        run.expect(MENU)
        self.assertEqual(run.quit(), 0)

    def test_a_4_kib_second_path_gives_way_to_its_default_and_the_first_stays(self):
        run = self.run_tool(args=["fw-own.bin", "x" * 4096])
        self.assertShows(b"Path to FW-File too long (max. 127 characters)\n",
                         visible(run.expect(PAUSE)))
        run.send("x")
        self.assertShows(b"**fw-own.bin**\n**dongle.bin**\n", visible(run.expect(MENU)))
        self.assertEqual(run.quit(), 0)

    def test_a_path_with_blanks_quotes_and_8_bit_bytes_reaches_the_library_as_typed(self):
        name = 'my "new" f\xfcrmware v2.bin'.encode("latin-1")  # ü as one byte
        work = tempfile.mkdtemp(prefix="lanflash-path-").encode()
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", work]))
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(b"FIRMWARE")
        run = self.run_tool(args=[os.fsdecode(path), "hf.bin"], scenario="update_ms = 200\n")
        self.assertIn(b"**" + path + b"**\n", visible(run.expect(MENU)))
        run.answer("u", "192.168.1.50", SIM_MACS[0])
        run.expect(b"Update OK\r\n")
        run.expect(PAUSE)
        logged = run.calls("s_updInterface")[0].args
        self.assertTrue(logged.endswith('my \\"new\\" f\\xFCrmware v2.bin"'), logged)
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)

    def test_another_library_with_the_nine_functions_replaces_the_stand_in(self):
        preload = os.path.abspath(os.path.join(BUILD, "libvexa_preload.so"))
        env = {"LD_PRELOAD": preload,
               "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
        run = self.run_tool(env=env)
        self.assertIn(b"***Using VEXA_DLL.dll Vers.# 0.0-preloaded***\n", visible(run.expect(MENU)))
        run.send("d")
        self.assertIn(b"Detected 0 LAN-Interfaces", visible(run.expect(PAUSE)))
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)
        self.assertEqual(run.calls(), [], "the stand-in was called")


class MisbehavingLibrary(ToolTest):
    def detect(self, scenario):
        run = self.run_tool(scenario=scenario)
        run.to_menu()
        run.send("d")
        report = visible(run.expect(PAUSE))
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)
        return report

    def test_a_count_above_100_while_filling_100(self):
        report = self.detect("interfaces = 100\nidentify_result = 101\n")
        self.assertScreen(report, b"[cls]Detecting interfaces...\n"
                                  b"Number of Interfaces on network to high\n\n")

    def test_text_entries_without_a_nul(self):
        report = self.detect("identify_nonul = 1\n")
        self.assertShows(b"Networkname: LAB-NORTH#######\nPort-No: 6767\nDHCP-Client: Y\n"
                         b"Server-Version: 1.04##\nFirmware-Version: 2.10##\n", report)

    def test_control_characters_in_device_texts(self):
        report = self.detect(
            "interface = 00-0A-1B-2C-3D-4E 10.0.0.5 255.0.0.0 10.0.0.1 10.0.0.1 "
            "EVIL\\e]0;owned\\x07\\e[2J 6767 \\e 1\\e[5m 2\\x0d\\n\n")
        # A name has at most 16 bytes: the rest of the sequence is cut off.
        self.assertShows(b"Networkname: EVIL?]0;owned??[\nPort-No: 6767\nDHCP-Client: ?\n"
                         b"Server-Version: 1?[5m\nFirmware-Version: 2??\n", report)
        section = report[report.index(b"Detected"):]
        self.assertNotIn(b"\x1b", section)
        self.assertNotIn(b"\x07", section)

    def test_a_very_slow_detection(self):
        run = self.run_tool(scenario="identify_delay_ms = 2500\n")
        run.to_menu()
        run.send("d")
        run.expect(b"Detecting interfaces...\r\n")
        started = time.monotonic()
        self.assertShows(b"Detected 3 LAN-Interfaces", visible(run.expect(PAUSE, timeout=15)))
        self.assertGreater(time.monotonic() - started, 2.0)
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)


class JobControl(ToolTest):
    def test_ctrl_z_then_fg_in_the_menu(self):
        run = self.run_tool(shell="exec bash --norc --noprofile -i",
                            env={"PS1": "READY> ", "HISTFILE": "/dev/null"})
        run.expect(b"READY> ")
        run.line("stty -g > before.txt")
        run.expect(b"READY> ")
        run.line(f'"{BINARY}" fw.bin hf.bin')
        run.to_menu()
        run.send("ctrl-z")
        run.expect(b"Stopped")
        run.expect(b"READY> ")
        run.line("stty -g > after.txt; cmp before.txt after.txt && echo SAME-SETTINGS")
        run.expect(b"SAME-SETTINGS")
        run.expect(b"READY> ")
        run.line("fg")
        time.sleep(0.5)
        # Back in key mode: one key, no Enter, starts the detection.
        run.send("d")
        self.assertIn(b"Detected 3 LAN-Interfaces", visible(run.expect(PAUSE)))
        run.back_to_menu()
        run.esc()
        run.expect(PAUSE)
        run.send("x")
        run.expect(b"READY> ")
        run.line("stty -g > end.txt; cmp before.txt end.txt && echo SAME-AT-END")
        run.expect(b"SAME-AT-END")
        run.line("exit")


if __name__ == "__main__":
    main()
