#!/usr/bin/env python3
"""check_zip.py BUILD_DIR [--unpack FOLDER]: cpack makes the Windows zip, and it holds what a
Windows user needs.

Runs cpack on the build's configuration into a folder of its own (the build's own zip is not
touched) and checks the zip's entries, that its programs are stripped, self-contained Windows
programs, and that the read-me is UTF-8 with a byte-order mark and CR LF line ends and tells
how to start each program. With --unpack, the zip is then unpacked into FOLDER (emptied first),
for the tests that run its programs from there.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

TOP = "DownLoad_Varro-1.0.0.1-windows-x64/"
SAMPLES = ["sumsang.cfg", "hynix.cfg", "datafile_s", "datafile_h"]
EXPECTED = {
    "DownLoad_Varro.exe", "DownLoad_Varro_station.exe", "kr9300e-upgrade.exe", "kr9300e-image.exe",
    "README.txt",
    "demo/DownLoad_Varro_demo.exe", "demo/kr9300e-upgrade_demo.exe",
    "demo/DownLoad_Varro_station_demo.exe",
} | {"demo/" + name for name in SAMPLES} | {"demo/old-image/" + name for name in SAMPLES}
# DLLs that every Windows has; a program that needs any other would not start from the zip.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "comdlg32.dll", "shell32.dll",
    "advapi32.dll", "setupapi.dll", "msvcrt.dll", "ole32.dll", "ws2_32.dll", "shlwapi.dll",
    "ntdll.dll", "uxtheme.dll", "cfgmgr32.dll", "bcrypt.dll", "imm32.dll", "version.dll",
}
# What the read-me must say, in both languages: how to start each program, how to open a
# command prompt in the folder, where the trace output goes, and what the station is for.
README_TEXTS = [
    "数据卡", "Where the four files go",
    "DownLoad_Varro.exe", "kr9300e-upgrade.exe --list", "kr9300e-image info datafile_s",
    "DownLoad_Varro_demo.exe", "kr9300e-upgrade_demo.exe", "--old-image",
    "地址栏里输入 cmd", "type cmd into the", "Shift", "DebugView", "跟踪输出", "The trace output",
    "设备管理器", "Device Manager",
    "DownLoad_Varro_station.exe", "同时升级多张数据卡", "Several cards at once",
    "DownLoad_Varro_station_demo.exe", "八张模拟数据卡", "eight simulated cards",
]


def imported_dlls(data):
    """The names of the DLLs a PE file imports, lower case (objdump reads them); None when
    objdump cannot read the file."""
    with tempfile.NamedTemporaryFile(suffix=".exe") as exe:
        exe.write(data)
        exe.flush()
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", exe.name],
                              capture_output=True, text=True)
    if dump.returncode != 0:
        return None
    return {line.split(":", 1)[1].strip().lower() for line in dump.stdout.splitlines()
            if line.strip().startswith("DLL Name:")}


def main():
    build = sys.argv[1]
    unpack = sys.argv[3] if len(sys.argv) == 4 and sys.argv[2] == "--unpack" else None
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
                dlls = imported_dlls(data)
                foreign = dlls - SYSTEM_DLLS if dlls is not None else {"(unreadable)"}
                if not dlls or foreign:
                    failures.append(f"{name} needs DLLs beyond the system's: {sorted(foreign)}")
            if name == "README.txt":
                if not data.startswith(b"\xef\xbb\xbf"):
                    failures.append("README.txt has no byte-order mark")
                if b"\n" in data.replace(b"\r\n", b""):
                    failures.append("README.txt has line ends other than CR LF")
                for text in README_TEXTS:
                    if text.encode() not in data:
                        failures.append(f"README.txt does not say \"{text}\"")
        if unpack and not failures:
            shutil.rmtree(unpack, ignore_errors=True)
            os.makedirs(unpack)
            archive.extractall(unpack)
    for failure in failures:
        print("FAILED:", failure)
    if failures:
        sys.exit(1)
    print("the zip holds", len(files), "files as it should" +
          (f"; unpacked into {unpack}" if unpack else ""))


if __name__ == "__main__":
    main()
