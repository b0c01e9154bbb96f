// The main window's menu commands, offscreen: About, help, web site, exit, the drive-sense
// switch over a temporary autostart entry, the Skin menu and its message, Esc during a job,
// and printing through the print options dialog into a PDF file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "app/dialogs/about_box.h"
#include "app/dialogs/print_options_dialog.h"
#include "app/helpers/drive_sense.h"
#include "app/helpers/help_commands.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/skins/skins.h"
#include "app/widgets/lslider.h"
#include "common/file_bytes.h"
#include "common/image_fixtures.h"
#include "common/main_form_fixture.h"
#include "platform/autostart.h"
#include "thumbs/core/lumigrid_shell_processor.h"
#include "thumbs/ui/lumigrid.h"
#include "thumbs/ui/lumigrid_print_processor.h"
#include "ui_tw_mainform.h"

namespace {

TEST(MainFormMenu, AboutHelpWebAndExit) {
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  w.ui->MenuItem_About->trigger();
  ASSERT_TRUE(w.AboutBox);
  TTW_SplashForm* about = w.AboutBox;
  w.ui->MenuItem_About->trigger();
  EXPECT_EQ(w.AboutBox, about) << "one About box at a time";
  EXPECT_TRUE(about->isVisible());
  about->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(w.AboutBox);

  w.ui->MenuItem_Help_Contents->trigger();
  EXPECT_EQ(f.Ui.messages,
            QStringList{"The help file \"" + f.Globals->Paths.HelpFile + "\" is missing."});
  w.ui->MenuItem_GoToWeb->trigger();
  EXPECT_EQ(f.Ui.opened, QStringList{kTW_WebSiteAddress});
  EXPECT_EQ(w.ui->MenuItem_GoToWeb->text(), "Go to Web Site");

  w.ui->MenuITem_Exit->trigger();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.MainClosing);
}

TEST(MainFormMenu, DriveSenseCheckMarkFollowsTheEntry) {
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  const QString bin = f.Dir.path() + "/bin";
  QDir().mkpath(bin);
  const QString watcher = bin + "/tarnwick-drivesense";
  testfiles::Write(watcher, "#!/bin/sh\n");
  QFile::setPermissions(watcher, QFile::permissions(watcher) | QFile::ExeOwner);
  const QString entry = tw::AutostartEntryPath(f.Dir.path() + "/config");
  w.DriveSense = std::make_shared<TW_DriveSense>(entry, bin + "/tarnwick", watcher);
  int starts = 0;
  w.DriveSense->StartDetached = [&](const QString&, const QStringList&) { return ++starts, true; };
  QAction* item = w.ui->MenuItem_DriveSense;
  const auto openTools = [&] { emit w.ui->MenuItem_Tools->aboutToShow(); };

  openTools();
  EXPECT_FALSE(item->isChecked()) << "no entry: off, whatever the form said";
  item->trigger();
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(tw::AutostartEntryEnabled(entry));
  EXPECT_EQ(starts, 1);
  testfiles::Write(entry, "[Desktop Entry]\nExec=/usr/bin/something-else\n");
  openTools();
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(item->toolTip().contains("edited by hand"));
  QFile::remove(entry);  // deleted by hand
  openTools();
  EXPECT_FALSE(item->isChecked());

  QFile::remove(watcher);
  item->trigger();
  EXPECT_FALSE(item->isChecked()) << "nothing was switched on";
  ASSERT_EQ(f.Ui.messages.size(), 1);
  EXPECT_TRUE(f.Ui.messages[0].contains("is missing")) << f.Ui.messages[0].toStdString();
}

