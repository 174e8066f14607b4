#!/usr/bin/env python3
"""Which threads of the idle client spend its processor time during one phase.

Runs orv_bench_client_idle under Xvfb, waits for the line that ends the phase
before the one to look at (the benchmark flushes each phase's line when the
next phase begins), then reads the scheduler's run time of every thread of the
client and its web engine processes twice, `--span` seconds apart, and prints
the busiest threads. The reference server (the benchmark's child of the same
name) is left out, as the benchmark leaves it out.

  python3 bench/idle_threads.py --after "room entry" --delay 3 --span 30 -- 40
  python3 bench/idle_threads.py --after "hall in front while" --delay 14 --span 30 -- 50

Arguments after `--` go to the benchmark (seconds per phase first); the phase
must outlast delay + span. Thread totals miss threads that ended meanwhile;
the per-process line gives /proc's own total beside them.
"""
import argparse
import os
import subprocess
import sys
import time

NAME = "orv_bench_client_idle"


def children():
    kids = {}
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                after_name = open(f"/proc/{d}/stat").read().rsplit(")", 1)[1].split()
                kids.setdefault(int(after_name[1]), []).append(int(d))
            except OSError:
                pass
    return kids


def cmdline(pid):
    try:
        return open(f"/proc/{pid}/cmdline").read().split("\0")
    except OSError:
        return []


def client_tree(root):
    """The benchmark's own process and its web engine processes, without the server."""
    kids = children()
    todo, client = [root], None
    while todo and client is None:
        pid = todo.pop()
        args = cmdline(pid)
        if args and os.path.basename(args[0]) == NAME:
            client = pid
        todo += kids.get(pid, [])
    if client is None:
        return None, []
    pids, todo = [], [client]
    while todo:
        pid = todo.pop()
        args = cmdline(pid)
        if pid != client and args and os.path.basename(args[0]) == NAME:
            continue  # the server: forked from the benchmark, same program
        pids.append(pid)
        todo += kids.get(pid, [])
    return client, pids


def process_label(pid):
    args = cmdline(pid)
    kind = [a[len("--type="):] for a in args if a.startswith("--type=")]
    return f"{pid}:{kind[0] if kind else os.path.basename(args[0]) if args else '?'}"


def threads(pids):
    seen = {}
    for pid in pids:
        label = process_label(pid)
        try:
            tids = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for tid in tids:
            try:
                comm = open(f"/proc/{pid}/task/{tid}/comm").read().strip()
                ran_ns, _, slices = open(f"/proc/{pid}/task/{tid}/schedstat").read().split()
            except OSError:
                continue
            seen[(pid, int(tid))] = (label, f"{comm}:{tid}", int(ran_ns), int(slices))
    return seen


def process_seconds(pid):
    try:
        fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--after", default="room entry", help="start of the line that ends the previous phase")
    parser.add_argument("--delay", type=float, default=3.0, help="seconds to wait after that line")
    parser.add_argument("--span", type=float, default=20.0, help="seconds to measure")
    parser.add_argument("--top", type=int, default=15)
    parser.add_argument("--bench", default="build/bench/" + NAME)
    parser.add_argument("bench_args", nargs="*")
    opts = parser.parse_args()

    run = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", opts.bench] + opts.bench_args,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in run.stdout:
        sys.stdout.write(line)
        sys.stdout.flush()
        if not line.startswith(opts.after):
            continue
        time.sleep(opts.delay)
        client, pids = client_tree(run.pid)
        if client is None:
            print("no benchmark process found", file=sys.stderr)
            break
        before_proc = {pid: process_seconds(pid) for pid in pids}
        before = threads(pids)
        time.sleep(opts.span)
        after = threads(pids)
        share = lambda seconds: 100.0 * seconds / opts.span
        print(f"--- {opts.span:.0f} s, {opts.delay:.0f} s after \"{opts.after}\"")
        for pid in pids:
            live = sum(v[2] - before.get(k, (None, None, 0, 0))[2] for k, v in after.items() if k[0] == pid) / 1e9
            print(f"process {process_label(pid):28s} {share(process_seconds(pid) - before_proc[pid]):6.3f} % "
                  f"(its live threads {share(live):6.3f} %)")
        rows = []
        for key, (label, name, ran, slices) in after.items():
            _, _, ran0, slices0 = before.get(key, (label, name, 0, 0))
            rows.append((ran - ran0, slices - slices0, label, name))
        rows.sort(reverse=True)
        print(f"threads: {share(sum(r[0] for r in rows) / 1e9):.3f} % of one core in all")
        for ran, slices, label, name in rows[:opts.top]:
            print(f"  {share(ran / 1e9):6.3f} %  {slices / opts.span:6.1f} runs/s  {label:28s} {name}")
        sys.stdout.flush()
    run.wait()
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
