// The main window's menu commands, offscreen: About, help, web site, exit, the drive-sense
// switch over a temporary autostart entry, the Skin menu and its message, the skins' look of
// disabled items and of the advanced filter's slider, the fixed captions and menu order, Esc
// during a job, and printing through the print options dialog into a PDF file.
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
#include <QToolButton>

#include <map>

#include "app/dialogs/about_box.h"
#include "app/dialogs/custom_filter_dialog.h"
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

// Triggering About a second time must reuse the open box. Closing it goes through deferred
// deletion, so the posted DeferredDelete events are flushed before AboutBox is expected to read as
// null.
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

  // The fixture's help file path names no file, so the help item reports it as missing through the
  // fixture's Ui instead of opening it.
  w.ui->MenuItem_Help_Contents->trigger();
  EXPECT_EQ(f.Ui.messages,
            QStringList{"The help file \"" + f.Globals->Paths.HelpFile + "\" is missing."});
  w.ui->MenuItem_GoToWeb->trigger();
  EXPECT_EQ(f.Ui.opened, QStringList{kTW_WebSiteAddress});
  EXPECT_EQ(w.ui->MenuItem_GoToWeb->text(), "Go to Web Site");

  // Exit both hides the window and raises MainClosing, and the test checks each.
  w.ui->MenuITem_Exit->trigger();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.MainClosing);
}

// A throwaway watcher script with owner-execute permission and an autostart entry under the
// fixture's temporary config folder keep the switch away from the real session. StartDetached is
// replaced with a counter.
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
  // The comma expression counts the start, then reports success.
  w.DriveSense->StartDetached = [&](const QString&, const QStringList&) { return ++starts, true; };
  QAction* item = w.ui->MenuItem_DriveSense;
  // Emitting aboutToShow stands in for opening the Tools menu, which is when the check mark is
  // read again from the entry on disk.
  const auto openTools = [&] { emit w.ui->MenuItem_Tools->aboutToShow(); };

  openTools();
  EXPECT_FALSE(item->isChecked()) << "no entry: off, whatever the form said";
  item->trigger();
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(tw::AutostartEntryEnabled(entry));
  EXPECT_EQ(starts, 1);
  // An entry whose Exec line was rewritten still counts as on, but its tooltip says it was edited
  // by hand.
  testfiles::Write(entry, "[Desktop Entry]\nExec=/usr/bin/something-else\n");
  openTools();
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(item->toolTip().contains("edited by hand"));
  QFile::remove(entry);  // deleted by hand
  openTools();
  EXPECT_FALSE(item->isChecked());

  // With the watcher deleted, switching on fails: the item stays unchecked and exactly one
  // message, the missing-file one, is recorded.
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
  w.ui->MenuItem_Skin_Skin1->trigger();
  EXPECT_EQ(slider->SliderLongLineColor(), QColor(128, 128, 128)) << "the desktop's grey";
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

  // Each Enable trigger flips HasSkin, and only a step that switches skinning off adds a message:
  // 1 after the first, still 1 when switched back on, 2 after the third.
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

// The colour of the text drawn in Area of Shot: the pixel farthest from the area's most
// common colour (its background), and how far it is from it.
struct Ink {
  QColor Colour;
  // Distance starts at 0, so an area of one colour, where every pixel is the background, yields an
  // empty ink of distance 0.
  int Distance = 0;
};

// Sum of the absolute red, green and blue differences, from 0 to 765. For example, black against
// white gives 255 * 3 = 765.
int ColourDistance(const QColor& A, const QColor& B) {
  return std::abs(A.red() - B.red()) + std::abs(A.green() - B.green()) +
         std::abs(A.blue() - B.blue());
}

// Area is expected to lie inside Shot. Each pixel is counted, the most frequent colour is taken as
// the background, and the colour farthest from it is returned as the ink.
Ink InkOf(const QImage& Shot, const QRect& Area) {
  std::map<QRgb, int> counts;
  // QRect's right() and bottom() are inclusive, so the <= bounds visit every pixel of the area.
  for (int y = Area.top(); y <= Area.bottom(); ++y)
    for (int x = Area.left(); x <= Area.right(); ++x) ++counts[Shot.pixel(x, y)];
  QRgb background = 0;
  int most = -1;
  // std::map visits colours in QRgb order, and only a strictly larger count replaces the choice,
  // so on a tie the smaller QRgb value stays the background.
  for (auto [rgb, n] : counts)
    if (n > most) most = n, background = rgb;
  Ink ink;
  // Only a strictly greater distance wins, so among equally far colours the one with the smallest
  // QRgb value is kept.
  for (auto [rgb, n] : counts) {
    const int d = ColourDistance(QColor(rgb), QColor(background));
    if (d > ink.Distance) ink = {QColor(rgb), d};
  }
  return ink;
}

