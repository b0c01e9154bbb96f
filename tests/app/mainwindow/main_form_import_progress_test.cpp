// The progress of a real import through the main window (offscreen): the progress window is
// on screen and painted before the first file is read, and each file's report reaches it while
// the import goes on, not all at the end of the folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QThread>

#include <atomic>
#include <string>
#include <vector>

#include "app/mainwindow/tw_mainform.h"
#include "common/image_fixtures.h"
#include "common/main_form_fixture.h"
#include "import_window_fixture.h"
#include "platform/file_system.h"
#include "thumbs/core/lumigrid_shell_processor.h"
#include "thumbs/ui/file_job_progress.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

constexpr int kPictures = 24;

// Counts what the progress window gets from the window system, for reading on the copying
// threads: whether it has been shown and painted.
class WindowWatch : public QObject {
 public:
  std::atomic<int> shows{0}, paints{0};

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Show) ++shows;
    if (Event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

struct Report {
  qint64 ms;
  int percent;
  bool windowVisible;
  int inPlace;  // pictures already in the destination folder
};

TEST(MainFormImportProgress, TheWindowShowsBeforeTheFirstFileAndEachFileIsReportedAsItLands) {
  MainFormFixture setup;
  const QString card = setup.Dir.path() + "/card";
  const QString dest = setup.Dir.path() + "/photos";
  QDir().mkpath(card);
  for (int i = 0; i < kPictures; ++i)
    fixtures::WriteJpeg(card + QStringLiteral("/p%1.jpg").arg(i, 2, 10, QChar('0')),
                        fixtures::Sized(32 + i, 24));

  MainFormFixture f{{card}};
  f.ShowAndStart();
  ASSERT_TRUE(f.WaitUntilLoaded());
  TTW_MainForm& w = *f.Window;
  // One folder named by the subject.
  SetImportSettings(f.Globals->Observer,
                    {.dest = dest, .pickMode = 0, .folders = FoldersBySubject});
  AnswerConfirmations(w);

  WindowWatch watch;
  ASSERT_TRUE(w.ProgressForm);
  w.ProgressForm->installEventFilter(&watch);
  // Copying is slowed as from a card; the first file read notes what the window had got.
  std::atomic<int> shownAtFirstRead{-1}, paintedAtFirstRead{-1};
  tw::fs::ScopedFaultHook slow([&](tw::fs::Operation Operation, const QString&) {
    if (Operation != tw::fs::Operation::OpenSource) return 0;
    int unset = -1;
    if (shownAtFirstRead.compare_exchange_strong(unset, watch.shows.load()))
      paintedAtFirstRead = watch.paints.load();
    QThread::msleep(80);
    return 0;
  });

  std::vector<Report> reports;
  QElapsedTimer clock;
  TLumigridShellProcessor& shell = *w.Grid()->ShellProcessor();
  auto show = shell.OnProgress;
  shell.OnProgress = [&](TLumigridShellProcessor* Sender, int Percent) {
    const int inPlace = int(QDir(dest + "/Trip").entryList(QDir::Files).size());
    reports.push_back({clock.elapsed(), Percent, w.IsProgressVisible(), inPlace});
    show(Sender, Percent);
  };
  clock.start();
  w.ui->Act_DoCopy->trigger();
  shell.OnProgress = show;

  std::string trace;
  for (const Report& r : reports)
    trace += std::to_string(r.ms) + " ms: " + std::to_string(r.percent) + "%, window " +
             (r.windowVisible ? "shown" : "hidden") + ", " + std::to_string(r.inPlace) +
             " in place\n";
  SCOPED_TRACE(trace);
  EXPECT_EQ(QDir(dest + "/Trip").entryList(QDir::Files).size(), kPictures);
  EXPECT_GT(shownAtFirstRead.load(), 0) << "the first file was read before the window showed";
  EXPECT_GT(paintedAtFirstRead.load(), 0)
      << "the first file was read before the window was painted";
  ASSERT_EQ(reports.size(), std::size_t(kPictures)) << "one report per file";
  EXPECT_TRUE(reports.front().windowVisible);
  EXPECT_LT(reports.front().inPlace, kPictures / 2) << "the first report waited for most files";
  for (int k = 0; k < kPictures; ++k)
    EXPECT_GE(reports[k].inPlace, k + 1) << "report " << k << " came before its file landed";
  EXPECT_EQ(reports.back().percent, 100);
  EXPECT_FALSE(w.IsProgressVisible());
  EXPECT_EQ(f.Ui.messages, QStringList());
}

}  // namespace
