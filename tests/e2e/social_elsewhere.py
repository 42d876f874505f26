#!/usr/bin/env python3
"""Acts for a student from outside the client, once the client shows what the act concerns.

    social_elsewhere.py API_BASE EMAIL PASSWORD TRIGGER_FILE poke NICKNAME
    social_elsewhere.py API_BASE EMAIL PASSWORD TRIGGER_FILE like EVENT_TEXT

Signs in as the student, waits until TRIGGER_FILE exists (the client's script takes that
screenshot with the profile or the feed open), then pokes NICKNAME of the student's first class
ranking, or likes the feed event whose text is EVENT_TEXT. The client's own poke or like of the
same thing must then be refused. Exits 0 once the server has accepted this act.
"""
import os
import sys
import time

from server_post import post

WAIT_SECONDS = 60


def main():
    base, email, password, trigger, action, what = sys.argv[1:7]
    deadline = time.monotonic() + WAIT_SECONDS
    token = ""
    while not token and time.monotonic() < deadline:
        token = post(base, "auth", {"email": email, "password": password}).get("token", "")
        time.sleep(0 if token else 0.2)
    while not os.path.exists(trigger) and time.monotonic() < deadline:
        time.sleep(0.05)
    if not token or not os.path.exists(trigger):
        print("social_elsewhere: no sign-in or no trigger")
        return 1
    reply = poke(base, token, what) if action == "poke" else like(base, token, what)
    print(f"social_elsewhere: {action} {what}, reply {reply}")
    return 0 if reply.get("error_code") == 0 else 1


def poke(base, token, nickname):
    classes = [r for r in post(base, "ranking/visible", {}, token).get("data", [])
               if r["type"] == "class"]
    rows = post(base, "ranking/class", {"id": classes[0]["id"], "first": 0, "count": 100},
                token).get("data", [])
    target = next(r["user_id"] for r in rows if r["nickname"] == nickname)
    return post(base, "social/poke", {"user_id": target}, token)


def like(base, token, text):
    events = post(base, "social/feed", {}, token).get("data", [])
    event = next(e["id"] for e in events if e["text"] == text)
    return post(base, "social/like", {"event": event}, token)


if __name__ == "__main__":
    sys.exit(main())