// A disabled item's text must stand out from its background clearly less than an enabled one's.
void ExpectLooksDisabled(const Ink& Enabled, const Ink& Disabled, const char* What,
                         const QString& Skin) {
  // Enabled text must lie more than 150 from its background, and disabled text at least 61 closer.
  // For example, an enabled distance of 200 lets the disabled one reach at most 139.
  EXPECT_GT(Enabled.Distance, 150) << What << " under " << Skin.toStdString();
  EXPECT_LT(Disabled.Distance, Enabled.Distance - 60)
      << What << " under " << Skin.toStdString() << ": enabled "
      << Enabled.Colour.name().toStdString() << ", disabled " << Disabled.Colour.name().toStdString();
}

TEST(MainFormMenu, DisabledItemsAndButtonsLookDisabledInEverySkin) {
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  TTW_Observer& o = f.Globals->Observer;
  QAction* undo = w.ui->MenuItem_UndoImport;
  ASSERT_FALSE(undo->isEnabled()) << "nothing to undo";
  ASSERT_FALSE(w.ui->Button_Undo->isEnabled());
  QMenu* menu = w.ui->MenuItem_Action;
  QAction* enabled = nullptr;
  // The first plain enabled entry of the Action menu (not a separator, not a submenu) is the
  // enabled sample set against the disabled undo item.
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->isEnabled() && !a->menu() && !enabled) enabled = a;
  ASSERT_NE(enabled, nullptr);

  struct Look {
    const char* name;
    QAction* choose;  // the Skin menu item; null: skinning off
  };
  const Look looks[] = {{"Skin 1", w.ui->MenuItem_Skin_Skin1},
                        {"Skin 2", w.ui->MenuItem_Skin_Skin2},
                        {"Skin 3", w.ui->MenuItem_Skin_Skin3},
                        {"no skin", nullptr}};
  // The looks run in order, so the last one toggles skinning off after Skin 3. The ASSERT confirms
  // that the toggle left HasSkin false.
  for (const Look& look : looks) {
    if (look.choose) {
      look.choose->trigger();
    } else {
      w.ui->MenuItem_Skin_Enable->trigger();
      ASSERT_FALSE(o.HasSkin);
    }
    // The menu is popped up and waited on until it is exposed, so grab() renders the items as the
    // current skin draws them. actionGeometry then locates each item in that image.
    menu->popup(w.mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QImage items = menu->grab().toImage();
    const QString name = QString::fromLatin1(look.name);
    ExpectLooksDisabled(InkOf(items, menu->actionGeometry(enabled)),
                        InkOf(items, menu->actionGeometry(undo)), "\"Undo Move Files..\"", name);
    menu->close();

    // A 3-pixel inset keeps the button frames out of the sampled area, so the ink found is the
    // caption text.
    const auto inside = [](QWidget* b) { return b->rect().adjusted(3, 3, -3, -3); };
    ExpectLooksDisabled(InkOf(w.ui->Button_ok->grab().toImage(), inside(w.ui->Button_ok)),
                        InkOf(w.ui->Button_Undo->grab().toImage(), inside(w.ui->Button_Undo)),
                        "the \"Undo..\" button", name);
  }
}

TEST(MainFormMenu, TheAdvancedFilterDialogWearsTheSkinsSliderColours) {
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  w.ui->MenuItem_Skin_Skin3->trigger();
  const TW_SkinColours& skin3 = StoredSkins()[2].Colours;
  bool seen = false;
  // ExecViewDialog is replaced by a check that runs in place of executing the dialog, so no modal
  // loop blocks the test. It returns kCancel as the dialog's result.
  w.ExecViewDialog = [&](QDialog& Dialog) {
    auto* dialog = dynamic_cast<TForm_CustomFilter*>(&Dialog);
    EXPECT_NE(dialog, nullptr);
    // Returning 0 on a failed cast keeps the lambda from dereferencing a null dialog after the
    // failed expectation.
    if (!dialog) return 0;
    seen = true;
    const TLSlider* slider = dialog->Slider_MoreRecent;
    EXPECT_EQ(slider->SliderColor(), QColor(126, 212, 112));
    EXPECT_EQ(slider->SliderBorderColor(), skin3.ButtonShadow);
    EXPECT_EQ(slider->SliderLongLineColor(), skin3.ButtonShadow);
    EXPECT_EQ(slider->BackColor(), skin3.ButtonFace);
    return TForm_CustomFilter::kCancel;
  };
  w.ComboBox_FilterClick(6);  // "Advanced Filter", chosen as the user does
  EXPECT_TRUE(seen);
  // Even with the dialog cancelled, the filter type stays at the chosen index 6.
  EXPECT_EQ(f.Globals->Observer.Filter.Type, 6);
}

