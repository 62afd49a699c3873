#!/bin/bash
# Installs what is missing, builds with warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j"$(nproc)"
ctest --preset ci -j"$(nproc)"

# The validator library hands memory across a C border: its tests and its
# method's run once more under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer,
# any finding failing the run.
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$(nproc)" --target mwxmlvalidator_tests mwxmlvalidator_fetcher_tests mwxmlvalidator_c_header validatedll_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --preset asan -j"$(nproc)" -L "mwxmlvalidator|validatedll"
