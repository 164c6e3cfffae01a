#!/usr/bin/env bash
# Builds Quorbit, its print module, Benchsim, the Comedi driver (when
# comedilib is installed), the SCPI driver and the command-line tools, and
# starts the program on the simulator.
# Arguments are passed to the program (for example -u:Name or -i:path).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DQUORBIT_BENCH=OFF >/dev/null
cmake --build "$top/build" --target shipped
exec "$top/build/bin/quorbit" "$@"
