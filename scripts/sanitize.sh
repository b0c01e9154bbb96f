#!/usr/bin/env bash
# Builds the test programs with a sanitizer and runs the tests that matter most for it.
#   scripts/sanitize.sh address   decoders (damaged pictures too), picture I/O, the file-system layer, the settings store
#                                 and preset files (CI runs this)
#   scripts/sanitize.sh thread    the invoker, the loader, cache sessions, batched copies, browsing,
#                                 the import run
set -euo pipefail
cd "$(dirname "$0")/.."
KIND=${1:?usage: sanitize.sh address|thread}
BUILD=${BUILD_DIR:-build}-$KIND
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_SANITIZE="$KIND" \
      -DTW_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target platform_tests thumbs_tests app_tests

export QT_QPA_PLATFORM=offscreen
case "$KIND" in
  address)
    # Memory errors are what this run is for. Leak checking is off: libgphoto2 and ImageMagick
    # unload their driver and coder modules before exit, so the modules' one-time allocations
    # show up as leaks of an unknown module that no suppression can name.
    export ASAN_OPTIONS=detect_leaks=0
    "$BUILD/tests/platform_tests" --gtest_brief=1 \
      --gtest_filter='Imaging*:*ImagingJpegTrailer*:*Fault*:*Move*:FileSystem*:RenameNoReplace*:WriteNewFile*:ThumbCache*:Sqlite*:SingleInstance*:HandOver*:Autostart*:CopyBatch*:DeadTemporaries*:Layouts/TiffOneStrip.*:*TiffCmyk*:Decoders/RefuseDamage.*:RefuseDamageJpeg*:*RegistryStore*'
    "$BUILD/tests/platform_tests" --gtest_brief=1 --gtest_filter='*Camera*'
    "$BUILD/tests/thumbs_tests" --gtest_brief=1 --gtest_filter='PictureIo*:ThumbLoading*:ThumbItem*:*Rotation*:FileOps*:CameraFileOps*:PrintPageRender*:InfoForm*:BrowseE2E*:ThumbPicture*:ConversionQuality*:Damage/DamagedTurn.*'
    "$BUILD/tests/app_tests" --gtest_brief=1 --gtest_filter='Registry*:FilterRegistry*:EngineParams*:Presets*:PresetFiles*:IniFile*:Observer*:GlobalObjects*:UndoRecord*:ImportOptions*:FrameHosting*:PicPreview*:MainFormPicPreview*:ImportRun*:UndoRun*:UndoIdentity*:RotateNow*:MainFormImport*:MainFormUndo*'
    ;;
  thread)
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
    "$BUILD/tests/platform_tests" --gtest_brief=1 --gtest_filter='MainThreadInvoker*:ThumbCache*:ImagingThreads*:CopyBatch*:DeadTemporaries*'
    "$BUILD/tests/thumbs_tests" --gtest_brief=1 --gtest_filter='*Loader*:LoadPicThread*:CameraBrowse*:LumigridCache*:BrowseE2E*:FileOps*:*SortAfterLoad*'
    "$BUILD/tests/app_tests" --gtest_brief=1 --gtest_filter='PicPreview*:ImportRun*:UndoRun*'
    ;;
  *) echo "unknown sanitizer: $KIND" >&2; exit 2 ;;
esac
