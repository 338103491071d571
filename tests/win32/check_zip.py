#!/usr/bin/env python3
"""check_zip.py BUILD_DIR: cpack makes the Windows zip, and it holds what a Windows user needs.

Runs cpack on the build's configuration into a folder of its own (the build's own zip is not
touched) and checks the zip's entries, that its programs are stripped Windows programs, and
that the read-me is UTF-8 with a byte-order mark and CR LF line ends.
"""

import os
import subprocess
import sys
import tempfile
import zipfile

TOP = "DownLoad_Varro-1.0.0.1-windows-x64/"
EXPECTED = {
    "DownLoad_Varro.exe", "kr9300e-image.exe", "README.txt",
    "demo/DownLoad_Varro_demo.exe", "demo/sumsang.cfg", "demo/hynix.cfg",
    "demo/datafile_s", "demo/datafile_h",
}


def main():
    build = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as out:
        done = subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"),
                               "-B", out], capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit("cpack failed:\n" + done.stdout + done.stderr)
        archive = zipfile.ZipFile(os.path.join(out, TOP.rstrip("/") + ".zip"))
        files = {n[len(TOP):] for n in archive.namelist()
                 if n.startswith(TOP) and not n.endswith("/")}
        if files != EXPECTED:
            failures.append(f"entries {sorted(files)}, expected {sorted(EXPECTED)}")
        outside = [n for n in archive.namelist() if not n.startswith(TOP)]
        if outside:
            failures.append(f"entries outside {TOP}: {outside}")
        for name in sorted(files & EXPECTED):
            data = archive.read(TOP + name)
            if name.endswith(".exe"):
                if data[:2] != b"MZ":
                    failures.append(f"{name} is no Windows program")
                if b".debug_info" in data:
                    failures.append(f"{name} keeps its debugging information")
            if name == "README.txt":
                if not data.startswith(b"\xef\xbb\xbf"):
                    failures.append("README.txt has no byte-order mark")
                if b"\n" in data.replace(b"\r\n", b""):
                    failures.append("README.txt has line ends other than CR LF")
                if "数据卡".encode() not in data or b"Where the four files go" not in data:
                    failures.append("README.txt lacks its Chinese or its English part")
    for failure in failures:
        print("FAILED:", failure)
    if failures:
        sys.exit(1)
    print("the zip holds", len(files), "files as it should")


if __name__ == "__main__":
    main()
