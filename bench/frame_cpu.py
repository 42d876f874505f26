#!/usr/bin/env python3
"""CPU time a frame of the headless client costs on a page, and the sign-in to the profile page.

For each page the client is run twice per sample with a script that reaches the page and then
either quits at once or stays `--stay` seconds (60 frames a second); the difference of the two
runs' CPU time (user + system) divided by the frames stayed is the page's cost per frame, with
whatever the page animates. The client talks to an outside `zelkora-server` so the figure is
the client's alone; each run signs in a different demo student (a first sign-in of the day
shows the daily reward on every run alike).

    python3 bench/frame_cpu.py [--samples 3] [--stay 4] [--build build]

Also printed: the median time from the click on "Entrar" to the profile scene (the sign-in's
requests and the scene change, the server's password check included).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from start_quit import start_server  # noqa: E402

LOGIN = """wait-scene Login 20
wait-path UserInput/panel/buttons/ok 10
click UserInput/panel/buttons/ok
"""

SIGN_IN = LOGIN + """wait-path Canvas/login/email 10
type Canvas/login/email {email}
type Canvas/login/password aluno123
click Canvas/login/enter
wait-scene Perfil 20
wait-path pref_privacy_policy/panel/close 10
click pref_privacy_policy/panel/close
wait-text "Recompensa Diária" 10
click UserInput/panel/buttons/ok
wait-text "Combo x" 10
"""

QUIZ = SIGN_IN + """click Canvas/Menu/Perfil/buttons/Temas
wait-text "Escolher Matéria" 10
click Canvas/Menu/Temas/start
wait-text "Desafio 1/5" 10
"""

PAGES = {"Login (idle)": LOGIN, "profile page": SIGN_IN, "quiz page": QUIZ}


class Runner:
    def __init__(self, client, work, api):
        self.client, self.work, self.api = client, work, api
        self.student = 0
        self.runs = 0

    def run(self, steps, stay):
        """CPU seconds of one run, and the seconds from the sign-in click to the profile scene."""
        self.student += 1
        self.runs += 1
        email = f"aluno{self.student:02d}@escola.demo"
        script = os.path.join(self.work, f"s{self.runs}.txt")
        with open(script, "w") as f:
            f.write(steps.format(email=email))
            if stay:
                f.write(f"sleep {stay}\n")
            f.write("quit\n")
        data = os.path.join(self.work, f"d{self.runs}")
        args = [self.client, "--headless", "--data", data, "--script", script, "--api", self.api]
        proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        clicked = signed_in = None
        for line in proc.stdout:
            if b"click Canvas/login/enter" in line:
                clicked = time.perf_counter()
            if b"wait-scene Perfil" in line:
                signed_in = time.perf_counter()
        _, status, usage = os.wait4(proc.pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"the client failed on {script}")
        sign_in = signed_in - clicked if clicked and signed_in else None
        return usage.ru_utime + usage.ru_stime, sign_in


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--samples", type=int, default=3)
    parser.add_argument("--stay", type=float, default=4)
    parser.add_argument("--build", default="build")
    options = parser.parse_args()
    work = tempfile.mkdtemp(prefix="zelkora-frames-")
    server, api = start_server(os.path.join(options.build, "server", "zelkora-server"), work)
    try:
        runner = Runner(os.path.join(options.build, "app", "zelkora"), work, api)
        sign_ins = []
        for name, steps in PAGES.items():
            per_frame = []
            for _ in range(options.samples):
                short, a = runner.run(steps, 0)
                long, b = runner.run(steps, options.stay)
                per_frame.append((long - short) / (options.stay * 60))
                sign_ins += [t for t in (a, b) if t is not None]
            print(f"{name:<16} {statistics.median(per_frame) * 1000:6.3f} ms CPU a frame"
                  f"   (samples: {', '.join(f'{v * 1000:.3f}' for v in per_frame)})")
        if sign_ins:
            print(f"sign-in to the profile page: median {statistics.median(sign_ins) * 1000:.0f} ms"
                  f" of {len(sign_ins)}")
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
