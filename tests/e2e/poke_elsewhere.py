#!/usr/bin/env python3
"""Pokes a classmate from outside the client, once the client shows that classmate's profile.

    poke_elsewhere.py API_BASE EMAIL PASSWORD TRIGGER_FILE NICKNAME

Signs in as the student, waits until TRIGGER_FILE exists (the client's script takes that
screenshot with the profile open), finds NICKNAME in the student's first class ranking and
posts "social/poke" for that player. The client's own poke of the same pair must then be
refused. Exits 0 once the server has accepted this poke.
"""
import json
import os
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

WAIT_SECONDS = 60


def post(base, route, fields, token=""):
    request = urllib.request.Request(
        base + route, data=urllib.parse.urlencode(fields).encode(),
        headers={"Authorization": token})
    try:
        with urllib.request.urlopen(request, timeout=5) as reply:
            return json.load(reply)
    except urllib.error.HTTPError as error:
        return json.load(error)
    except OSError:
        return {}


def main():
    base, email, password, trigger, nickname = sys.argv[1:6]
    deadline = time.monotonic() + WAIT_SECONDS
    token = ""
    while not token and time.monotonic() < deadline:
        token = post(base, "auth", {"email": email, "password": password}).get("token", "")
        time.sleep(0 if token else 0.2)
    while not os.path.exists(trigger) and time.monotonic() < deadline:
        time.sleep(0.05)
    if not token or not os.path.exists(trigger):
        print("poke_elsewhere: no sign-in or no trigger")
        return 1
    classes = [r for r in post(base, "ranking/visible", {}, token).get("data", [])
               if r["type"] == "class"]
    rows = post(base, "ranking/class", {"id": classes[0]["id"], "first": 0, "count": 100},
                token).get("data", [])
    target = next(r["user_id"] for r in rows if r["nickname"] == nickname)
    reply = post(base, "social/poke", {"user_id": target}, token)
    print(f"poke_elsewhere: {nickname} poked, reply {reply}")
    return 0 if reply.get("error_code") == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
