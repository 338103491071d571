#!/usr/bin/env bash
# Sets up, builds and runs the demo: a whole upgrade of the simulated card in the real window.
# Without a display the window runs offscreen: message boxes go to stderr and are answered OK,
# and a grab of the window at each step is saved into the folder the demo names.
# With --station first: the station window on eight simulated cards, two of them faulty, which
# without a display ends by itself once every card has ended, leaving a grab and the log in the
# run's folder it names (the other options: DownLoad_Varro_station_demo --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [[ "${1:-}" == --station ]]; then
  shift
  exec build/tools/demo/DownLoad_Varro_station_demo "$@"
fi
exec build/tools/demo/DownLoad_Varro_demo "$@"
