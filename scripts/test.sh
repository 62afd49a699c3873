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

# The validation pass parses on one thread and validates on another, and the
# preparation's check and the validator library's stop watcher run beside the
# request: those tests run once more under ThreadSanitizer, any race failing
# the run.
cmake --preset tsan >/dev/null
threaded="xsdvalidator_tests overlap_tests request_tests ixmldom_tests validatedll_tests"
# shellcheck disable=SC2086
cmake --build --preset tsan -j"$(nproc)" --target $threaded
# The entity blow-up test copies tens of megabytes inside libxml2 for minutes
# under the sanitizer's memory interceptors; the other tests cover the same
# hand-over between the threads.
for tests in $threaded; do
  (cd build-tsan && TSAN_OPTIONS=halt_on_error=1 "bin/$tests" --gtest_brief=1 \
    --gtest_filter=-DocumentValidation.AQuadraticEntityBlowUpIsNotCalledALoop)
done

# The same sources built for 64-bit Windows and tried under Wine: the suites
# that hold the platform's own code, the command-line program against the
# Linux one on every fixture and sample, the validator library's C
# interface, and the window when Qt for Windows is in the dependency cache
# (scripts/package-windows.sh builds it; it takes too long for this run).
scripts/windows/build.sh
# (No prompts for Wine's .NET and HTML engines, which nothing here uses.)
export WINEPREFIX="${ZV_WIN_CACHE:-$HOME/.cache/zvsondrex-win64}/wine-tests" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1 || true
status=0
# A Wine process now and then hangs in its own exit, the more often the
# more run at once (its last thread waits on the Wine server for good):
# at most eight run side by side, and a test that hangs is stopped after a
# minute and a half and tried again, up to three times in all.
wine_jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
ctest --test-dir build-win64 -j"$wine_jobs" -LE bigfile --output-on-failure --timeout 90 \
  --repeat until-pass:3 || status=$?
wineserver -k 2>/dev/null || true
exit $status
