// The import options frame over a real settings object (in-memory store), driven as the user
// drives it: clicks and combo choices announce once, typing announces nothing until the
// scheduler's tick, loading writes nothing, "Reset Options" touches only the separators.
#include "app/frames/import_options_frame.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/startup/global_objects.h"
#include "common/fake_ui_services.h"

namespace {

struct FrameFixture {
  QTemporaryDir dir;
  FakeUiServices ui;
  // The store is in memory, so settings neither come from nor go to disk, and each fixture starts
  // from the same state.
  TTW_GlobalObjects globals{"/usr/bin/tarnwick", dir.path() + "/cache", ":memory:", ui};
  TTW_Observer& observer = globals.Observer;
  TTw_ImportOptionsFrame frame{globals.Observer, globals.Scheduler, ui};
  int changes = 0;

  FrameFixture() {
    // With the timer stopped, the scheduler fires only when a test calls Tick, so its pending
    // state can be checked between steps.
    globals.Scheduler.Timer.stop();  // ticks are driven by the test
    // The grid's factory formats, as attaching the grid gives them.
    observer.Engine.Params.SetFileFormat(FactoryFileRenameFormat());
    observer.Engine.Params.SetFolderFormat(FactoryFolderRenameFormat());
    // Counts announcements. It is set only after the formats are in place, and loading announces
    // nothing, so the count starts at 0.
    observer.OnChange = [this](TTW_Observer*) { ++changes; };
    frame.LoadFromSettings();
  }

