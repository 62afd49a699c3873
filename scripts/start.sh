#!/bin/bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
if [ -x build/bin/zvsondrex ]; then
  exec build/bin/zvsondrex
fi
# Without the window, validate the shipped sample with the headless front end.
exec build/bin/zvsondrex-cli --keep-fields --schema samples/deklaracja.xsd samples/deklaracja.xml
