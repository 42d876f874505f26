#!/usr/bin/env python3
"""Whole-process start and exit of the client, median of N runs.

Each run starts build/app/zelkora headless with a script that waits for the interactive "Login"
scene and quits. Printed per case: the median wall time from start to exit, the median time from
the "quit" step's line to the process's end (the exit), and the median peak memory.

    python3 bench/start_quit.py [--runs 5] [--build build]

Cases: an existing data folder with the embedded server, a fresh data folder (the embedded
server seeds its demo database), and an outside server (`zelkora-server serve`) given by --api.
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SCRIPT = "wait-scene Login\nquit\n"


def run_client(client, data, script, api=None):
    """One run: (start to exit seconds, quit line to exit seconds, peak resident MB)."""
    args = [client, "--headless", "--data", data, "--script", script]
    if api:
        args += ["--api", api]
    env = dict(os.environ, ZELKORA_API="")
    begin = time.perf_counter()
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    quit_at = None
    for line in proc.stdout:
        if b"quit" in line and line.startswith(b"ok"):
            quit_at = time.perf_counter()
    _, status, usage = os.wait4(proc.pid, 0)
    end = time.perf_counter()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"the client failed: {' '.join(args)}")
    return end - begin, end - (quit_at or end), usage.ru_maxrss / 1024


def start_server(server_bin, folder):
    db = os.path.join(folder, "game.db")
    subprocess.run([server_bin, "seed", "--demo", "--db", db], check=True,
                   stdout=subprocess.DEVNULL)
    proc = subprocess.Popen([server_bin, "serve", "--port", "0", "--db", db],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in proc.stdout:
        for word in line.split():
            if word.startswith("http://127.0.0.1:"):
                return proc, word  # the API base, as the embedded server gives it
    proc.kill()
    sys.exit("the server printed no address")


def measure(name, runs, make_data, client, script, api=None):
    results = [run_client(client, make_data(), script, api) for _ in range(runs)]
    total = statistics.median(r[0] for r in results)
    exit_ = statistics.median(r[1] for r in results)
    peak = statistics.median(r[2] for r in results)
    print(f"{name:<40} start+quit {total * 1000:7.1f} ms   exit {exit_ * 1000:6.1f} ms"
          f"   peak {peak:6.1f} MB")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default="build")
    options = parser.parse_args()
    client = os.path.join(options.build, "app", "zelkora")
    server_bin = os.path.join(options.build, "server", "zelkora-server")
    work = tempfile.mkdtemp(prefix="zelkora-start-")
    try:
        script = os.path.join(work, "login.txt")
        with open(script, "w") as f:
            f.write(SCRIPT)
        existing = os.path.join(work, "existing")
        run_client(client, existing, script)  # seeds once; the runs below find it
        measure("existing data folder, embedded server", options.runs, lambda: existing,
                client, script)
        fresh = iter(range(options.runs))
        measure("fresh data folder, embedded server", options.runs,
                lambda: os.path.join(work, f"fresh{next(fresh)}"), client, script)
        server, api = start_server(server_bin, work)
        try:
            outside = os.path.join(work, "outside")
            run_client(client, outside, script, api)
            measure("existing data folder, outside server", options.runs, lambda: outside,
                    client, script, api)
        finally:
            server.terminate()
            server.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