  // The user's own actions: a choice from a combo's list, a click, typing.
  void Choose(QComboBox* Combo, int Item) {
    // setCurrentIndex alone does not emit QComboBox::activated, which Qt emits only on user
    // interaction; the signal is sent by hand so the frame's handlers run as for a real pick.
    Combo->setCurrentIndex(Item);
    emit Combo->activated(Item);
  }
  void Type(QLineEdit* Edit, const QString& Text) {
    // Selecting everything first makes the typed keys replace the whole text instead of being
    // added to it.
    Edit->selectAll();
    QTest::keyClicks(Edit, Text);
  }
  void SelectPreset(const QString& Name) {
    frame.ComboBox_Presets->setCurrentIndex(frame.IndexOfPreset(Name));
  }
};

TEST(ImportOptionsFrame, ControlsShowTheSettingsAndLoadingAnnouncesNothing) {
  FrameFixture f;
  TLG_Shell_FolderRenameFormat folder = f.observer.GetFolderFormat();
  folder.RenameOptions = 0;
  folder.DateFormat = "YY?MM";
  folder.SepMain = "+";
  folder.AddFileTypeFolder = true;
  TLG_Shell_FileRenameFormat file = f.observer.GetFileFormat();
  file.RenameOptions = 3;
  file.DateFormat = "";
  file.TimeFormat = "HH?NN";
  file.CapitalizeOptions = 5;
  file.UseExif = false;
  // Notifications are off around these setters, so their changes count no announcement before the
  // load is checked.
  f.observer.NotifyEnabled = false;
  f.observer.SetFolderFormat(folder);
  f.observer.SetFileFormat(file);
  f.observer.SetAuthor("Ann");
  f.observer.NotifyEnabled = true;

  f.frame.LoadFromSettings();
  EXPECT_EQ(f.changes, 0);
  EXPECT_TRUE(f.observer.NotifyEnabled);
  // Stored RenameOptions 0 is shown as "Subject | Date", which is item 1 in the folder combo.
  EXPECT_EQ(f.frame.ComboBox_Folders_RenameFormat->currentText(), "Subject | Date");
  EXPECT_EQ(f.frame.ComboBox_Folders_DateStyle->currentText(), "yy | mm");
  EXPECT_EQ(f.frame.Edit_SepMain_Folders->text(), "+");
  EXPECT_EQ(f.frame.ComboBox_Files_Renaming->currentText(), "Description | Serial");
  // An empty date format with "HH?NN" selects the time-only style "hh | mn".
  EXPECT_EQ(f.frame.ComboBox_Files_DateTime_Style->currentText(), "hh | mn");
  EXPECT_EQ(f.frame.ComboBox_Capitalization->currentText(), "Uncapitalize Name");
  EXPECT_FALSE(f.frame.CheckBox_UseExif->isChecked());
  EXPECT_TRUE(f.frame.CheckBox_FileTypeFolder->isChecked());
  EXPECT_EQ(f.frame.Edit_Author->text(), "Ann");
  // LoadFromSettings forces notifications on, also when they were off.
  f.observer.NotifyEnabled = false;
  f.frame.LoadFromSettings();
  EXPECT_TRUE(f.observer.NotifyEnabled);
  EXPECT_EQ(f.changes, 0);
}

TEST(ImportOptionsFrame, AStoredFormatNoItemStandsForKeepsTheComboAndThePushKeepsTheRecord) {
  FrameFixture f;
  f.Choose(f.frame.ComboBox_Folders_DateStyle, 1);  // "YYYY?MM"
  f.Choose(f.frame.ComboBox_Files_DateTime_Style, 4);
  TLG_Shell_FolderRenameFormat folder = f.observer.GetFolderFormat();
  // A folder date format for which no item of the date-style combo stands.
  folder.DateFormat = "MM?DD";
  f.observer.NotifyEnabled = false;
  f.observer.SetFolderFormat(folder);
  f.observer.NotifyEnabled = true;
  f.frame.LoadFromSettings();
  // The combo stays on the item chosen earlier rather than moving to some other item.
  EXPECT_EQ(f.frame.ComboBox_Folders_DateStyle->currentIndex(), 1);
  // A combo without a selection leaves its fields of the record as they are.
  f.frame.ComboBox_Files_DateTime_Style->setCurrentIndex(-1);
  const TLG_Shell_FileRenameFormat before = f.observer.GetFileFormat();
  // Any click pushes both records back to the settings; with no date-style item selected, the
  // file's date and time formats must pass through unchanged.
  f.frame.CheckBox_FoldersTree->click();
  EXPECT_EQ(f.observer.GetFileFormat().DateFormat, before.DateFormat);
  EXPECT_EQ(f.observer.GetFileFormat().TimeFormat, before.TimeFormat);
}

TEST(ImportOptionsFrame, EachClickAnnouncesOnceAndSetsThePickMode) {
  struct Case {
    int FolderItem;  // 0 "Date | Subject", 1 "Subject | Date", 2 "Subject"
    int DateItem;    // 0 yyyy .. 5 yy | mm | dd
    bool Exif;
    int PickMode;
  };
  // Worked rows: folder item 0 with date item 3 gives pick mode 11 with Exif and 4 without. Folder
  // item 2 ("Subject") gives 0 in both rows shown, whatever the date item.
  const Case cases[] = {
      {0, 3, true, 11}, {0, 3, false, 4},  {1, 0, true, 11},  {1, 4, false, 7}, {0, 1, true, 14},
      {0, 5, true, 15}, {0, 5, false, 8},  {1, 2, false, 8},  {2, 5, true, 0},  {2, 0, false, 0},
  };
  for (const Case& c : cases) {
    FrameFixture f;
    SCOPED_TRACE(testing::Message() << c.FolderItem << "/" << c.DateItem << "/" << c.Exif);
    // Clicking toggles the box, so it is clicked only when the box differs from the wanted state.
    // Any announcement from this setup is cleared before the choice that is measured.
    if (f.frame.CheckBox_UseExif->isChecked() != c.Exif) f.frame.CheckBox_UseExif->click();
    f.Choose(f.frame.ComboBox_Folders_DateStyle, c.DateItem);
    f.changes = 0;
    f.Choose(f.frame.ComboBox_Folders_RenameFormat, c.FolderItem);
    EXPECT_EQ(f.changes, 1);
    // The chosen folder naming item, the date item already chosen and the Exif flag together set
    // the pick mode.
    EXPECT_EQ(int(f.observer.GetPickMode()), c.PickMode);
    // The Exif box writes the same flag into both records.
    EXPECT_EQ(f.observer.GetFolderFormat().UseExif, c.Exif);
    EXPECT_EQ(f.observer.GetFileFormat().UseExif, c.Exif);
  }
}

TEST(ImportOptionsFrame, SwitchingExifOffChangesBothRecordsAndThePickModeInOneAnnouncement) {
  FrameFixture f;
  f.Choose(f.frame.ComboBox_Folders_DateStyle, 0);  // yyyy
  ASSERT_TRUE(f.frame.CheckBox_UseExif->isChecked());
  // With the yyyy style and Exif on, the pick mode starts at 11.
  ASSERT_EQ(f.observer.GetPickMode(), 11);
  TLG_Shell_FolderRenameFormat seen;
  // The handler checks the state at the moment of the announcement. Both records and the pick mode
  // must already be changed there, not in a second announcement.
  f.observer.OnChange = [&](TTW_Observer*) {
    ++f.changes;
    seen = f.observer.GetFolderFormat();
    EXPECT_FALSE(f.observer.GetFileFormat().UseExif);
    EXPECT_EQ(f.observer.GetPickMode(), 4);
  };
  f.changes = 0;
  f.frame.CheckBox_UseExif->click();
  EXPECT_EQ(f.changes, 1);
  EXPECT_FALSE(seen.UseExif);
}

TEST(ImportOptionsFrame, EveryControlIsWrittenWithTheCodesItStandsFor) {
  FrameFixture f;
  // Combo item 2 is stored as RenameOptions 3.
  f.Choose(f.frame.ComboBox_Files_Renaming, 2);         // "Description | Serial"
  // Item 7 is a time-only style, so the file's DateFormat is emptied while TimeFormat becomes
  // "HH?NN?SS".
  f.Choose(f.frame.ComboBox_Files_DateTime_Style, 7);   // hh | mn | ss
  f.Choose(f.frame.ComboBox_Capitalization, 3);
  // Folder item 1 is stored as RenameOptions 0.
  f.Choose(f.frame.ComboBox_Folders_RenameFormat, 1);   // "Subject | Date"
  f.Choose(f.frame.ComboBox_Folders_DateStyle, 4);      // yy | mm
  // Ensures the type-folder box is on, so the capitalization box beneath it is enabled and its
  // click takes effect.
  if (!f.frame.CheckBox_FileTypeFolder->isChecked()) f.frame.CheckBox_FileTypeFolder->click();
  f.frame.CheckBox_TypeFolder_Capitalized->click();
  const TLG_Shell_FileRenameFormat file = f.observer.GetFileFormat();
  const TLG_Shell_FolderRenameFormat folder = f.observer.GetFolderFormat();
  EXPECT_EQ(file.RenameOptions, 3);
  EXPECT_EQ(file.DateFormat, "");
  EXPECT_EQ(file.TimeFormat, "HH?NN?SS");
  EXPECT_EQ(file.CapitalizeOptions, 3);
  EXPECT_EQ(file.SepSubject, "");
  EXPECT_EQ(folder.RenameOptions, 0);
  EXPECT_EQ(folder.DateFormat, "YY?MM");
  EXPECT_EQ(folder.SepSubject, "");
  EXPECT_TRUE(folder.AddFileTypeFolder);
  EXPECT_EQ(folder.CapitalizeTypeFolder, f.frame.CheckBox_TypeFolder_Capitalized->isChecked());
}

// Positions of the three sub-panels in their half, top to bottom (the caption strip is first).
std::array<int, 3> Stack(QWidget* Half, QWidget* Subject, QWidget* Separator, QWidget* Date) {
  // Assumes the half is laid out by a QVBoxLayout. indexOf returns -1 for a widget not in that
  // layout, which fails the comparison.
  auto* layout = static_cast<QVBoxLayout*>(Half->layout());
  return {layout->indexOf(Subject), layout->indexOf(Separator), layout->indexOf(Date)};
}

TEST(ImportOptionsFrame, SubPanelsFollowTheNamingChoices) {
  struct Case {
    int FolderItem, FileItem;
    bool TreeShown, FolderDateShown;
    std::array<int, 3> FolderStack;  // Subject, Separator, Date
    bool FileSubject, FileSeparator, FileDate, Serial;
    std::array<int, 3> FileStack;
  };
  // Layout indices: subjectFirst puts Subject at 1, Separator at 2 and Date at 3; dateFirst
  // reverses Subject and Date. Index 0 is the caption strip.
  const std::array<int, 3> subjectFirst{1, 2, 3}, dateFirst{3, 2, 1};
  const Case cases[] = {
      {0, 0, true, true, dateFirst, true, true, true, false, dateFirst},          // Date|Subject, Time|Description
      {1, 1, true, true, subjectFirst, true, true, true, false, subjectFirst},
      {2, 2, false, false, subjectFirst, true, true, false, true, subjectFirst},  // Subject, Description|Serial
      {0, 3, true, true, dateFirst, false, false, false, false, subjectFirst},    // No Rename
  };
  for (const Case& c : cases) {
    FrameFixture f;
    SCOPED_TRACE(testing::Message() << c.FolderItem << "/" << c.FileItem);
    f.Choose(f.frame.ComboBox_Folders_RenameFormat, c.FolderItem);
    f.Choose(f.frame.ComboBox_Files_Renaming, c.FileItem);
    auto& fr = f.frame;
    // Checked through isHidden rather than isVisible: the frame is never shown on screen, so
    // isVisible would be false for every panel.
    EXPECT_EQ(!fr.CheckBox_FoldersTree->isHidden(), c.TreeShown);
    EXPECT_EQ(!fr.Panel_Folders_RenameOptions_Date->isHidden(), c.FolderDateShown);
    EXPECT_EQ(Stack(fr.Panel_Folders, fr.Panel_Folders_RenameOptions_Subject,
                    fr.Panel_Folders_RenameOptions_Separator, fr.Panel_Folders_RenameOptions_Date),
              c.FolderStack);
    EXPECT_EQ(!fr.Panel_Files_renameoptions_Subject->isHidden(), c.FileSubject);
    EXPECT_EQ(!fr.Panel_Files_renameoptions_Separator->isHidden(), c.FileSeparator);
    EXPECT_EQ(!fr.Panel_Files_renameoptions_Date->isHidden(), c.FileDate);
    // Only "Description | Serial" shows the serial label, and in that row the file date panel is
    // hidden.
    EXPECT_EQ(!fr.Label_FileSerial->isHidden(), c.Serial);
    EXPECT_EQ(Stack(fr.Panel_Files, fr.Panel_Files_renameoptions_Subject,
                    fr.Panel_Files_renameoptions_Separator, fr.Panel_Files_renameoptions_Date),
              c.FileStack);
  }
}

TEST(ImportOptionsFrame, CascadeDisablesTheFolderSeparatorAndTypeFolderGatesItsCapitalization) {
  FrameFixture f;
  auto& fr = f.frame;
  for (int folderItem : {0, 2}) {
    f.Choose(fr.ComboBox_Folders_RenameFormat, folderItem);
    // Makes sure the tree box is checked before testing that the folder separator edit is
    // disabled; clicking it again must enable the edit and clear DivideTree.
    if (!fr.CheckBox_FoldersTree->isChecked()) fr.CheckBox_FoldersTree->click();
    EXPECT_FALSE(fr.Edit_SepMain_Folders->isEnabled()) << folderItem;
    fr.CheckBox_FoldersTree->click();
    EXPECT_TRUE(fr.Edit_SepMain_Folders->isEnabled()) << folderItem;
    EXPECT_FALSE(f.observer.GetDivideTree());
  }
  // The capitalization box is enabled only while the type-folder box is checked.
  if (!fr.CheckBox_FileTypeFolder->isChecked()) fr.CheckBox_FileTypeFolder->click();
  EXPECT_TRUE(fr.CheckBox_TypeFolder_Capitalized->isEnabled());
  fr.CheckBox_FileTypeFolder->click();
  EXPECT_FALSE(fr.CheckBox_TypeFolder_Capitalized->isEnabled());
}

TEST(ImportOptionsFrame, TypingWritesOnlyItsValueAndLeavesTheAnnouncementToTheScheduler) {
  FrameFixture f;
  f.frame.PresetNames = {"Beach"};
  f.frame.FillPresetCombo();
  f.SelectPreset("Beach");
  // The click announces, so the preset is selected again afterwards and the counter is reset,
  // leaving only the typing below to be measured.
  f.frame.CheckBox_FoldersTree->click();  // the folder separator is typed in only without cascading
  f.changes = 0;
  f.SelectPreset("Beach");
  int fired = 0;
  f.globals.Scheduler.OnFire = [&](TTW_Observer_Scheduler*) { ++fired; };

  // The one SepDate edit writes both the folder record and the file record.
  f.Type(f.frame.Edit_SepDate, ".");
  EXPECT_EQ(f.observer.GetFolderFormat().SepDate, ".");
  EXPECT_EQ(f.observer.GetFileFormat().SepDate, ".");
  EXPECT_EQ(f.changes, 0);
  // Typing only marks the scheduler as pending with this frame as its control. The announcement
  // waits for a tick.
  EXPECT_TRUE(f.globals.Scheduler.Pending);
  EXPECT_EQ(f.globals.Scheduler.Control, &f.frame);
  // Any typed change leaves no preset selected in the combo.
  EXPECT_EQ(f.frame.ComboBox_Presets->currentIndex(), -1);
  EXPECT_TRUE(f.observer.NotifyEnabled);

  // Each edit writes its own field only.
  struct Case {
    QLineEdit* Edit;
    std::function<QString()> Stored;
  };
  TTW_Observer& o = f.observer;
  const Case cases[] = {
      {f.frame.Edit_SepTime, [&] { return o.GetFolderFormat().SepTime + "|" + o.GetFileFormat().SepTime; }},
      {f.frame.Edit_SepAuthor, [&] { return o.GetFileFormat().SepAuthor; }},
      {f.frame.Edit_SepMain_Folders, [&] { return o.GetFolderFormat().SepMain; }},
      {f.frame.Edit_SepMain_Files, [&] { return o.GetFileFormat().SepMain; }},
      {f.frame.Edit_FolderSubject, [&] { return o.GetFolderSubject(); }},
      {f.frame.Edit_Author, [&] { return o.GetAuthor(); }},
      {f.frame.Edit_minorSubject, [&] { return o.GetMinorSubject(); }},
  };
  for (const Case& c : cases) {
    const TTW_Engine_Params before = o.Engine.Params;
    f.Type(c.Edit, "x");
    const QString stored = c.Stored();
    // SepTime is written to both records, giving "x|x"; every other edit writes a single field.
    EXPECT_TRUE(stored == "x" || stored == "x|x") << c.Edit->objectName().toStdString();
    EXPECT_EQ(o.Engine.Params.PickMode, before.PickMode);
    EXPECT_EQ(o.Engine.Params.DivideTree, before.DivideTree);
  }
  EXPECT_EQ(f.changes, 0);
  // Typed texts are sanitised by the settings; the edit keeps what was typed.
  f.Type(f.frame.Edit_FolderSubject, "a/b");
  // The settings store the cleaned text, but the edit is not reloaded and still shows what was
  // typed.
  EXPECT_EQ(o.GetFolderSubject(), "a$b");
  EXPECT_EQ(f.frame.Edit_FolderSubject->text(), "a/b");

  f.globals.Scheduler.Tick();
  EXPECT_EQ(fired, 1);
  // The first tick consumed the pending change, so a second tick fires nothing.
  f.globals.Scheduler.Tick();
  EXPECT_EQ(fired, 1);
}

TEST(ImportOptionsFrame, HandlersDoNothingWhileNotificationsAreOff) {
  FrameFixture f;
  const TTW_Engine_Params before = f.observer.Engine.Params;
  // With notifications off, every handler returns without writing a field, scheduling or
  // announcing.
  f.observer.NotifyEnabled = false;
  f.Type(f.frame.Edit_SepDate, "#");
  f.frame.CheckBox_UseExif->click();
  f.Choose(f.frame.ComboBox_Folders_RenameFormat, 2);
  EXPECT_EQ(f.observer.Engine.Params, before);
  EXPECT_FALSE(f.globals.Scheduler.Pending);
  EXPECT_EQ(f.changes, 0);
}

TEST(ImportOptionsFrame, ResetRestoresOnlyTheSeparatorsAfterOk) {
  FrameFixture f;
  f.Choose(f.frame.ComboBox_Folders_RenameFormat, 2);
  f.Choose(f.frame.ComboBox_Files_Renaming, 0);
  f.Choose(f.frame.ComboBox_Capitalization, 4);
  for (QLineEdit* e : {f.frame.Edit_SepDate, f.frame.Edit_SepTime, f.frame.Edit_SepAuthor,
                       f.frame.Edit_SepMain_Folders, f.frame.Edit_SepMain_Files})
    f.Type(e, "#");
  f.Type(f.frame.Edit_Author, "Ann");
  const TTW_Engine_Params edited = f.observer.Engine.Params;

  // Asked with OK and Cancel; Cancel changes nothing.
  f.changes = 0;
  // The scripted prompter answers the next OK/Cancel question with Cancel and records the question
  // text.
  f.ui.answers = {TW_UserPrompter::Answer::Cancel};
  f.frame.Button_Separators_SetDefault->click();
  ASSERT_EQ(f.ui.okCancelQuestions,
            QStringList{"Are you sure you want to reset the settings to default values?"});
  EXPECT_EQ(f.observer.Engine.Params, edited);
  EXPECT_EQ(f.changes, 0);

  f.ui.answers = {TW_UserPrompter::Answer::Ok};
  f.frame.Button_Separators_SetDefault->click();
  // After OK the reset makes exactly one announcement.
  EXPECT_EQ(f.changes, 1);
  const TLG_Shell_FolderRenameFormat folder = f.observer.GetFolderFormat();
  const TLG_Shell_FileRenameFormat file = f.observer.GetFileFormat();
  const TLG_Shell_FolderRenameFormat defFolder = FactoryFolderRenameFormat();
  const TLG_Shell_FileRenameFormat defFile = FactoryFileRenameFormat();
  EXPECT_EQ(folder.SepMain, defFolder.SepMain);
  EXPECT_EQ(folder.SepDate, defFolder.SepDate);
  EXPECT_EQ(folder.SepTime, defFolder.SepTime);
  EXPECT_EQ(file.SepMain, defFile.SepMain);
  EXPECT_EQ(file.SepDate, defFile.SepDate);
  EXPECT_EQ(file.SepTime, defFile.SepTime);
  EXPECT_EQ(file.SepAuthor, defFile.SepAuthor);
  // The edits are reloaded to show the restored separators.
  EXPECT_EQ(f.frame.Edit_SepAuthor->text(), defFile.SepAuthor);
  // The naming choices stay.
  EXPECT_EQ(folder.RenameOptions, edited.FolderFormat.RenameOptions);
  EXPECT_EQ(file.RenameOptions, edited.FileFormat.RenameOptions);
  // Item 4 of the capitalization combo was stored as code 4, and the reset leaves it alone.
  EXPECT_EQ(file.CapitalizeOptions, 4);
  EXPECT_EQ(f.observer.GetAuthor(), "Ann");
  // The reset writes only separators, so the pick mode is left as the earlier choices set it.
  EXPECT_EQ(f.observer.GetPickMode(), edited.PickMode);
}

}  // namespace
