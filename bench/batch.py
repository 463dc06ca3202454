#!/usr/bin/python3
"""Many small documents: files per second of the tool's batch mode with -j 1 and
-j 2, and of examples/dask_convert.py on a local cluster of two workers, on
the same set (bench/run.sh makes it with tarnock_rtfgen --set).

    batch.py --tool TOOL --example EXAMPLE --set FOLDER --out FOLDER [--runs N] [--no-dask]

Each figure is the median of its runs: wall time from start to exit, and the
CPU time of the process and its children beside it (CPU time does not depend
on what else the machine is doing, wall time does). The Dask figure is given
end to end and from the moment its workers are up. Every output of every run
is compared with the first run's: the figures are of identical work.
"""
import argparse
import filecmp
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import time

TARGET_RATIO = 1.6  # -j 2 against -j 1 on two cores


def run(command, env=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    r = subprocess.run(command, capture_output=True, text=True, env=env)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return r, wall, cpu


def cores_available(seconds=2.0):
    """How many cores two busy processes of this session get at the moment: the
    most any two-thread run can use. The kernel shares the processors among
    sessions, so on a busy machine this stays near 1 whatever the threads."""
    loop = f"import time\nend = time.monotonic() + {seconds}\nwhile time.monotonic() < end: pass\n"
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    burners = [subprocess.Popen([sys.executable, "-c", loop]) for _ in range(2)]
    for b in burners:
        b.wait()
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)) / wall


def same_tree(a, b):
    """Whether the folders hold the same names with the same bytes."""
    for root, dirs, files in os.walk(a):
        rel = os.path.relpath(root, a)
        other = os.path.join(b, rel)
        names = [f for f in files if f != "failures.csv"]
        match, mismatch, errors = filecmp.cmpfiles(root, other, names, shallow=False)
        if mismatch or errors:
            return False
    return True


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--tool", required=True)
    p.add_argument("--example", required=True)
    p.add_argument("--set", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--runs", type=int, default=1)
    p.add_argument("--no-dask", action="store_true")
    args = p.parse_args()

    files = sum(1 for _, _, names in os.walk(args.set) for n in names if n.endswith(".rtf"))
    megabytes = sum(os.path.getsize(os.path.join(r, n)) for r, _, names in os.walk(args.set) for n in names) / 1e6
    print(f"== {files} documents, {megabytes:.1f} MB in {args.set}, {args.runs} run(s) each, "
          f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")

    reference = None
    figures = {}
    series = [("tarnock -j 1", [args.tool, "--component", "-j", "1", "-d", "{out}", "-r", args.set]),
              ("tarnock -j 2", [args.tool, "--component", "-j", "2", "-d", "{out}", "-r", args.set])]
    if not args.no_dask:
        series.append(("Dask, 2 workers", [sys.executable, args.example, "--workers", "2", "--folder", args.set,
                                           "--out", "{out}"]))
    for label, template in series:
        walls, cpus, inner = [], [], []
        for i in range(args.runs):
            out = os.path.join(args.out, f"run-{len(figures)}-{i}")
            shutil.rmtree(out, ignore_errors=True)
            r, wall, cpu = run([a.replace("{out}", out) for a in template])
            if r.returncode != 0:
                print(f"  {label}: failed ({r.returncode}): {r.stderr.strip()[-500:]}")
                return 1
            walls.append(wall)
            cpus.append(cpu)
            m = re.search(r"([\d.]+) s after [\d.]+ s of start-up", r.stdout)
            if m:
                inner.append(float(m.group(1)))
            if reference is None:
                reference = out
            else:
                if not same_tree(reference, out):
                    print(f"  {label}: output differs from the first run's")
                    return 1
                shutil.rmtree(out)
        wall, cpu = statistics.median(walls), statistics.median(cpus)
        figures[label] = files / wall
        line = f"  {label:<18} {files / wall:8.0f} files/s  {megabytes / wall:6.1f} MB/s  {wall:6.2f} s wall  {cpu:6.2f} s CPU"
        if inner:
            t = statistics.median(inner)
            figures[label + " after start-up"] = files / t
            line += f"   ({files / t:.0f} files/s once the workers are up, {t:.2f} s)"
        print(line)
    if reference:
        shutil.rmtree(reference, ignore_errors=True)

    print()
    ratio = figures["tarnock -j 2"] / figures["tarnock -j 1"]
    cores = cores_available()
    print(f"Target\n  files/s with -j 2 / with -j 1 {ratio:24.2f} >= {TARGET_RATIO:.2f}   "
          f"{'met' if ratio >= TARGET_RATIO else 'MISSED'}"
          f"   (two busy processes got {cores:.2f} cores in this session just now"
          f"{'; the machine is too busy to show the ratio' if cores < TARGET_RATIO else ''})")
    if "Dask, 2 workers" in figures:
        print(f"  Dask with 2 workers / tarnock -j 2 {figures['Dask, 2 workers'] / figures['tarnock -j 2']:19.2f}"
              f"   (once the workers are up: "
              f"{figures.get('Dask, 2 workers after start-up', 0) / figures['tarnock -j 2']:.2f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
