// The real program in a private X server, started from a working folder of its own (as
// scripts/run.sh starts it from the source checkout), with a destination setting that no longer
// exists: the destination chooser (Ctrl+D) must open in the user's Pictures folder, not in the
// working folder. Return in the chooser takes the folder it shows, which the program then
// stores as the destination.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "app/settings/registry.h"
#include "common/image_fixtures.h"
#include "common/real_program.h"
#include "platform/registry_store.h"

namespace {

TEST(ChooserStartE2E, TheDestinationChooserOpensInPicturesNotInTheWorkingFolder) {
  XSession x;
  if (!x.Available()) GTEST_SKIP() << x.WhyNot().toStdString();
  RealProgram program(x, QStringLiteral(TW_TARNWICK_PATH));
  ASSERT_TRUE(program.Valid());
  const QString root = program.Root();
  ASSERT_TRUE(program.MakeFolders({"/home/Pictures", "/work", "/source"}));
  // A picture in the source: its cached thumbnail tells that the start-up has browsed it.
  fixtures::WriteJpeg(root + "/source/IMG_0001.JPG", fixtures::Sized(160, 120));
  ASSERT_TRUE(program.Seed([&](TTW_GlobalObjects& globals) {
    globals.Observer.SetDestPath(root + "/card-that-was-removed/Import");
  }));

  ASSERT_TRUE(program.Start({root + "/source"}, root + "/work"));
  const QString main = x.WaitForWindow("^Tarnwick");
  ASSERT_FALSE(main.isEmpty()) << program.Output();
  ASSERT_TRUE(program.WaitForThumbnails(1, root + "/source")) << "the start-up did not browse";

  const QString chooser = x.KeysUntilWindow(main, "ctrl+d", "^Choose Destination Folder$");
  ASSERT_FALSE(chooser.isEmpty()) << "no destination chooser";
  // Gone once it took the folder it shows (a chooser opened on a folder that does not exist
  // proposes a name in the working folder and stays, Return after Return).
  const bool closed = x.Answer(chooser, "Return", 20000);
  EXPECT_TRUE(closed) << "the chooser did not take the folder it opened in";
  if (!closed) {
    ASSERT_TRUE(x.Answer(chooser, "Escape"));
  }
  ASSERT_NO_FATAL_FAILURE(program.Quit(main));

  tw::RegistryStore store(program.Store());
  TW_Registry reg(store);
  EXPECT_EQ(QDir::cleanPath(reg.RegReadString("TTW_Observer", "DestPath", QString())),
            root + "/home/Pictures");
}

}  // namespace
