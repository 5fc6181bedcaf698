"""The stand-in's results and faults for single addresses, as the tool meets
them: a network of interfaces that each answer an update in their own way,
checked by a detection afterwards, and a connect refused by one IP alone."""

import re

from harness import PAUSE, ToolTest, main, visible


def node(i):
    """The MAC of interface i of a generated network."""
    return "00-0A-1B-2C-00-%02X" % i


def blocks(report):
    """MAC, IP and firmware version of each block of a detection report
    (white space taken out under Wine or not)."""
    block = rb"MAC:\s*([0-9A-F:]+)\s*IP:\s*([\d.]+)\s*Netmask:.*?Firmware-Version:\s*([\d.]*)"
    return re.findall(block, report, re.S)


class AddressKeys(ToolTest):
    def test_each_interface_answers_its_update_and_the_detection_shows_the_outcome(self):
        run = self.run_tool(scenario=(
            "interfaces = 4\n"
            "update_ms = 300\n"
            "firmware = 00-0A-1B-2C-00-01 3.40\n"
            "update_result = 00-0A-1B-2C-00-00 -6\n"
            "vanish_after_update = 00-0A-1B-2C-00-02\n"
            "update_result = 00-0A-1B-2C-00-03 0\n"))
        run.to_menu()
        outcomes = [b"Update failed. Code: -6\n", b"Update OK\n", b"Update OK\n", b"Update OK\n"]
        for i, outcome in enumerate(outcomes):
            # The temporary IP is asked for once.
            run.answer("u", *(["192.168.1.50"] if i == 0 else []), node(i))
            self.assertShows(outcome, visible(run.expect(PAUSE)))
            run.back_to_menu()
        self.assertEqual(run.returns("s_updInterface"), [-6, 0, 0, 0])
        run.send("d")
        report = visible(run.expect(PAUSE))
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)
        self.assertShows(b"Detected 3 LAN-Interfaces\n", report)
        # The failed one and the one whose update brought nothing keep their
        # version; the updated one's is raised; the vanished one is missing.
        self.assertEqual(blocks(report), [(b"00:0A:1B:2C:00:00:", b"10.1.0.1.", b"2.10"),
                                          (b"00:0A:1B:2C:00:01:", b"10.1.0.2.", b"3.41"),
                                          (b"00:0A:1B:2C:00:03:", b"10.1.0.4.", b"2.10")])

    def test_one_ip_refuses_the_connect_and_the_others_flash(self):
        run = self.run_tool(scenario="interfaces = 2\nconnect_result = 10.1.0.2 -3\n")
        run.to_menu()
        for host, shown in (("10.1.0.2", b"e_connectClient ERROR: -3\n"),
                            ("10.1.0.1", b"Flashing HF-Chip OK\n")):
            run.answer("c", host, "6767")
            self.assertShows(shown, visible(run.expect(PAUSE)))
            run.back_to_menu()
        self.assertEqual(run.returns("e_connectClient"), [-3, 0])
        self.assertEqual(run.quit(), 0)


if __name__ == "__main__":
    main()
