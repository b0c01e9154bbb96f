// The desktop's real file dialogs open where the chooser says, and never in the program's
// working folder when a caller gives no folder or a relative one: each dialog is opened for real
// (offscreen), its folder read and the dialog cancelled.
#include "app/widgets/desktop_ui_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "common/scoped_home.h"

namespace {

// The working folder for one scope (a program started from a source checkout has that one).
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const QString& Folder) : old_(QDir::currentPath()) {
    QDir::setCurrent(Folder);
  }
  ~ScopedWorkingFolder() { QDir::setCurrent(old_); }

 private:
  QString old_;
};

// Runs Open with a watcher that reads the shown dialog's folder and proposed name, then cancels.
struct Shown {
  QString folder;
  QStringList names;
};
Shown WhereItOpens(const std::function<QString()>& Open) {
  Shown shown;
  QTimer::singleShot(0, [&shown] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    shown.folder = dialog->directory().absolutePath();
    shown.names = dialog->selectedFiles();
    dialog->reject();
  });
  EXPECT_EQ(Open(), QString()) << "cancelled";
  return shown;
}

TEST(DesktopUiServices, ChoosersOpenInTheGivenFolderElsePicturesNeverTheWorkingFolder) {
  ScopedHome home(true);
  QTemporaryDir work;
  ScopedWorkingFolder cwd(work.path());
  QDir(work.path()).mkdir("sub");
  const QString given = home.Path() + "/Photos";
  ASSERT_TRUE(QDir().mkpath(given));
  DesktopUiServices ui;

  for (const QString& start : {QString(), QStringLiteral("sub"), given}) {
    const QString expected = start == given ? given : home.Pictures();
    TW_FolderChoice choice;
    choice.Title = "t";
    choice.StartFolder = start;
    EXPECT_EQ(WhereItOpens([&] { return ui.ChooseFolder(choice); }).folder, expected)
        << start.toStdString();
    EXPECT_EQ(WhereItOpens([&] { return ui.ChooseOpenFile("t", start, "*.twi"); }).folder, expected)
        << start.toStdString();
  }
  const Shown pdf = WhereItOpens([&] { return ui.ChooseSaveFile("t", "thumbnails.pdf", "*.pdf"); });
  EXPECT_EQ(pdf.folder, home.Pictures());
  EXPECT_EQ(pdf.names, QStringList{home.Pictures() + "/thumbnails.pdf"});
  const Shown given_ = WhereItOpens([&] { return ui.ChooseSaveFile("t", given + "/a.pdf", "*.pdf"); });
  EXPECT_EQ(given_.folder, given);
}

}  // namespace
