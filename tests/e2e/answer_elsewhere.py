#!/usr/bin/env python3
"""Answers, from outside the client, the first question of the quiz that a student starts.

    answer_elsewhere.py API_BASE EMAIL PASSWORD ANSWER

Signs in as the student (a second sign-in leaves the client's token valid), waits until the
student has a quiz in progress ("quiz/get" without fields only returns one that exists) and posts
"quiz/answer" for its first question. Exits 0 once the server has accepted the answer.
"""
import sys
import time

from server_post import post

WAIT_SECONDS = 30


def main():
    base, email, password, answer = sys.argv[1:5]
    deadline = time.monotonic() + WAIT_SECONDS
    token = ""
    while not token and time.monotonic() < deadline:
        token = post(base, "auth", {"email": email, "password": password}).get("token", "")
        time.sleep(0 if token else 0.2)
    if not token:
        print("answer_elsewhere: no sign-in")
        return 1
    while time.monotonic() < deadline:
        quiz = post(base, "quiz/get", {}, token).get("data") or []
        if quiz:
            first = quiz[0]["id"]
            reply = post(base, "quiz/answer",
                         {"question": first, "answer": answer, "searched": "0"}, token)
            print(f"answer_elsewhere: question {first} answered, reply {reply}")
            return 0 if reply.get("error_code") == 0 else 1
        time.sleep(0.2)
    print("answer_elsewhere: no quiz started")
    return 1


if __name__ == "__main__":
    sys.exit(main())