TEST(MainFormMenu, FixedCaptionsAndMenuOrder) {
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  Ui::TTW_MainForm& ui = *w.ui;
  const std::pair<QAction*, const char*> texts[] = {
      {ui.Act_DoMove, "START IMPORT (MOVE MODE)"},
      {ui.Act_DoCopy, "START IMPORT (COPY MODE)"},
      {ui.MenuItem_About, "About"},
      {ui.MenuItem_UndoImport, "Undo Move Files.."},
  };
  for (auto [action, text] : texts) EXPECT_EQ(action->text(), QString::fromLatin1(text));
  EXPECT_EQ(ui.Button_Undo->text(), "Undo..");

  // A menu's entries in order; "-" for a separator.
  const auto entries = [](QMenu* Menu) {
    QStringList list;
    for (QAction* a : Menu->actions()) list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
  };
  EXPECT_EQ(entries(ui.MenuItem_Skin), (QStringList{"Skin 1", "Skin 2", "Skin 3", "-", "Enable Skin"}));
  const QStringList view = entries(ui.MenuItem_View);
  // Only the first four View entries are pinned in order; Thumbnails and Captions need only appear
  // somewhere in the menu.
  ASSERT_GE(view.size(), 4);
  EXPECT_EQ(view.mid(0, 4),
            (QStringList{"Settings", "Preview", "Quick Subject", "Quick Description"}));
  EXPECT_TRUE(view.contains("Thumbnails"));
  EXPECT_TRUE(view.contains("Captions"));

  // The paths popup offers only "Open Folder in Explorer".
  auto* paths = w.findChild<QMenu*>(QStringLiteral("PopupMenu_Paths"));
  ASSERT_NE(paths, nullptr);
  QStringList shown;
  // Hidden actions are skipped, so the popup may hold other entries as long as none of them is
  // visible.
  for (QAction* a : paths->actions())
    if (a->isVisible()) shown << a->text();
  EXPECT_EQ(shown, QStringList{"Open Folder in Explorer"});

  // The mode button beside "MOVE.." shows a drop-down arrow, skinned or not.
  QToolButton* mode = ui.button_ImportMode;
  EXPECT_EQ(mode->arrowType(), Qt::DownArrow);
  // Under each skin, the button's inset grab must hold a colour more than 150 from its background,
  // so the arrow is really drawn.
  for (QAction* look : {ui.MenuItem_Skin_Skin1, ui.MenuItem_Skin_Skin3}) {
    look->trigger();
    const Ink arrow = InkOf(mode->grab().toImage(), mode->rect().adjusted(3, 3, -3, -3));
    EXPECT_GT(arrow.Distance, 150) << "a blank square under " << look->text().toStdString();
  }
}

TEST(MainFormMenu, EscAbortsTheRunningJobAndSaysSoWhenItEnds) {
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  // Esc is sent to a focused line edit inside the window, so it has to reach the window's handling
  // from a child widget.
  auto* edit = w.findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->setFocus();

  QTest::keyClick(edit, Qt::Key_Escape);  // no job: nothing
  EXPECT_FALSE(w.Aborted);
  EXPECT_TRUE(f.Ui.messages.isEmpty());

  TLumigridPrintProcessor& print = *w.Grid()->PrintProcessor();
  TLumigridShellProcessor& shell = *w.Grid()->ShellProcessor();
  {
    // The scope marks a job as running for its lifetime. Both processors' Aborted flags are
    // cleared first, so the checks show that Esc set them.
    TW_FileJobGuard::Scope job(w.JobGuard);
    print.Aborted = false;
    shell.Aborted = false;
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(w.Aborted);
    EXPECT_TRUE(print.Aborted);
    EXPECT_TRUE(shell.Aborted);
    EXPECT_TRUE(f.Ui.messages.isEmpty()) << "told once the job has ended";
  }
  // Leaving the scope ends the job, and only then is the single "aborted" message recorded.
  EXPECT_EQ(f.Ui.messages, QStringList{"aborted"});
}

// Two runs share one PDF path. The first closes the dialog, which must write nothing and leave the
// path unused; the second prints into the file.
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
    // chosenPaths is refilled on each run. The print run takes the path from it and the close run
    // leaves it there, as checked below.
    f.Ui.chosenPaths = {pdf};
    bool seen = false;
    // The zero-delay timer fires once PrintThumbnails has entered the dialog's modal loop, so the
    // checks and the click run while the dialog is the active modal widget.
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
    // PrintThumbnails returns only after the dialog has closed, so by now the dialog pointer must
    // be cleared and the job guard released.
    EXPECT_FALSE(w.PrintDialog) << "the dialog is freed after use";
    EXPECT_FALSE(w.JobGuard.Running());
    EXPECT_EQ(QFile::exists(pdf), run.pdfWritten);
    EXPECT_EQ(f.Ui.chosenPaths.isEmpty(), run.print) << "the file is asked for only to print";
  }
  // After the second run the file exists and begins with the PDF signature.
  EXPECT_TRUE(testfiles::ReadOrEmpty(pdf).startsWith("%PDF"));
  EXPECT_TRUE(f.Ui.messages.isEmpty()) << f.Ui.messages.join('|').toStdString();
  // NCols is read back with 0 as its fallback, so reading 8 shows the column count was stored
  // after the runs.
  EXPECT_EQ(f.Globals->Registry.RegReadInteger(TTW_PrintPrev_DLG_form::RegistryKey(), "NCols", 0),
            8);
}

}  // namespace
