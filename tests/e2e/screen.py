"""The console as the operator sees it: what the tool writes, rendered by a
terminal emulator (pyte, Debian: python3-pyte) of the pseudo-terminal's
size, and the screens that tests expect, rendered the same way.

A screen is compared row by row, with the cursor: a line end that is
missing or one too many, a tab that became blanks, a progress value that
does not return to the start of its line, or a clear that leaves old text,
all give other rows."""

import pyte

# The console's size. 80 columns, as a PC console has; rows enough that
# nothing a test looks at scrolls away: a detection report of five
# interfaces takes 66. A test of a longer report asks for more.
COLUMNS = 80
ROWS = 72

# What the tool sends to clear a POSIX terminal.
CLEAR = b"\x1b[H\x1b[2J\x1b[3J"


class Screen:
    """What the console shows at one moment: its rows, blanks at their ends
    cut, and the cursor as (row, column), both counted from 0."""

    def __init__(self, rows, cursor):
        self.rows = list(rows)
        self.cursor = tuple(cursor)

    def __eq__(self, other):
        return isinstance(other, Screen) and (self.rows, self.cursor) == (other.rows, other.cursor)

    def __repr__(self):
        last = max([i for i, row in enumerate(self.rows) if row] + [self.cursor[0]])
        shown = "\n".join(f"{i:4}|{row}" for i, row in enumerate(self.rows[:last + 1]))
        return f"{shown}\n     (blank to row {len(self.rows) - 1}; cursor at {self.cursor})"

    def from_row(self, first):
        """The rows from first on, the cursor counted from there."""
        return Screen(self.rows[first:], (self.cursor[0] - first, self.cursor[1]))

    def count(self, text):
        """How often text shows within a row."""
        return sum(row.count(text) for row in self.rows)

    def find(self, lines, cursor=None):
        """The first row at which the lines show on consecutive rows: each
        line whole, but the first may end its row and the last may start
        its; a single line may stand anywhere in a row. With cursor (the
        column after the last line) the cursor must stand there. None if
        they show nowhere."""
        n = len(lines)
        for top in range(len(self.rows) - n + 1):
            rows = self.rows[top:top + n]
            if n == 1:
                found = lines[0] in rows[0]
            else:
                found = (rows[0].endswith(lines[0]) and rows[1:-1] == lines[1:-1]
                         and rows[-1].startswith(lines[-1]))
            if found and cursor is not None:
                row, column = self.cursor
                before_cursor = rows[-1].ljust(column)[:column]
                found = (row == top + n - 1 and
                         before_cursor.endswith(lines[-1].ljust(cursor)[:cursor]) and
                         (n == 1 or column == cursor))
            if found:
                return top
        return None


def snapshot(terminal):
    return Screen([row.rstrip() for row in terminal.display],
                  (terminal.cursor.y, terminal.cursor.x))


class Console:
    """Keeps every byte the tool's console wrote (as pexpect's logfile_read)
    and renders them on demand, so that a run pays for the emulator only
    when a test looks at the screen."""

    def __init__(self, rows=ROWS, columns=COLUMNS):
        self.written = bytearray()
        self.rendered = 0
        self.terminal = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.terminal)

    def size(self):
        """(rows, columns), as pexpect takes a terminal's size."""
        return self.terminal.lines, self.terminal.columns

    def write(self, data):
        self.written += data

    def flush(self):
        pass

    def screen(self):
        if self.rendered < len(self.written):
            self.stream.feed(bytes(self.written[self.rendered:]))
            self.rendered = len(self.written)
        return snapshot(self.terminal)


def render(text, marks, rows=ROWS, columns=COLUMNS):
    """The screen that text leaves on a cleared console: a line end starts
    the next line (as a terminal's line discipline makes it), [cls] clears
    the screen and homes the cursor, and each other mark, such as
    [pause], stands for its text in marks."""
    if isinstance(text, str):
        text = text.encode()
    for mark, shown in marks.items():
        text = text.replace(mark, shown)
    console = Console(rows, columns)
    console.write(text.replace(b"[cls]", CLEAR).replace(b"\n", b"\r\n"))
    return console.screen()


def lines_of(text, marks, columns=COLUMNS):
    """The rows that text fills when it starts a line, and the column after
    its end: what Screen.find looks for."""
    if isinstance(text, str):
        text = text.encode()
    longest = len(text) + sum(len(shown) for shown in marks.values())
    rows = text.count(b"\n") + longest // columns + 3
    shown = render(text, marks, rows=rows, columns=columns)
    return shown.rows[:shown.cursor[0] + 1], shown.cursor[1]