TEST(MainFormMenu, SkinMenuAppliesTheSkinAndTellsOnlyWhenSwitchedOff) {
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  TTW_Observer& o = f.Globals->Observer;
  TLSlider* slider = w.ui->TrackBar_ThumbSize;
  w.ui->MenuItem_Skin_Skin2->trigger();
  EXPECT_EQ(slider->SliderColor(), QColor(Qt::white));
  EXPECT_EQ(w.Grid()->ThumbsCaptionFontSelectedColor(), QColor(0, 0, 0));
  w.ui->MenuItem_Skin_Skin3->trigger();
  EXPECT_EQ(slider->SliderColor(), QColor(126, 212, 112)) << "from white to green";
  EXPECT_EQ(w.Grid()->ThumbsCaptionFontSelectedColor(), QColor(255, 255, 255)) << "black to white";
  EXPECT_TRUE(w.ui->Edit_Description->styleSheet().contains(StoredSkins()[2].Colours.ButtonShadow.name()));
  EXPECT_EQ(o.SkinCurrent, 2);
  EXPECT_EQ(w.styleSheet(), StoredSkins()[2].StyleSheet);
  EXPECT_TRUE(w.ui->MenuItem_Skin_Skin3->isChecked());
  EXPECT_FALSE(w.ui->MenuItem_Skin_Skin1->isChecked());
  w.ui->MenuItem_Skin_Skin3->trigger();  // the checked one again stays checked
  EXPECT_TRUE(w.ui->MenuItem_Skin_Skin3->isChecked());

  struct Step {
    bool hasSkin;
    int messages;
  };
  const Step steps[] = {{false, 1}, {true, 1}, {false, 2}};
  for (const Step& s : steps) {
    w.ui->MenuItem_Skin_Enable->trigger();
    EXPECT_EQ(o.HasSkin, s.hasSkin);
    EXPECT_EQ(w.ui->MenuItem_Skin_Enable->isChecked(), s.hasSkin);
    EXPECT_EQ(w.styleSheet().isEmpty(), !s.hasSkin);
    EXPECT_EQ(f.Ui.messages.size(), s.messages);
  }
  EXPECT_EQ(f.Ui.messages.last(), "Skin Changes will take place at next restart");
}

TEST(MainFormMenu, EscAbortsTheRunningJobAndSaysSoWhenItEnds) {
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  auto* edit = w.findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->setFocus();

  QTest::keyClick(edit, Qt::Key_Escape);  // no job: nothing
  EXPECT_FALSE(w.Aborted);
  EXPECT_TRUE(f.Ui.messages.isEmpty());

  TLumigridPrintProcessor& print = *w.Grid()->PrintProcessor();
  TLumigridShellProcessor& shell = *w.Grid()->ShellProcessor();
  {
    TW_FileJobGuard::Scope job(w.JobGuard);
    print.Aborted = false;
    shell.Aborted = false;
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(w.Aborted);
    EXPECT_TRUE(print.Aborted);
    EXPECT_TRUE(shell.Aborted);
    EXPECT_TRUE(f.Ui.messages.isEmpty()) << "told once the job has ended";
  }
  EXPECT_EQ(f.Ui.messages, QStringList{"aborted"});
}

TEST(MainFormMenu, PrintThumbnailsThroughTheDialogIntoAPdfFile) {
  MainFormFixture setup;
  const QString folder = setup.Dir.path() + "/pictures";
  QDir().mkpath(folder);
  for (int i = 0; i < 3; ++i)
    fixtures::WriteJpeg(QStringLiteral("%1/p%2.jpg").arg(folder).arg(i), fixtures::Sized(320, 240));
  MainFormFixture f({folder});
  f.ShowAndStart();
  ASSERT_TRUE(f.WaitUntilLoaded());
  TTW_MainForm& w = *f.Window;
  const QString pdf = f.Dir.path() + "/thumbs.pdf";

  struct Run {
    bool print;
    bool pdfWritten;
  };
  for (const Run& run : {Run{false, false}, Run{true, true}}) {
    f.Ui.chosenPaths = {pdf};
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<TTW_PrintPrev_DLG_form*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      seen = true;
      EXPECT_EQ(dialog, w.PrintDialog);
      EXPECT_FALSE(dialog->Panel_DPI->isVisible());
      EXPECT_EQ(dialog->Label_Pages->text(), QString::fromUtf8("Total N\u00b0 of Pages: 1"));
      dialog->UpDown_Cols->stepBy(1);  // stored after "Cancel" as after "Print"
      dialog->ComboBox_Printer->setCurrentIndex(dialog->ComboBox_Printer->count() - 1);
      (run.print ? dialog->Button_Print : dialog->btn_Close)->click();
    });
    w.PrintThumbnails();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(w.PrintDialog) << "the dialog is freed after use";
    EXPECT_FALSE(w.JobGuard.Running());
    EXPECT_EQ(QFile::exists(pdf), run.pdfWritten);
    EXPECT_EQ(f.Ui.chosenPaths.isEmpty(), run.print) << "the file is asked for only to print";
  }
  EXPECT_TRUE(testfiles::ReadOrEmpty(pdf).startsWith("%PDF"));
  EXPECT_TRUE(f.Ui.messages.isEmpty()) << f.Ui.messages.join('|').toStdString();
  EXPECT_EQ(f.Globals->Registry.RegReadInteger(TTW_PrintPrev_DLG_form::RegistryKey(), "NCols", 0),
            8);
}

}  // namespace
