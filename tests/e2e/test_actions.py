"""HF chip update, detection and the service dialogue, end to end."""

import time

from harness import MENU, MENU_SCREEN, PAUSE, SIM_MACS, WINE, ToolTest, main, visible

SIM_REPORT = (
    b"---\nDetected 3 LAN-Interfaces\n---\n"
    b"Device No: #0------\n\nMAC: 00:0A:1B:2C:3D:4E:\nIP: 192.168.1.10.\nNetmask: 255.255.255.0.\n"
    b"Gateway: 192.168.1.1.\nDNS: 192.168.1.2.\nNetworkname: LAB-NORTH\nPort-No: 6767\n"
    b"DHCP-Client: Y\nServer-Version: 1.04\nFirmware-Version: 2.10\n"
    b"Device No: #1------\n\nMAC: 00:0A:1B:2C:3D:5F:\nIP: 192.168.1.11.\nNetmask: 255.255.255.0.\n"
    b"Gateway: 192.168.1.1.\nDNS: 192.168.1.2.\nNetworkname: LAB-SOUTH\nPort-No: 6767\n"
    b"DHCP-Client: N\nServer-Version: 1.04\nFirmware-Version: 2.08\n"
    b"Device No: #2------\n\nMAC: 0A:0B:AA:2C:D5:96:\nIP: 192.168.1.123.\nNetmask: 255.255.255.0.\n"
    b"Gateway: 192.168.1.1.\nDNS: 192.168.1.2.\nNetworkname: WORKSHOP\nPort-No: 6767\n"
    b"DHCP-Client: Y\nServer-Version: 1.03\nFirmware-Version: 1.97\n\n")


class HfChipUpdate(ToolTest):
    def flash(self, run, host="192.168.1.10", port="6767"):
        run.to_menu()
        run.send("c")
        run.expect(b"Enter max. 16 Characters and press return:\r\n")
        run.line(host)
        run.expect(b"Enter max. 5 Characters and press return:\r\n")
        run.line(port)

    def test_success_closes_the_connection_after_the_key(self):
        run = self.run_tool()
        self.flash(run)
        shown = run.expect(PAUSE)
        if not WINE:
            self.assertTrue(visible(shown).endswith(
                b"Connecting to Host: 192.168.1.10\nFlashing ...\nFlashing HF-Chip OK\n"), shown)
        # The wait with the connection open is the tool's own, on both consoles.
        self.assertShows(b"6767\nConnecting to Host: 192.168.1.10\nFlashing ...\n"
                         b"Flashing HF-Chip OK\n" + PAUSE, run.screen(), at_cursor=True)
        time.sleep(0.2)
        self.assertEqual(run.calls("e_shutdownClient"), [])
        run.send("x")
        run.expect(b"\r\ne_shutdownClient: 0\r\n")
        run.expect(MENU)
        self.assertEqual([(c.name, c.args) for c in run.calls()[1:]], [
            ("e_connectClient", '"192.168.1.10" "6767"'),
            ("e_writeDongleUserFlash", f'"{run.hf}"'),
            ("e_resetDongle", "0"),
            ("e_shutdownClient", ""),
        ])
        self.assertEqual(run.quit(), 0)

    def test_failed_write_waits_for_a_key_after_the_shutdown_line(self):
        run = self.run_tool(args=["fw.bin", "no such dongle.bin"])
        self.flash(run)
        shown = run.expect(PAUSE)
        if not WINE:
            self.assertTrue(visible(shown).endswith(
                b"Flashing ...\nFlashing HF-Chip failed, Wrong File?\ne_shutdownClient: 0\n"), shown)
        self.assertShows(b"\nFlashing ...\nFlashing HF-Chip failed, Wrong File?\n"
                         b"e_shutdownClient: 0\n[pause]", run.screen(), at_cursor=True)
        self.assertEqual([c.name for c in run.calls()[1:]],
                         ["e_connectClient", "e_writeDongleUserFlash", "e_shutdownClient"])
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)

    def test_refused_connection_calls_nothing_more(self):
        run = self.run_tool()
        # Five digits reach the library as four: a port no interface has.
        self.flash(run, port="12345")
        run.expect(b"e_connectClient ERROR: -2\r\n" + PAUSE)
        self.assertEqual([(c.name, c.args) for c in run.calls()[1:]],
                         [("e_connectClient", '"192.168.1.10" "1234"')])
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)


