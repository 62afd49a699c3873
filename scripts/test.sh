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
