#!/usr/bin/python3
"""Robustness run: the built wizard through both flows against a development server that
misbehaves at one place at a time, every kind of fault at every place.

Each case is a fresh program (own runtime folder, log, received record) driven through AT-SPI.
It counts as crashed when the program died by a signal or a sanitizer reported, as hung when an
accessibility query took over 1 s or the close did not end the program within 5 s, and as
survived otherwise; a survivor's failed checks are listed with it (one of them: the wizard's
peak resident memory over the bound, which the column "bounded memory" shows for each row). The
table of fault x place goes to standard output and to <out>/table.txt; its last line holds the
totals. The exit status is 0 only when every case survived with every check met.

Cases run in parallel workers, each under its own X server and D-Bus session:
  run_robustness.py --binary build/bin/ornifel_wsl_setup --dev build/tools/dev --out build/robustness
Options: --workers N, --only REGEX (case names such as setup.profile-save.500), --list, --keep.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# A bus like a desktop's, whose services end with the worker.
DESKTOP_SESSION_BUS = os.path.join(HERE, "..", "support", "with_desktop_session_bus")
sys.dont_write_bytecode = True  # nothing of the run lands in the source tree
sys.path.insert(0, HERE)
import robustness_cases as rc  # noqa: E402

CONTROLS = ["control.stopped", "control.killed"]


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", required=True, help="the wizard to test (any build, e.g. with sanitizers)")
    parser.add_argument("--dev", required=True, help="the folder of the development stand-ins")
    parser.add_argument("--out", required=True, help="folder for the table and the failed cases' files")
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--only", help="regular expression of the case names to run")
    parser.add_argument("--list", action="store_true", help="list the case names and end")
    parser.add_argument("--keep", action="store_true", help="keep every case's files, not only the failed ones")
    parser.add_argument("--no-controls", action="store_true", help="skip the checks of the run's own verdicts")
    parser.add_argument("--case-timeout", type=float, default=150)
    parser.add_argument("--worker", type=int, help=argparse.SUPPRESS)
    return parser.parse_args(argv)


def selected_cases(args):
    cases = rc.all_cases()
    if args.only:
        cases = [c for c in cases if re.search(args.only, c.name)]
    return cases


# -- the worker: one X server and one bus, cases taken from the queue one at a time -------------

def claim(queue, claimed, worker):
    for entry in sorted(os.listdir(queue)):
        try:
            os.rename(os.path.join(queue, entry), os.path.join(claimed, entry))
        except OSError:
            continue  # another worker took it
        with open(os.path.join(claimed, entry)) as f:
            return entry, f.read().strip()
    return None, None


def run_worker(args):
    os.environ.setdefault("GTK_MODULES", "gail:atk-bridge")
    from dogtail import config
    config.config.searchShowingOnly = True
    config.config.defaultDelay = 0.1
    config.config.actionDelay = 0.1
    config.config.searchCutoffCount = 3
    config.config.logDebugToFile = False
    import signal
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    # A program that does not answer shows within two seconds, not after the default quarter minute.
    Atspi.set_timeout(2000, 2000)
    import wizard_under_fault as wf

    by_name = {c.name: c for c in rc.all_cases()}
    queue, claimed, results = (os.path.join(args.out, d) for d in ("queue", "claimed", "results"))

    def overdue(*_):
        raise TimeoutError("the case ran over %g s" % args.case_timeout)

    signal.signal(signal.SIGALRM, overdue)
    while True:
        entry, name = claim(queue, claimed, args.worker)
        if entry is None:
            return 0
        folder = os.path.join(args.out, "cases", name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        signal.alarm(int(args.case_timeout))
        try:
            if name in CONTROLS:
                result = wf.run_control(args.binary, args.dev, name, folder)
            else:
                result = wf.CaseRun(args.binary, args.dev, by_name[name], folder).run()
        except BaseException as error:  # the run's own failure: reported, never a verdict
            result = {"case": name, "verdict": "harness error", "failed": ["%s: %s" % (type(error).__name__, error)]}
        finally:
            signal.alarm(0)
        result["worker"] = args.worker
        clean = result["verdict"] == "survived" and not result.get("failed")
        if name in CONTROLS:
            clean = result.get("control_ok", False)
        if clean and not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
        tmp = os.path.join(results, entry + ".tmp")
        with open(tmp, "w") as f:
            json.dump(result, f)
        os.rename(tmp, os.path.join(results, entry + ".json"))


# -- the table ---------------------------------------------------------------------------------

def cell(result):
    if result is None:
        return "-"
    if result["verdict"] == "survived" and result.get("failed"):
        return "survived*"
    return result["verdict"]


def render(results, cases, seconds, workers, controls):
    lines = []
    by_name = {r["case"]: r for r in results}
    rows = []
    for flow in rc.FLOWS:
        for place in rc.PLACES:
            if flow in place.flows and any(c.flow == flow and c.place == place for c in cases):
                rows.append((flow, place))
    width = max([len("%s %s" % (f, p.name)) for f, p in rows] + [10]) + 2
    lines.append("Robustness: fault x place (survived / crashed / hung; * = survived with a failed check);")
    lines.append("bounded memory: the wizard's highest peak RSS in the row, against the bound of %d MiB"
                 % rc.MEMORY_BOUND_MIB)
    lines.append("".ljust(width) + "".join(k.ljust(10) for k in rc.KINDS) + "bounded memory")
    for flow, place in rows:
        row = [by_name.get(rc.Case(flow, place, k).name) for k in rc.KINDS]
        cells = [cell(r) for r in row]
        peaks = [r["peak_rss_mib"] for r in row if r and r.get("peak_rss_mib")]
        memory = "-"
        if peaks:
            memory = "%s (%.0f MiB)" % ("yes" if max(peaks) <= rc.MEMORY_BOUND_MIB else "NO", max(peaks))
        lines.append(("%s %s" % (flow, place.name)).ljust(width) + "".join(c.ljust(10) for c in cells) + memory)

    notes = [r for r in results if r["verdict"] != "survived" or r.get("failed")]
    if notes:
        lines.append("")
        lines.append("Not clean:")
        for r in notes:
            why = [r.get("crash") or "", r.get("hung") or ""] + r.get("failed", [])
            lines.append("  %s (%s): %s — %s" % (r["case"], r.get("rule", ""), r["verdict"],
                                                 "; ".join(w for w in why if w)))
    if controls:
        lines.append("")
        lines.append("Controls (the run's own verdicts): " + ", ".join(
            "%s -> %s %s" % (c["case"], c["verdict"], "ok" if c.get("control_ok") else "WRONG") for c in controls))

    count = {v: sum(1 for r in results if r["verdict"] == v) for v in ("survived", "crashed", "hung", "harness error")}
    flagged = sum(1 for r in results if r["verdict"] == "survived" and r.get("failed"))
    answers = [r["slowest_answer"] for r in results if r.get("slowest_answer") is not None]
    peaks = [r["peak_rss_mib"] for r in results if r.get("peak_rss_mib")]
    over = sum(1 for p in peaks if p > rc.MEMORY_BOUND_MIB)
    missing = len(cases) - len(results)
    total = ("Totals: %d cases, %d survived (%d with a failed check), %d crashed, %d hung"
             % (len(cases), count["survived"], flagged, count["crashed"], count["hung"]))
    if count["harness error"] or missing:
        total += ", %d not run to the end" % (count["harness error"] + missing)
    total += "; %d over the memory bound, peak RSS %.0f MiB (bound %d MiB)" % (
        over, max(peaks) if peaks else 0, rc.MEMORY_BOUND_MIB)
    total += "; slowest answer %.2f s; %d s with %d workers" % (max(answers) if answers else 0, seconds, workers)
    lines.append("")
    lines.append(total)
    return "\n".join(lines) + "\n"


# -- the run -----------------------------------------------------------------------------------

def start_worker(args, index):
    command = ["xvfb-run", "-a", "-n", str(100 + 10 * index), "-s", "-screen 0 1280x1024x24",
               DESKTOP_SESSION_BUS, sys.executable, os.path.abspath(__file__), "--worker", str(index),
               "--binary", args.binary, "--dev", args.dev, "--out", args.out,
               "--case-timeout", str(args.case_timeout)] + (["--keep"] if args.keep else [])
    log = open(os.path.join(args.out, "worker-%d.txt" % index), "wb")
    # A session of its own: the worker's X server and bus are ended with it.
    return subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True)


def main(argv):
    args = parse_args(argv)
    args.binary = os.path.abspath(args.binary)
    args.dev = os.path.abspath(args.dev)
    args.out = os.path.abspath(args.out)
    if args.worker is not None:
        return run_worker(args)

    cases = selected_cases(args)
    if args.list:
        print("\n".join(c.name for c in cases))
        return 0
    for folder in ("queue", "claimed", "results", "cases"):
        shutil.rmtree(os.path.join(args.out, folder), ignore_errors=True)
        os.makedirs(os.path.join(args.out, folder))
    table_path = os.path.join(args.out, "table.txt")
    if os.path.exists(table_path):
        os.remove(table_path)

    names = ([] if args.no_controls else CONTROLS) + [c.name for c in cases]
    # The slow cases first, so that the workers end together.
    slow_first = sorted(names, key=lambda n: (not n.startswith("control"), not n.endswith(".die"), not n.endswith(".hang")))
    for i, name in enumerate(slow_first):
        with open(os.path.join(args.out, "queue", "%04d" % i), "w") as f:
            f.write(name)

    started = time.monotonic()
    workers = []
    for index in range(max(1, args.workers)):
        workers.append(start_worker(args, index))
        time.sleep(1.0)  # each X server picks its display number before the next looks
    results, controls, seen = [], [], set()
    results_dir = os.path.join(args.out, "results")
    try:
        while True:
            for entry in sorted(os.listdir(results_dir)):
                if not entry.endswith(".json") or entry in seen:
                    continue
                seen.add(entry)
                with open(os.path.join(results_dir, entry)) as f:
                    result = json.load(f)
                (controls if result["case"] in CONTROLS else results).append(result)
                mark = cell(result) if result["case"] not in CONTROLS else (
                    "ok" if result.get("control_ok") else "WRONG")
                extra = "; ".join(result.get("failed", []) + [result.get("hung") or "", result.get("crash") or ""])
                print("[%3d/%d] %-40s %-14s %5.1f s  %s" % (len(seen), len(names), result["case"], mark,
                                                          result.get("seconds", 0), extra.strip("; ")), flush=True)
            if all(w.poll() is not None for w in workers):
                if len(seen) == len(os.listdir(results_dir)):
                    break
            time.sleep(0.5)
    finally:
        for w in workers:
            if w.poll() is None:
                w.terminate()
                try:
                    w.wait(20)
                except subprocess.TimeoutExpired:
                    w.kill()
    seconds = time.monotonic() - started

    table = render(results, cases, seconds, len(workers), controls)
    with open(table_path, "w") as f:
        f.write(table)
    print()
    print(table, end="")
    clean = (len(results) == len(cases) and all(r["verdict"] == "survived" and not r.get("failed") for r in results)
             and all(c.get("control_ok") for c in controls) and (args.no_controls or len(controls) == len(CONTROLS)))
    return 0 if clean else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
