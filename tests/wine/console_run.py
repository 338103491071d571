#!/usr/bin/env python3
"""kr9300e-upgrade_demo.exe on a Windows console under Wine (a pty, which Wine's console host
serves) and with its output piped: the Chinese texts arrive whole as UTF-8 both ways (the
console's code page is not UTF-8 here), the progress is one line redrawn in place on the console
and step lines in the pipe, and Ctrl-C typed on the console ends it as on Linux: at once before
the download, only a warning during it.

console_run.py WINE-RUN.SH PREFIX DEMO.exe"""

import os
import pty
import select
import subprocess
import sys
import time

WINE_RUN, PREFIX, DEMO = sys.argv[1:4]
TITLE = "KR9300E升级工具--Tessil(原Korvan)".encode()
DETECTING = "设备检测中...".encode()
DONE = "固件升级完成.".encode()
ASK_AGAIN = b"Ctrl-C: the image is being written to the card."
ENDED = b"Ctrl-C: ended."
BOUND_SECONDS = 90  # a run that takes longer has hung
failures = []


def command():
    return ["bash", WINE_RUN, PREFIX, os.path.basename(DEMO), "--data-dir", "."]


def on_console(press_ctrl_c_after=None):
    """Runs the demo on a pty; presses Ctrl-C once when `press_ctrl_c_after` has been shown."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(os.path.dirname(DEMO))
        os.execvp(command()[0], command())
    out, pressed = b"", False
    end = time.monotonic() + BOUND_SECONDS
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 1)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:  # the pty's other side has gone
                break
            if not data:
                break
            out += data
        if press_ctrl_c_after and not pressed and press_ctrl_c_after in out:
            os.write(fd, b"\x03")
            pressed = True
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return out, os.waitstatus_to_exitcode(status)


def check(what, holds, out):
    if not holds:
        failures.append(what)
        print("FAILED:", what, "\n", repr(out[-2000:]))


# The whole run on the console.
out, code = on_console()
check("the console run ends with exit code 0", code == 0, out)
check("the console shows the Chinese title as UTF-8", TITLE in out, out)
check("the console shows the completion", DONE in out, out)
start, end = out.find(b"  0% ["), out.find(b"100% [")
check("the console shows the progress from 0 % to 100 %", 0 <= start < end, out)
check("the progress is one line, redrawn in place",
      b"\n" not in out[start:end] and out.count(b"\r", start, end) >= 5, out)

# The same with the output piped: UTF-8 as it is, no console control bytes, step lines.
piped = subprocess.run(command(), cwd=os.path.dirname(DEMO), stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                       timeout=BOUND_SECONDS)
check("the piped run ends with exit code 0", piped.returncode == 0, piped.stdout)
check("the pipe gets the Chinese title as UTF-8", TITLE in piped.stdout, piped.stdout)
check("the pipe gets no escape sequences", b"\x1b" not in piped.stdout, piped.stdout)
check("the pipe gets the progress as lines", b"progress 100%" in piped.stdout, piped.stdout)

# Ctrl-C before the download: ended at once.
out, code = on_console(press_ctrl_c_after=DETECTING)
check("Ctrl-C before the download ends it with 130", code == 130 and ENDED in out, out)

# Ctrl-C during the download: a warning, and the download goes on to its end.
out, code = on_console(press_ctrl_c_after=b"  0% [")
check("Ctrl-C during the download warns", ASK_AGAIN in out, out)
check("the download goes on to its end", code == 0 and DONE in out, out)

print(f"{9 + 4 - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
