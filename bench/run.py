#!/usr/bin/env python3
"""Figures of the built tool, measured through a pseudo-terminal against the
simulated library. Not pass/fail: it prints each figure beside the target a
careful build reaches on a 2-core machine.

    python3 bench/run.py [--build build]
"""

import argparse
import fcntl
import glob
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def cpu_ns(pid):
    """CPU time of all the process's threads, in nanoseconds."""
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        with open(path) as f:
            total += int(f.read().split()[0])
    return total


def idle_cpu(harness, build):
    """The idle menu's CPU share, and beside it, over the same 10 s, that of
    the cheapest 10 Hz poll loop."""
    run = harness.Run()
    floor = subprocess.Popen([os.path.join(build, "idle_floor")], stdin=subprocess.DEVNULL)
    try:
        run.to_menu()
        time.sleep(0.5)
        pids = (run.child.pid, floor.pid)
        before, started = [cpu_ns(p) for p in pids], time.monotonic()
        time.sleep(10)
        used = [cpu_ns(p) - b for p, b in zip(pids, before)]
        elapsed = time.monotonic() - started
        run.quit()
        return [100.0 * u / 1e9 / elapsed for u in used]
    finally:
        floor.kill()
        floor.wait()
        run.close()


def key_to_redraw(harness, keys=50):
    run = harness.Run()
    try:
        run.to_menu()
        latencies = []
        beat = random.Random(1)
        for _ in range(keys):
            time.sleep(beat.uniform(0.0, 0.1))  # keys land anywhere in the poll's beat
            sent = time.monotonic()
            run.send("x")
            run.expect(harness.MENU)
            latencies.append((time.monotonic() - sent) * 1000)
        run.quit()
        return latencies
    finally:
        run.close()


def update(harness, scenario):
    run = harness.Run(scenario=scenario)
    try:
        run.to_menu()
        run.send("u")
        run.expect(b"press return:\r\n")
        run.line("192.168.1.50")
        run.expect(b"press return:\r\n")
        run.line(harness.SIM_MACS[0])
        run.expect(b"Update OK\r\n", timeout=30)
        returned = time.monotonic()
        run.expect(harness.PAUSE)
        end_wait = time.monotonic() - returned
        with open(f"/proc/{run.child.pid}/status") as f:
            peak_kib = int([l for l in f if l.startswith("VmHWM:")][0].split()[1])
        polls = [c.ms for c in run.calls("s_updState")]
        run.send("x")
        run.expect(harness.MENU)
        run.quit()
        return end_wait, peak_kib, [b - a for a, b in zip(polls, polls[1:])]
    finally:
        run.close()


