#!/usr/bin/env bash
# Sets up, builds and runs the demo: a whole upgrade of the simulated card in the real window.
# Without a display the window runs offscreen: message boxes go to stderr and are answered OK,
# and a grab of the window at each step is saved into the folder the demo names.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec build/tools/demo/DownLoad_Varro_demo "$@"
