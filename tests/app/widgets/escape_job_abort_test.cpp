// Esc on a window while a real file job or print runs stops it before its next file or page,
// sets the window's flag and says "aborted" once the job has ended; the focused control still
// gets the key. Esc with no job, or another key during one, does nothing.
#include "app/widgets/escape_job_abort.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <vector>

#include "app/dialogs/print_thumbnails.h"
#include "common/fake_ui_services.h"
#include "common/file_bytes.h"
#include "thumbs/core/lumigrid_shell_processor.h"
#include "thumbs/print_fixtures.h"
#include "thumbs/ui/lumigrid_print_processor.h"

namespace {

// Counts the key presses that reach a control.
class KeyRecorder : public QObject {
 public:
  std::vector<int> keys;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent*>(e)->key());
    return false;
  }
};

class EscapeJobAbort : public testing::Test {
 protected:
  void SetUp() override {
    tw::SetFormats(tw::FixedFormats());
    ASSERT_TRUE(tmp.isValid());
    QDir().mkpath(tmp.filePath("in"));
    QDir().mkpath(tmp.filePath("out"));
    for (int i = 0; i < 5; ++i) {
      const QString path = tmp.filePath(QStringLiteral("in/p%1.jpg").arg(i));
      testfiles::Write(path, QByteArray(2000 + i, char('a' + i)));
      grid.Select(grid.AddFileItem(path));
    }
    auto* layout = new QVBoxLayout(&window);
    edit = new QLineEdit(&window);
    layout->addWidget(edit);
    edit->installEventFilter(&recorder);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    escape.WatchApplication();
  }
  // Runs Job as the window runs a job: flagged as running, the calls deferred to its end
  // made afterwards.
  template <class F>
  auto RunJob(F&& Job) {
    running = true;
    auto result = Job();
    running = false;
    for (auto& call : afterJob) call();
    afterJob.clear();
    return result;
  }

  QTemporaryDir tmp;
  FakeItemGrid grid;
  TLumigridShellProcessor shell{&grid};
  printfx::Grid pictures;
  TLumigridPrintProcessor print{&pictures};
  QWidget window;
  QLineEdit* edit = nullptr;
  KeyRecorder recorder;
  FakeUiServices ui;
  bool aborted = false;
  bool running = false;
  std::vector<std::function<void()>> afterJob;
  TW_EscapeJobAbort escape{{&print, &shell, &aborted},
                           [this] { return running; },
                           [this](std::function<void()> call) {
                             if (running)
                               afterJob.push_back(std::move(call));
                             else
                               call();
                           },
                           ui};
};

TEST_F(EscapeJobAbort, EscStopsARunningCopyBeforeItsNextFileAndSaysSoAfterwards) {
  shell.CopiesReportedAfterMs = 0;  // each copy final and reported before the next one starts
  int report = 0;
  shell.OnProgress = [&](TLumigridShellProcessor*, int) {
    ++report;
    if (report == 1) QTest::keyClick(edit, Qt::Key_A);  // another key: nothing
    if (report == 2) {
      QTest::keyClick(edit, Qt::Key_Escape);
      QTest::keyClick(edit, Qt::Key_Escape);  // pressed twice: still one message
      EXPECT_TRUE(ui.messages.isEmpty()) << "no message box while the job takes no input";
    }
  };
  const QString out = tmp.filePath("out");
  const tw::FileJobReport result = RunJob([&] { return shell.ShellCopyFiles(out, 1, 2); });
  EXPECT_EQ(result.DoneCount(), 2);
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ui.messages, QStringList{"aborted"});
  EXPECT_EQ(recorder.keys, (std::vector<int>{Qt::Key_A, Qt::Key_Escape, Qt::Key_Escape}))
      << "the focused control still gets every key";

  // The next job runs to its end.
  ui.messages.clear();
  aborted = false;
  shell.OnProgress = nullptr;
  const tw::FileJobReport again = RunJob([&] { return shell.ShellCopyFiles(out, 1, 2); });
  EXPECT_EQ(again.DoneCount(), 5);
  EXPECT_FALSE(aborted);
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(EscapeJobAbort, EscStopsARunningPrintBeforeItsNextPage) {
  for (int i = 0; i < 30; ++i) pictures.Add(QStringLiteral("/photos/p%1.jpg").arg(i));
  TW_PrintJob job;
  job.Rows = job.Cols = 2;
  job.PageWidthInches = 4;
  job.PageHeightInches = 6;
  int reports = 0;
  const QString pdf = tmp.filePath("thumbs.pdf");
  const TW_PrintOutcome outcome = RunJob([&] {
    return TW_PrintThumbnails(print, job, {QString(), pdf}, [&](int) {
      if (++reports == 1) QTest::keyClick(edit, Qt::Key_Escape);
    });
  });
  EXPECT_EQ(outcome.Result, TW_PrintOutcome::Aborted);
  EXPECT_LT(reports, 10) << "the pages after the first were not rendered";
  EXPECT_TRUE(aborted);
  EXPECT_EQ(ui.messages, QStringList{"aborted"});
}

TEST_F(EscapeJobAbort, EscWithoutAJobDoesNothing) {
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_FALSE(escape.FormKeyDown(Qt::Key_Escape));
  EXPECT_FALSE(aborted);
  EXPECT_TRUE(ui.messages.isEmpty());
  EXPECT_EQ(recorder.keys, std::vector<int>{Qt::Key_Escape});
  // A job started afterwards is not stopped by that earlier press.
  const tw::FileJobReport result =
      RunJob([&] { return shell.ShellCopyFiles(tmp.filePath("out"), 1, 2); });
  EXPECT_EQ(result.DoneCount(), 5);
}

}  // namespace
