# Environment of the sanitizer build's test runs, sourced by scripts/test with the build folder
# in $asan_build. Every option is here for the reason on its line.

# Keep every library mapped to the end, so that leak reports at exit stay accurate (keep_loaded.c).
export LD_PRELOAD="$asan_build/tests/libkeep_loaded.so"

# verify_asan_link_order=0: keep_loaded is preloaded ahead of the ASan runtime in every process.
# detect_odr_violation=1: runtime libraries, loaded side by side on purpose, each define the
#   interface version symbol; same-named globals are reported only when their sizes differ.
# intercept_tls_get_addr=0: LeakSanitizer misreads the dynamic thread-local blocks of Mesa's
#   driver on this glibc and its scan at exit crashes ("Tracer caught signal 11").
export ASAN_OPTIONS="verify_asan_link_order=0:detect_odr_violation=1:intercept_tls_get_addr=0:detect_leaks=1"
# Suppressed leaks, each with its reason, are listed in lsan.supp; the list of those used is not
# printed, as tests compare the program's standard error line by line.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp:print_suppressions=0"
# Any undefined behaviour ends the process with a report, failing the test.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
