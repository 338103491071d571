#!/usr/bin/env python3
"""File calls on narrow paths stay inside src/platform.

On Windows a narrow path is read in the ANSI code page, so std::fopen, the file streams,
std::filesystem and the POSIX calls on a UTF-8 path break in a folder with a Chinese name.
Every program, tool, demo and bench goes through the platform layer's file functions instead
(src/platform/Files.h). Usage: file_calls.py SOURCE_DIR, or file_calls.py --self-test.
"""

import pathlib
import re
import sys

SCANNED = ("src", "tools", "bench")
PLATFORM = "src/platform/"

# What a call on a narrow path looks like: (name shown, pattern).
FORBIDDEN = (
    ("fopen", re.compile(r"(?<![\w.>])(std::)?_?(w?fopen|freopen)\s*\(")),
    ("file stream", re.compile(r"\bstd::(basic_)?[io]?fstream\b|#\s*include\s*<fstream>")),
    ("std::filesystem", re.compile(r"\bstd::filesystem\b|#\s*include\s*<filesystem>")),
    ("POSIX open", re.compile(r"(?<![\w.>:])(::)?open\s*\(")),
    ("POSIX folder call", re.compile(r"(?<![\w.>])(::)?(mkdtemp|mkstemp|opendir|mkdir|unlink)\s*\(")),
)

# The places that only ever see ASCII paths: (file, kind of call, why).
ALLOWED = (
    ("tools/pty/PtyPair.cpp", "POSIX open", "the pty's own device, /dev/pts/N (Linux only)"),
    ("bench/status/StatusBench.cpp", "POSIX open", "/dev/null (Linux only)"),
    ("bench/transfer/TransferBench.cpp", "POSIX open", "/dev/null (Linux only)"),
)


def code_of(text):
    """The text without comments and string literals, lines kept where they were."""
    text = re.sub(r'R"(\w*)\((.|\n)*?\)\1"', lambda m: "\n" * m.group(0).count("\n"), text)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\\n])*'", "''", text)
    text = re.sub(r"/\*(.|\n)*?\*/", lambda m: "\n" * m.group(0).count("\n"), text)
    return re.sub(r"//[^\n]*", "", text)


def findings(path, text):
    """Each forbidden call in one file: (path, line number, kind, line)."""
    if path.startswith(PLATFORM):
        return []
    allowed = {kind for file, kind, _ in ALLOWED if file == path}
    lines = text.split("\n")
    found = []
    for number, line in enumerate(code_of(text).split("\n"), 1):
        for kind, pattern in FORBIDDEN:
            if kind not in allowed and pattern.search(line):
                found.append((path, number, kind, lines[number - 1].strip()))
    return found


def scan(root):
    root = pathlib.Path(root)
    found = []
    for folder in SCANNED:
        for file in sorted((root / folder).rglob("*")):
            if file.suffix in (".cpp", ".h") and file.is_file():
                path = file.relative_to(root).as_posix()
                found += findings(path, file.read_text(encoding="utf-8", errors="replace"))
    return found


# The check itself: each line a forbidden call must be found in, and lines it must leave.
SELF_TEST = (
    ("tools/x.cpp", '    FILE* f = std::fopen(path.c_str(), "rb");', "fopen"),
    ("tools/x.cpp", '    FILE* f = fopen (path.c_str(), "rb");', "fopen"),
    ("src/x.cpp", '    FILE* f = _wfopen(wide.c_str(), L"rb");', "fopen"),
    ("src/x.cpp", "    std::ifstream in(path, std::ios::binary);", "file stream"),
    ("bench/x.cpp", "    std::ofstream out(path);", "file stream"),
    ("tools/x.cpp", "    std::fstream both(path);", "file stream"),
    ("tools/x.cpp", "#include <fstream>", "file stream"),
    ("tools/x.cpp", "    std::filesystem::exists(path, error);", "std::filesystem"),
    ("tools/x.cpp", "namespace fs = std::filesystem;", "std::filesystem"),
    ("src/x.cpp", "#include <filesystem>", "std::filesystem"),
    ("tools/x.cpp", "    const int fd = open(path.c_str(), O_RDONLY);", "POSIX open"),
    ("tools/x.cpp", "    const int fd = ::open(path.c_str(), O_RDONLY);", "POSIX open"),
    ("tools/x.cpp", "    if (mkdtemp(name) == nullptr) return;", "POSIX folder call"),
    ("tools/pty/PtyPair.cpp", "    std::fopen(path, \"rb\");", "fopen"),
    ("tools/x.cpp", '    FILE* f = platform::OpenFile(path, "rb");', None),
    ("tools/x.cpp", "    if (index.open(QIODevice::Append)) {", None),
    ("tools/x.cpp", "    if (file->open(QIODevice::ReadOnly)) {", None),
    ("tools/x.cpp", "    // std::fopen would read the path in the code page", None),
    ("tools/x.cpp", '    puts("std::filesystem and fopen(x)");', None),
    ("tools/pty/PtyPair.cpp", "    m_fd = open(path, O_RDWR);", None),
    ("src/platform/posix/Files.cpp", "    return std::fopen(path.c_str(), mode);", None),
)


def self_test():
    failed = 0
    for path, line, kind in SELF_TEST:
        kinds = [k for _, _, k, _ in findings(path, line + "\n")]
        if kinds != ([kind] if kind else []):
            print(f"file_calls self-test: {path}: {line.strip()!r} gave {kinds}, not {kind}")
            failed += 1
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__.strip().split("\n")[-1].strip(), file=sys.stderr)
        return 2
    found = scan(sys.argv[1])
    for path, number, kind, line in found:
        print(f"{path}:{number}: {kind} on a narrow path outside src/platform: {line}")
    if found:
        print("use the file functions of src/platform/Files.h (or, for a path that is only ever"
              " ASCII, add it with its reason to ALLOWED in tests/layers/file_calls.py)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