def exec_to_banner(harness, runs=20):
    import pty
    times = []
    for _ in range(runs):
        leader, follower = pty.openpty()
        started = time.monotonic()
        # The terminal is the tool's controlling terminal, as a user's is:
        # without one the menu does not start.
        tool = subprocess.Popen([harness.BINARY, "fw.bin", "hf.bin"], stdin=follower,
                                stdout=follower, stderr=follower, start_new_session=True,
                                preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
        os.close(follower)
        seen = b""
        while b"Read manual for help!" not in seen:
            seen += os.read(leader, 4096)
        times.append((time.monotonic() - started) * 1000)
        tool.kill()
        tool.wait()
        os.close(leader)
    return times


def report_of_100(harness, runs=10):
    run = harness.Run(scenario="interfaces = 100\n")
    try:
        run.to_menu()
        times = []
        for _ in range(runs):
            run.send("d")
            run.expect(b"Detecting interfaces...\r\n")
            started = time.monotonic()
            shown = run.expect(harness.PAUSE)
            times.append((time.monotonic() - started) * 1000)
            assert shown.count(b"Device No: #") == 100
            run.send("x")
            run.expect(harness.MENU)
        run.quit()
        return times
    finally:
        run.close()


def command_run(harness, folder, args):
    """One run of a command in folder against the stand-in: its wall time
    in ms, its peak resident memory in KiB and its exit status. The peak is
    read from /proc while it runs: the high-water mark of its own memory,
    which a resource count after its end would mix with the forking parent's."""
    env = dict(os.environ, VEXA_SIM_SCENARIO="scenario.txt", VEXA_SIM_LOG="calls.log",
               DBUS_SYSTEM_BUS_ADDRESS=harness.NO_SYSTEM_BUS)
    log = os.path.join(folder, "calls.log")
    if os.path.exists(log):
        os.remove(log)
    started = time.monotonic()
    tool = subprocess.Popen([harness.BINARY] + args, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak_kib = 0
    while tool.poll() is None:
        try:
            with open(f"/proc/{tool.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak_kib = max(peak_kib, int(line.split()[1]))
        except OSError:
            pass
        time.sleep(0.002)
    wall = (time.monotonic() - started) * 1000
    with open(log) as f:
        calls = [harness.Call(line.rstrip("\n")) for line in f if line.strip()]
    return wall, peak_kib, tool.returncode, calls


def library_ms(calls, name):
    """The time spent in the calls of name, from each call's line to its
    return line."""
    entered = [c.ms for c in calls if c.name == name]
    left = [c.ms for c in calls if c.name == "return" and c.args.split()[0] == name]
    return sum(b - a for a, b in zip(entered, left))


def batch_of_100(harness, log, runs=5):
    """The tool's own time per device in a batch of 100 interface updates
    that take no time in the stand-in: the batch's wall time less the time
    inside s_updInterface, per device; and the batch's peak memory."""
    folder = tempfile.mkdtemp(prefix="lanflash-bench-")
    try:
        for name, text in (("firmware.bin", "FIRMWARE\n"), ("scenario.txt",
                           "interfaces = 100\nupdate_ms = 0\n"),
                           ("list.csv", "".join("00-0A-1B-2C-00-%02X\n" % i for i in range(100)))):
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        args = ["batch", "list.csv", "--update-interface", "--temp-ip", "10.1.9.9", "--quiet"]
        if log:
            args += ["--log", "audit.log"]
        own, peaks = [], []
        for _ in range(runs):
            wall, peak_kib, status, calls = command_run(harness, folder, args)
            assert status == 0, f"the batch ended with {status}"
            assert len([c for c in calls if c.name == "s_updInterface"]) == 100
            own.append((wall - library_ms(calls, "s_updInterface")) / 100)
            peaks.append(peak_kib)
        return own, max(peaks)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def detect_json_of_100(harness, runs=20):
    """Wall time of detect --json over a network of 100 interfaces, or None
    when the tool has no such command."""
    folder = tempfile.mkdtemp(prefix="lanflash-bench-")
    try:
        with open(os.path.join(folder, "scenario.txt"), "w") as f:
            f.write("interfaces = 100\n")
        times = []
        for _ in range(runs):
            wall, _, status, calls = command_run(harness, folder, ["detect", "--json"])
            if status != 0 or not any(c.name == "s_identify" for c in calls):
                return None
            times.append(wall)
        return times
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def clear_ratio(build):
    binary = os.path.join(build, "clear_bench")
    if not os.path.exists(binary):
        return None
    # The benchmark sends its own stdout to /dev/null; results go to a file.
    with tempfile.NamedTemporaryFile(suffix=".json") as results:
        subprocess.run([binary, "--benchmark_min_time=0.5", f"--benchmark_out={results.name}",
                        "--benchmark_out_format=json"], capture_output=True,
                       start_new_session=True, stdin=subprocess.DEVNULL, check=True)
        data = json.load(open(results.name))
    ns = {b["name"]: b["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[b["time_unit"]]
          for b in data["benchmarks"]}
    return ns["BM_ClearScreen"], ns["BM_SpawnClear"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    args = parser.parse_args()
    os.environ["LANFLASH_BUILD"] = os.path.abspath(args.build)
    import harness

    # pexpect waits 50 ms before each send unless told not to.
    original_init = harness.Run.__init__

    def without_send_delay(self, *a, **k):
        original_init(self, *a, **k)
        self.child.delaybeforesend = None

    harness.Run.__init__ = without_send_delay

    rows = []

    def row(name, figure, target):
        rows.append((name, figure, target))
        print(f"  {name}: {figure}", file=sys.stderr)

    print("measuring (about a minute)...", file=sys.stderr)
    tool, floor = idle_cpu(harness, os.path.abspath(args.build))
    row("idle menu CPU over 10 s", f"{tool:.3f}% of a core (bare 10 Hz loop: {floor:.3f}%)",
        "<= 0.05%")
    lat = key_to_redraw(harness)
    row("key to redraw, 50 keys", f"median {statistics.median(lat):.0f} ms, p95 {percentile(lat, 95):.0f} ms",
        "p95 <= 110 ms")
    end_wait, _, gaps = update(harness, "update_ms = 3000\n")
    row("progress poll interval", f"median {statistics.median(gaps):.1f} ms, p95 {percentile(gaps, 95):.1f} ms",
        "median 10 +- 2 ms")
    end_wait, peak_kib, _ = update(harness, "update_ms = 300\nprogress = 10, 20, 50\n")
    row("update returned to pause, monitor never ends", f"{end_wait:.3f} s", "<= 1.05 s")
    row("peak resident memory", f"{peak_kib / 1024:.1f} MiB", "<= 4 MiB")
    times = exec_to_banner(harness)
    row("exec to banner, 20 runs", f"median {statistics.median(times):.1f} ms", "<= 5 ms")
    times = report_of_100(harness)
    row("100-interface report, 10 runs", f"median {statistics.median(times):.1f} ms", "<= 5 ms")
    own, peak_kib = batch_of_100(harness, log=False)
    row("batch of 100 updates: own time per device", f"median {statistics.median(own):.1f} ms",
        "<= 20 ms")
    own, peak_log_kib = batch_of_100(harness, log=True)
    row("the same with --log (a flush to disk each)", f"median {statistics.median(own):.1f} ms",
        "<= 20 ms")
    row("batch of 100: peak resident memory", f"{max(peak_kib, peak_log_kib) / 1024:.1f} MiB",
        "<= 6 MiB")
    times = detect_json_of_100(harness)
    row("detect --json of 100 interfaces, whole run", f"median {statistics.median(times):.1f} ms"
        if times else "no detect command in this build", "<= 10 ms")
    ratio = clear_ratio(os.path.abspath(args.build))
    if ratio:
        own, spawned = ratio
        row("clearScreen vs spawning clear", f"{own:.0f} ns vs {spawned / 1000:.0f} us: {spawned / own:.0f}x cheaper",
            ">= 100x")
    else:
        row("clearScreen vs spawning clear", "not built (needs libbenchmark-dev)", ">= 100x")

    width = max(len(r[0]) for r in rows)
    fig = max(len(r[1]) for r in rows)
    print(f"| {'measure'.ljust(width)} | {'figure'.ljust(fig)} | target |")
    print(f"|{'-' * (width + 2)}|{'-' * (fig + 2)}|--------|")
    for name, figure, target in rows:
        print(f"| {name.ljust(width)} | {figure.ljust(fig)} | {target} |")


if __name__ == "__main__":
    main()
