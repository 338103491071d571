#!/usr/bin/env python3
"""screenhost.py STATEDIR: the screen that the Windows window tests run on, and their hands.

Starts Xvfb on a free display (its number goes into STATEDIR/display) and listens on
127.0.0.1 (its TCP port goes into STATEDIR/screenhost.port) for a test running under Wine,
which cannot run Linux programs itself. Each request is one line; each answer begins with a
line "ok ..." or "error WHY":

  grab X Y WIDTH HEIGHT   ok N, then N bytes: that part of the screen as a binary PPM (P6),
                          taken from the X server (import -window root)
  key XID KEY...          focuses the X window XID and presses the keys in turn, as a person
                          would at the keyboard (xdotool windowfocus --sync, tried again
                          while the window is not viewable yet; then xdotool key)
  click X Y               a left click at that point of the screen (xdotool mousemove, click)
  ping                    ok

Ends, and takes Xvfb with it, on SIGTERM or SIGINT.
"""

import os
import re
import signal
import socket
import subprocess
import sys
import threading
import time

SCREEN = "1600x1200x24"
KEY_NAME = re.compile(r"^[A-Za-z0-9_+]{1,32}$")
FOCUS_ATTEMPTS = 20
FOCUS_PAUSE_S = 0.1


def start_xvfb():
    """Xvfb on the first free display, which it picks itself (-displayfd)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp",
         "-noreset"],
        pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as chosen:
        display = chosen.readline().strip()
    if not display:
        xvfb.kill()
        sys.exit("screenhost: Xvfb did not start")
    return xvfb, display


def run(argv, display):
    env = dict(os.environ, DISPLAY=":" + display)
    return subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=20)


def grab(words, display):
    if len(words) != 4 or not all(w.isdigit() for w in words):
        return b"error grab wants X Y WIDTH HEIGHT\n"
    x, y, width, height = words
    done = run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                "-depth", "8", "ppm:-"], display)
    if done.returncode != 0:
        return b"error import: " + done.stderr.strip().replace(b"\n", b" ") + b"\n"
    return b"ok %d\n" % len(done.stdout) + done.stdout


def xdotool_error(done):
    return b"error xdotool: " + done.stderr.strip().replace(b"\n", b" ") + b"\n"


def focus(xid, display):
    # A box Wine has just created may not be viewable on the X side yet, and focusing it then
    # fails (BadMatch). Focusing again is harmless. The keys are pressed only once the window
    # has the focus, so that none of them reaches whatever had it before.
    for _ in range(FOCUS_ATTEMPTS):
        done = run(["xdotool", "windowfocus", "--sync", xid], display)
        if done.returncode == 0:
            return None
        time.sleep(FOCUS_PAUSE_S)
    return xdotool_error(done)


def key(words, display):
    if len(words) < 2 or not words[0].isdigit() or not all(KEY_NAME.match(k) for k in words[1:]):
        return b"error key wants XID KEY...\n"
    failed = focus(words[0], display)
    if failed:
        return failed
    done = run(["xdotool", "key", "--delay", "30"] + words[1:], display)
    if done.returncode != 0:
        return xdotool_error(done)
    return b"ok\n"


def click(words, display):
    if len(words) != 2 or not all(w.isdigit() for w in words):
        return b"error click wants X Y\n"
    # The pointer comes from beside the point and rests there a moment before the click, as a
    # hand moves it: Wine drops a click that comes with the motion, before it has seen the
    # pointer over the window. (Not --sync: it waits for a motion, and there is none when the
    # pointer is there already.)
    x, y = int(words[0]), int(words[1])
    done = run(["xdotool", "mousemove", str(x + 1), str(y + 1), "sleep", "0.05",
                "mousemove", str(x), str(y), "sleep", "0.1", "click", "1"], display)
    if done.returncode != 0:
        return xdotool_error(done)
    return b"ok\n"


def serve(connection, display):
    with connection, connection.makefile("rb") as lines:
        for line in lines:
            words = line.decode("ascii", "replace").split()
            if not words:
                continue
            try:
                if words[0] == "grab":
                    answer = grab(words[1:], display)
                elif words[0] == "key":
                    answer = key(words[1:], display)
                elif words[0] == "click":
                    answer = click(words[1:], display)
                elif words[0] == "ping":
                    answer = b"ok\n"
                else:
                    answer = b"error unknown request\n"
            except subprocess.TimeoutExpired:
                answer = b"error timed out\n"
            connection.sendall(answer)


def write_atomically(path, text):
    with open(path + ".tmp", "w") as out:
        out.write(text + "\n")
    os.replace(path + ".tmp", path)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: screenhost.py STATEDIR")
    state = sys.argv[1]
    xvfb, display = start_xvfb()

    def stop(*_):
        xvfb.terminate()
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    write_atomically(os.path.join(state, "display"), display)
    write_atomically(os.path.join(state, "screenhost.port"), str(listener.getsockname()[1]))
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, display), daemon=True).start()


if __name__ == "__main__":
    main()
