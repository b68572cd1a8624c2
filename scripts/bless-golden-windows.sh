#!/bin/sh
# Re-records tests/golden/show-hashes-windows.txt: the Windows build's whole show under wine64,
# after an intended change to the show's pictures or song. Commit the golden file's diff with it.
set -eu
cd "$(dirname "$0")/.."
. scripts/windows-lib.sh
./scripts/setup-windows.sh
windows_build_programs
wine_setup
windows_show_hashes tests/golden/show-hashes-windows.txt
"$wineserver" -w
echo "blessed: tests/golden/show-hashes-windows.txt ($(wc -l < tests/golden/show-hashes-windows.txt) lines)"
