"""The screens as the operator sees them, on a console of COLUMNS x ROWS:
the menu's rows with their tab stops and the cursor below them, what a
clear leaves, a message without a line end beside the pause's prompt, the
progress value rewritten in place, and the detection report's blocks."""

import time

from harness import PAUSE, SIM_MACS, WINE, ToolTest, main, shows

# The menu's rows: a tab takes the text to column 8.
MENU_ROWS = ["----------", "---MENU---", "----------", "",
             "<esc>:  Close Program",
             "<u>:    Update Interface-Firmware",
             "<c>:    Update HF-Firmware",
             "<i>:    Reenter temp. IP",
             "<d>:    Detect LAN-Interfaces"]
SERVICE_ROW = "<8>:    Set new MAC and SNO"
HEAD_ROWS = ["press <ESC> to cancel flash", "Flash-progress:"]
ONE_VALUE = r"^\d{1,3}%$"


def generated_report(count):
    """The report of the stand-in's generated network of count interfaces."""
    text = f"---\nDetected {count} LAN-Interfaces\n---\n"
    for i in range(count):
        text += (f"Device No: #{i}------\n\nMAC: 00:0A:1B:2C:{i // 256:02X}:{i % 256:02X}:\n"
                 f"IP: 10.1.{i // 250}.{i % 250 + 1}.\nNetmask: 255.255.255.0.\n"
                 f"Gateway: 192.168.1.1.\nDNS: 192.168.1.2.\nNetworkname: NODE-{i:03d}\n"
                 f"Port-No: 6767\nDHCP-Client: {'N' if i % 2 else 'Y'}\n"
                 f"Server-Version: 1.04\nFirmware-Version: 2.10\n")
    return text.encode() + b"\n[pause]"


class Menu(ToolTest):
    def test_rows_with_tabs_to_column_8_and_the_cursor_on_the_row_below(self):
        for service in (False, True):
            with self.subTest(service=service):
                run = self.run_tool(service=service)
                run.to_menu()
                rows = MENU_ROWS[:-1] + [SERVICE_ROW] * service + MENU_ROWS[-1:]
                screen = run.screen()
                self.assertEqual(screen.rows[:len(rows)], rows, screen)
                self.assertEqual(set(screen.rows[len(rows):]), {""}, screen)
                self.assertEqual(screen.cursor, (len(rows), 0))
                self.assertEqual(run.quit(), 0)


class Clear(ToolTest):
    def test_a_clear_leaves_only_what_follows_it_from_the_top_left(self):
        run = self.run_tool(scenario="identify_delay_ms = 1500\n")
        run.to_menu()
        run.send("d")
        # While the library looks: the menu is gone, the line stands alone.
        run.expect(b"Detecting interfaces...\r\n")
        self.assertScreen(run.screen(), b"Detecting interfaces...\n")
        # The report replaces it; after the pause the menu replaces the
        # report, and no row of it stays below the menu.
        run.expect(PAUSE, timeout=15)
        self.assertEqual(run.screen().rows[0], "---")
        run.back_to_menu()
        screen = run.screen()
        self.assertEqual(screen.rows[:len(MENU_ROWS)], MENU_ROWS, screen)
        self.assertEqual(set(screen.rows[len(MENU_ROWS):]), {""}, screen)
        self.assertEqual(run.quit(), 0)

    def test_a_message_without_a_line_end_has_the_prompt_beside_it(self):
        run = self.run_tool()
        run.to_menu()
        run.answer("u", "1.2")
        run.expect(b"IP to short\r\nExit")
        run.expect(PAUSE)
        self.assertShows(b"1.2\nIP to short\nExit[pause]", run.screen(), at_cursor=True)
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)


class Progress(ToolTest):
    def progress_row(self, run):
        """The screen while the update runs, once the cursor stands at the
        start of a row (a read may end between a value and its return)."""
        for _ in range(20):
            screen = run.screen(quiet=0)
            if screen.cursor[1] == 0:
                break
            time.sleep(0.02)
        return screen

    def test_each_value_overwrites_the_last_in_one_line(self):
        run = self.run_tool(scenario="update_ms = 3000\n")
        run.to_menu()
        run.answer("u", "192.168.1.50", SIM_MACS[0])
        run.expect(b"Flash-progress:\r\n")
        run.expect(b"%\r")
        shown = []
        for _ in range(3):
            time.sleep(0.4)
            screen = self.progress_row(run)
            head = screen.rows.index(HEAD_ROWS[1])
            self.assertEqual(screen.rows[head - 1], HEAD_ROWS[0], screen)
            value = screen.rows[head + 1]
            # One value alone in its line, the cursor at the line's start,
            # nothing below it.
            self.assertRegex(value, ONE_VALUE, screen)
            self.assertEqual(screen.cursor, (head + 1, 0), screen)
            self.assertEqual(set(screen.rows[head + 2:]), {""}, screen)
            shown.append(int(value[:-1]))
        self.assertEqual(shown, sorted(shown))
        self.assertLess(shown[0], 100)
        run.expect(b"Update OK\r\n")
        run.expect(PAUSE)
        # The end value in the same line, and the outcome beside it (the
        # two threads print at once, in either order).
        end = run.screen()
        orders = [b"Flash-progress:\n100%\nUpdate OK\n\n[pause]",
                  b"Flash-progress:\nUpdate OK\n100%\n\n[pause]"]
        self.assertTrue([o for o in orders if shows(o, end, at_cursor=True) is not None], end)
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)


class Report(ToolTest):
    def test_100_interfaces_in_blocks_of_twelve_rows(self):
        # 3 rows of heading, 12 a block, the closing empty row and the pause.
        run = self.run_tool(scenario="interfaces = 100\n", rows=1210)
        run.to_menu()
        run.send("d")
        run.expect(PAUSE, timeout=120 if WINE else 15)
        self.assertScreen(run.screen(), generated_report(100))
        run.back_to_menu()
        self.assertEqual(run.quit(), 0)


if __name__ == "__main__":
    main()
