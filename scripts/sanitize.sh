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
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_SANITIZE="$SANITIZE" \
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
    # That test leaves its process without a descriptor, which the type check itself needs: it
    # runs without the type check of the one file it exercises, everything else checked.
    UBSAN_OPTIONS="$UBSAN_OPTIONS:suppressions=$PWD/tests/ubsan-no-descriptors.supp" \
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
