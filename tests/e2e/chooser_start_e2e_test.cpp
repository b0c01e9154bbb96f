// The real program in a private X server, started from a working folder of its own (as
// scripts/run.sh starts it from the source checkout), with a destination setting that no longer
// exists: the destination chooser (Ctrl+D) must open in the user's Pictures folder, not in the
// working folder. Return in the chooser takes the folder it shows, which the program then
// stores as the destination.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "app/settings/registry.h"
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
  ASSERT_TRUE(program.Seed([&](TTW_GlobalObjects& globals) {
    globals.Observer.SetDestPath(root + "/card-that-was-removed/Import");
  }));

  ASSERT_TRUE(program.Start({root + "/source"}, root + "/work"));
  const QString main = x.WaitForWindow("^Tarnwick");
  ASSERT_FALSE(main.isEmpty()) << program.Output();
  QTest::qWait(1000);

  ASSERT_TRUE(x.Keys(main, "ctrl+d"));
  const QString chooser = x.WaitForWindow("^Choose Destination Folder$");
  ASSERT_FALSE(chooser.isEmpty()) << "no destination chooser";
  QTest::qWait(700);  // the dialog takes the keyboard once it is up
  ASSERT_TRUE(x.Keys(chooser, "Return"));
  // Gone once it took the folder it shows (a chooser opened on a folder that does not exist
  // proposes a name in the working folder and stays).
  bool closed = false;
  for (int i = 0; i < 25 && !closed; ++i)
    closed = x.WaitForWindow("^Choose Destination Folder$", 200).isEmpty();
  EXPECT_TRUE(closed) << "the chooser did not take the folder it opened in";
  QTest::qWait(300);
  if (!closed) x.Keys(chooser, "Escape");
  ASSERT_NO_FATAL_FAILURE(program.Quit(main));

  tw::RegistryStore store(program.Store());
  TW_Registry reg(store);
  EXPECT_EQ(QDir::cleanPath(reg.RegReadString("TTW_Observer", "DestPath", QString())),
            root + "/home/Pictures");
}

}  // namespace
