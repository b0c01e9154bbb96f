// The progress window of the grid's file jobs on a shown main window (offscreen): the job's
// caption and bar during a shell copy and a recycle, the windows painted meanwhile, clicks
// dropped, and Esc stopping the job before its next file.
#include "thumbs/ui/file_job_progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <vector>

#include "common/file_bytes.h"
#include "common/grid_folder.h"
#include "common/sandbox_home.h"
#include "thumbs/core/lumigrid_shell_processor.h"

namespace {

class PaintCounter : public QWidget {
 public:
  using QWidget::QWidget;
  int Paints = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++Paints; }
};

void PostClick(QWidget* Target) {
  const QPointF p(Target->rect().center());
  const QPointF global(Target->mapToGlobal(p.toPoint()));
  QCoreApplication::postEvent(Target, new QMouseEvent(QEvent::MouseButtonPress, p, global,
                                                      Qt::LeftButton, Qt::LeftButton,
                                                      Qt::NoModifier));
  QCoreApplication::postEvent(Target, new QMouseEvent(QEvent::MouseButtonRelease, p, global,
                                                      Qt::LeftButton, Qt::NoButton,
                                                      Qt::NoModifier));
}

class FileJobProgressTest : public ::testing::Test, protected GridFolder {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FolderMade());
    QDir().mkpath(tmp.filePath("in"));
    QDir().mkpath(tmp.filePath("out"));
    for (int i = 0; i < 5; ++i) {
      const QString path = tmp.filePath(QStringLiteral("in/p%1.jpg").arg(i));
      testfiles::Write(path, QByteArray(2000 + i, char('a' + i)));
      grid.Select(grid.AddFileItem(path));
    }
    main.resize(400, 300);
    button = new QPushButton(QStringLiteral("Another command"), &main);
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    counter = new PaintCounter(&main);
    counter->setGeometry(0, 100, 100, 100);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    progress.Attach(processor);
    shown = processor.OnProgress;
    // Each report goes to the window; afterwards the test reads what it showed.
    processor.OnProgress = [this](TLumigridShellProcessor* Sender, int Percent) {
      if (BeforeReport) BeforeReport(int(values.size()));
      shown(Sender, Percent);
      captions << progress.Label_Caption->text();
      values.push_back(progress.ProgressBar1->value());
      visible.push_back(progress.isVisible());
    };
  }

  QWidget main;
  QPushButton* button = nullptr;
  PaintCounter* counter = nullptr;
  int clicks = 0;
  TFileJobProgress progress{&main};
  std::function<void(TLumigridShellProcessor*, int)> shown;
  std::function<void(int Report)> BeforeReport;
  QStringList captions;
  std::vector<int> values;
  std::vector<bool> visible;
};

TEST_F(FileJobProgressTest, ShellCopyShowsItsCaptionStaysPaintedAndStopsOnEsc) {
  processor.CopiesReportedAfterMs = 0;  // each copy reported before the next one starts
  int paintsBefore = 0;
  BeforeReport = [&](int Report) {
    if (Report == 0) {
      // The user clicks another command while the job runs, and the view needs a repaint.
      PostClick(button);
      counter->update();
      paintsBefore = counter->Paints;
    } else if (Report == 1) {
      // Esc during the second file.
      QCoreApplication::postEvent(&main, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape,
                                                       Qt::NoModifier));
    }
  };
  const QString out = tmp.filePath("out");
  const tw::FileJobReport report = processor.ShellCopyFiles(out, 1, 2);

  EXPECT_EQ(captions, QStringList(3, "Copy Files To " + out));
  EXPECT_EQ(values, (std::vector<int>{20, 40, 100}));
  EXPECT_EQ(visible, (std::vector<bool>{true, true, false})) << "100 closes the window";
  EXPECT_GT(counter->Paints, paintsBefore) << "the window was painted during the job";
  EXPECT_EQ(clicks, 0) << "no user input but Esc during a job";
  EXPECT_EQ(report.DoneCount(), 2);
  EXPECT_EQ(report.Count(tw::FileOutcome::Skipped), 3);
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2);
  EXPECT_FALSE(progress.JobShowing());

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1) << "input reaches the windows again after the job";
}

TEST_F(FileJobProgressTest, RecycleShowsItsCaption) {
  SandboxHome home(tmp.filePath("sandbox"));
  const tw::FileJobReport report = processor.RecycleFiles(1, 2);
  EXPECT_EQ(report.DoneCount(), 5);
  EXPECT_EQ(captions, QStringList(5, "Send Files To Recycle Bin"));
  EXPECT_EQ(values, (std::vector<int>{20, 40, 60, 80, 100}));
  EXPECT_FALSE(progress.isVisible());
}

}  // namespace
