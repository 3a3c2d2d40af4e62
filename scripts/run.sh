#!/usr/bin/env bash
# Runs the emulator in run/, where the cartridge image "Vellicor.jag" and
# the save file "Vellicor.eeprom" live.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/run"
cd "$root/run"
exec "$root/build/vlx"