class Detection(ToolTest):
    def test_reports_the_simulated_network(self):
        run = self.run_tool()
        run.to_menu()
        run.send("d")
        shown = run.expect(PAUSE)
        if not WINE:
            self.assertEqual(visible(shown), b"[cls]Detecting interfaces...\n[cls]" + SIM_REPORT)
        # The second clear leaves the report alone, from the top row.
        self.assertScreen(run.screen(), SIM_REPORT + b"[pause]")
        self.assertEqual([(c.name, c.args) for c in run.calls("s_identify")], [("s_identify", "5")])
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)


class ServiceMode(ToolTest):
    def test_new_mac_and_serial_show_at_the_next_detection(self):
        run = self.run_tool(args=["fw.bin", "hf.bin", "s"])
        run.to_menu()
        run.send("8")
        run.expect(b"Type **current** MAC\r\n")
        run.expect(b"press return:\r\n")
        run.line(SIM_MACS[1])
        run.expect(b"Type **new** MAC\r\n")
        run.expect(b"press return:\r\n")
        run.line("00-0A-1B-2C-3D-77")
        run.expect(b"Type 6 Digits for **new** SNO \r\nExample: B10022\r\n")
        run.expect(b"Enter max. 7 Characters and press return:\r\n")
        run.line("B77777")
        run.expect(b"Config-Erg: 0\r\n" + PAUSE)
        self.assertEqual(run.calls("s_setSNOMAC")[0].args,
                         f'"{SIM_MACS[1]}" "00-0A-1B-2C-3D-77" "B77777"')
        run.back_to_menu()
        run.send("d")
        run.expect(PAUSE)
        self.assertShows(b"Device No: #1------\n\nMAC: 00:0A:1B:2C:3D:77:\n", run.screen())
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)

    def test_without_service_mode_8_only_redraws(self):
        run = self.run_tool()
        run.to_menu()
        run.send("8")
        shown = run.expect(MENU)
        if not WINE:
            self.assertNotIn(b"Type **current** MAC", shown)
        self.assertScreen(run.screen(), MENU_SCREEN)
        self.assertEqual(run.quit(), 0)


class RedirectedInput(ToolTest):
    def test_lines_come_from_the_file_and_keys_from_the_terminal(self):
        run = self.run_tool(command_line="firmware.bin dongle.bin s < answers.txt",
                            scenario="update_ms = 300\n",
                            files={"answers.txt": f"192.168.1.50\n{SIM_MACS[0]}-XYZ\n"})
        run.to_menu()
        run.send("u")
        run.expect(b"Update OK\r\n")
        run.expect(PAUSE)
        self.assertEqual(run.calls("s_updInterface")[0].args,
                         f'"{SIM_MACS[0]}" "192.168.1.50" "firmware.bin"')
        run.back_to_menu()
        # Nothing is discarded between reads from a file: the cut line's
        # rest is the next answer; then input has ended.
        run.send("8")
        run.expect(b"current MAC to short!\r\n")
        run.expect(MENU)
        run.send("i")
        run.expect(b"IP to short\r\nExit")
        run.expect(MENU)
        self.assertEqual(run.quit(), 0)

    def test_an_answers_file_with_windows_line_ends_gives_the_values_without_the_cr(self):
        # A MAC address fills its field: its line end stays in the file, so
        # the next answer follows it on the same line (README).
        answers = f"192.168.1.50\r\n{SIM_MACS[0]}192.168.1.10\r\n6767\r\n"
        run = self.run_tool(command_line="firmware.bin dongle.bin < answers.txt",
                            scenario="update_ms = 300\n", files={"answers.txt": answers})
        run.to_menu()
        run.send("u")
        run.expect(b"Update OK\r\n")
        run.expect(PAUSE)
        run.back_to_menu()
        run.send("c")
        run.expect(b"Flashing HF-Chip OK\r\n" + PAUSE)
        run.send("x")
        run.expect(b"e_shutdownClient: 0\r\n")
        run.expect(MENU)
        self.assertEqual(run.calls("s_updInterface")[0].args,
                         f'"{SIM_MACS[0]}" "192.168.1.50" "firmware.bin"')
        self.assertEqual(run.calls("e_connectClient")[0].args, '"192.168.1.10" "6767"')
        self.assertEqual(run.quit(), 0)


if __name__ == "__main__":
    main()
