// What the main window does with the arguments a later start hands over.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "app/mainwindow/tw_mainform.h"
#include "common/file_bytes.h"
#include "common/image_fixtures.h"
#include "common/main_form_fixture.h"
#include "thumbs/ui/lumigrid.h"

namespace {

void WritePictures(const QString& Folder, int Count) {
  QDir().mkpath(Folder);
  for (int i = 0; i < Count; ++i)
    fixtures::WriteJpeg(QStringLiteral("%1/p%2.jpg").arg(Folder).arg(i), fixtures::Sized(64, 48));
}

TEST(HandOverReceiver, BrowsesTheFirstArgumentWholeAndRefusesWhatItCannotPlace) {
  MainFormFixture f;
  const QString root = f.Dir.path() + "/media";
  WritePictures(root + "/A", 3);    // what a cut at ";" would browse
  WritePictures(root + "/A;B", 2);  // what was handed over
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;

  w.OpenHandedOverSource({root + "/A;B", root + "/A"});  // later arguments are not used
  EXPECT_EQ(f.Globals->Observer.SrcPath, root + "/A;B/");
  ASSERT_TRUE(f.WaitUntilLoaded());
  EXPECT_EQ(w.Grid()->Lists().ItemCount(), 2);
  EXPECT_TRUE(f.Ui.messages.isEmpty());

  // A folder whose name is not valid text, and the text it decodes to.
  ASSERT_TRUE(QDir().mkpath(root + "/cards"));
  ASSERT_EQ(::mkdir((QFile::encodeName(root) + "/cards/bad\xff").constData(), 0700), 0);
  const QString badText = root + "/cards/bad" + QChar::ReplacementCharacter;
  ASSERT_EQ(::symlink("gone", QFile::encodeName(root + "/dangling").constData()), 0);

  // None of these changes the source; those that name something to browse say why not.
  const QString kept = f.Globals->Observer.SrcPath;
  const QString workingFolder = QDir::currentPath();
  QDir::setCurrent(root);  // where a relative "A;B" would wrongly be found
  struct Case {
    QStringList arguments;
    QString message;
  };
  const Case cases[] = {
      {{}, {}},
      {{""}, {}},
      {{"A;B"}, "Path A;B does not exist!"},
      // Named nothing: said with the whole path, never a browse of a folder above it.
      {{root + "/missing/x"}, "Path " + root + "/missing/x does not exist!"},
      {{root + "/A;B/typo"}, "Path " + root + "/A;B/typo does not exist!"},
      {{root + "/A;B/p9.jpg/"}, "Path " + root + "/A;B/p9.jpg does not exist!"},
      // It exists, but its name is not valid text: never called missing.
      {{badText}, "Path " + badText + " cannot be opened: a name in it is not valid text (it "
                  "was written with another character set)."},
      {{badText + "/p1.jpg"}, "Path " + badText + "/p1.jpg cannot be opened: a name in it is not "
                              "valid text (it was written with another character set)."},
      // As a later start run in that folder hands over "..": the bad name is in the text, though
      // the folder the text leads back to is an ordinary one.
      {{badText + "/.."}, "Path " + badText + "/.. cannot be opened: a name in it is not valid "
                          "text (it was written with another character set)."},
      // The text a bad name decodes to, where no such name is: missing.
      {{root + "/cards/gone" + QChar::ReplacementCharacter},
       "Path " + root + "/cards/gone" + QChar::ReplacementCharacter + " does not exist!"},
      {{root + "/dangling"}, "Path " + root + "/dangling does not exist!"},
  };
  for (const Case& c : cases) {
    f.Ui.messages.clear();
    w.OpenHandedOverSource(c.arguments);
    EXPECT_EQ(f.Globals->Observer.SrcPath, kept) << c.arguments.join('|').toStdString();
    EXPECT_EQ(f.Ui.messages, c.message.isEmpty() ? QStringList() : QStringList{c.message})
        << f.Ui.messages.join('\n').toStdString();
  }
  QDir::setCurrent(workingFolder);
  EXPECT_EQ(w.Grid()->Lists().ItemCount(), 2) << "the grid keeps what it showed";
  testfiles::RemoveAllRaw(root + "/cards");  // QTemporaryDir cannot remove names that are not text
}

}  // namespace
