#!/usr/bin/env bash
# Checks that the shared code compiles for Windows, without building for it:
#   1. shared files include nothing but the C++ standard library (mingw has a <unistd.h> too)
#      and nlohmann/json, the portable header-only JSON library of the command line;
#   2. every shared source, syntax only, with the mingw-w64 cross compiler and our warnings;
#   3. <windows.h> followed by every shared header (tests/windows_headers);
#   4. no name in a shared header is a macro that <windows.h> adds (a macro such as
#      SetWindowText would rename a member silently, which the syntax check cannot see).
# --headers-only leaves out 2., for the Windows build, which compiles every source itself.
# Needs g++-mingw-w64-x86-64-posix (scripts/setup.sh installs it). Exit code 0: all clean.
set -euo pipefail
cd "$(dirname "$0")/.."
sources_too=1
case ${1:-} in
  --headers-only) sources_too=0 ;;
  "") ;;
  *) echo "usage: check-windows-syntax.sh [--headers-only]" >&2; exit 2 ;;
esac

compiler=${DLV_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
flags=(-std=c++20 -Wall -Wextra -Werror -I src -I tools -I .)

# Folders shared by every system, subfolders included: one line each.
shared_trees=(
  src/common
  src/link
  src/image
  src/control
  src/ui
)
# Folders whose own files are shared while their subfolders are per system (posix/, linux/).
shared_tops=(
  src/platform
  tools/upgrade
)

if ! command -v "$compiler" >/dev/null; then
  echo "check-windows-syntax: $compiler not found; run scripts/setup.sh" >&2
  exit 2
fi

shared_files() {  # shared_files EXTENSION
  local dir
  for dir in "${shared_trees[@]}"; do find "$dir" -name "*.$1"; done
  for dir in "${shared_tops[@]}"; do find "$dir" -maxdepth 1 -name "*.$1"; done
}
mapfile -t sources < <(shared_files cpp | sort)
mapfile -t headers < <(shared_files h | sort)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# 1. Angle-bracket includes: standard library names only (lower case, no ".h", no folder),
#    the compiler's own CPU intrinsics headers, and nlohmann/json (headers only, a dependency
#    of the command line).
if grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "${sources[@]}" "${headers[@]}" |
    grep -vE '#[[:space:]]*include[[:space:]]*<[a-z_0-9]+>' |
    grep -vE '#[[:space:]]*include[[:space:]]*<(cpuid|immintrin)\.h>' |
    grep -vE '#[[:space:]]*include[[:space:]]*<nlohmann/json\.hpp>' >"$work/os_includes"; then
  sed 's/^/FAILED: not a standard library header: /' "$work/os_includes" >&2
  failed=1
fi

# nlohmann/json, and nothing else of the host's headers, for the cross compiler.
if [ -d /usr/include/nlohmann ]; then
  mkdir "$work/json"
  ln -s /usr/include/nlohmann "$work/json/nlohmann"
  flags+=(-isystem "$work/json")
fi

# 2. Sources, a few at a time.
printf '%s\n' "${sources[@]}" >"$work/sources"
if [ "$sources_too" = 1 ] && ! xargs -P 4 -I{} sh -c '"$0" "$@" -fsyntax-only {} || { echo "FAILED: {}" >&2; exit 1; }' \
    "$compiler" "${flags[@]}" <"$work/sources"; then
  failed=1
fi

# 3. The headers after <windows.h>, as the Windows front end will include them.
for header in "${headers[@]}"; do echo "#include \"${header#src/}\""; done >"$work/SharedHeaders.h"
if ! "$compiler" "${flags[@]}" -fsyntax-only -DDLV_SHARED_HEADERS="\"$work/SharedHeaders.h\"" \
    tests/windows_headers/WindowsThenSharedHeaders.cpp; then
  echo "FAILED: <windows.h> followed by the shared headers" >&2
  failed=1
fi

# 4. Macros that <windows.h> defines beyond what the shared headers bring themselves, against
# every name each shared header spells (comments, strings and directives left out).
macro_names() { "$compiler" "${flags[@]}" -dM -E -x c++ - | awk '{sub(/\(.*/, "", $2); print $2}' | sort -u; }
echo '#include <windows.h>' | macro_names >"$work/windows_macros"
macro_names <"$work/SharedHeaders.h" >"$work/own_macros"
comm -23 "$work/windows_macros" "$work/own_macros" >"$work/added_macros"
for header in "${headers[@]}"; do
  clashes=$("$compiler" -std=c++20 -fpreprocessed -dD -E -x c++ "$header" 2>/dev/null |
    grep -v '^[[:space:]]*#' | sed -E 's/"([^"\\]|\\.)*"//g; s/'"'"'([^'"'"'\\]|\\.)*'"'"'//g' |
    grep -oE '\b[A-Za-z_][A-Za-z0-9_]*\b' | sort -u | comm -12 - "$work/added_macros" | tr '\n' ' ' ||
    true)
  if [ -n "$clashes" ]; then
    echo "FAILED: $header uses names that <windows.h> defines as macros: $clashes" >&2
    failed=1
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "check-windows-syntax: FAILED" >&2
  exit 1
fi
if [ "$sources_too" = 1 ]; then
  echo "check-windows-syntax: ${#sources[@]} sources and ${#headers[@]} headers clean"
else
  echo "check-windows-syntax: ${#headers[@]} headers clean"
fi
