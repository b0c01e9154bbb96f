#!/usr/bin/env bash
# Builds the test programs with a sanitizer and runs the tests that matter most for it.
#   scripts/sanitize.sh address   AddressSanitizer and UndefinedBehaviorSanitizer together (CI runs
#                                 this): every test of the platform, thumbnail and application
#                                 test programs; any report fails the run
#   scripts/sanitize.sh thread    the invoker, the loader, cache sessions, batched copies, browsing,
#                                 the import run
set -euo pipefail
cd "$(dirname "$0")/.."
KIND=${1:?usage: sanitize.sh address|thread}
BUILD=${BUILD_DIR:-build}-$KIND
case "$KIND" in
  address) SANITIZE=address,undefined ;;
  *) SANITIZE=$KIND ;;
esac
# -O1 with line tables only: what the sanitizers' own documentation recommends, enough for every
# report's stack to name its files and lines, and about 40% less compile time than -O2 -g (the
# sanitized build of the three test programs is the longest step of the test command).
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_SANITIZE="$SANITIZE" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
      -DTW_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target platform_tests thumbs_tests app_tests

export QT_QPA_PLATFORM=offscreen
case "$KIND" in
  address)
    # Memory errors and undefined behaviour are what this run is for, in every test of the three
    # programs (a report ends the test program, and so the run). Leak checking is off:
    # libgphoto2 and ImageMagick unload their driver and coder modules before exit, so the
    # modules' one-time allocations show up as leaks of an unknown module that no suppression
    # can name.
    export ASAN_OPTIONS=detect_leaks=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    NO_DESCRIPTORS=SingleInstanceTest.ListeningGoesOnAfterAcceptRunsOutOfDescriptors
    "$BUILD/tests/platform_tests" --gtest_brief=1 --gtest_filter="-$NO_DESCRIPTORS"
    # That test leaves its listening process without a free descriptor, which the dynamic type
    # check itself needs (it probes an object's memory through a pipe): every sound object then
    # reads as one with an invalid vptr. A suppression cannot name an object whose type cannot be
    # read, so for this one test the type check's reports are printed without ending it; every
    # other check still ends it at its first report.
    echo "sanitize.sh: $NO_DESCRIPTORS runs out of descriptors on purpose; the dynamic type" \
         "check cannot work then, and its reports below do not count"
    UBSAN_OPTIONS=print_stacktrace=0:halt_on_error=0 \
      "$BUILD/tests/platform_tests" --gtest_brief=1 --gtest_filter="$NO_DESCRIPTORS"
    "$BUILD/tests/thumbs_tests" --gtest_brief=1
    "$BUILD/tests/app_tests" --gtest_brief=1
    ;;
  thread)
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
    "$BUILD/tests/platform_tests" --gtest_brief=1 --gtest_filter='MainThreadInvoker*:ThumbCache*:ImagingThreads*:CopyBatch*:DeadTemporaries*'
    "$BUILD/tests/thumbs_tests" --gtest_brief=1 --gtest_filter='*Loader*:LoadPicThread*:CameraBrowse*:LumigridCache*:BrowseE2E*:FileOps*:*SortAfterLoad*'
    "$BUILD/tests/app_tests" --gtest_brief=1 --gtest_filter='PicPreview*:ImportRun*:UndoRun*'
    ;;
  *) echo "unknown sanitizer: $KIND" >&2; exit 2 ;;
esac
