// The main window's filter, sort, caption and size controls and its custom formats, driven as
// the user drives them, offscreen over a store of its own: what each writes into the settings,
// what the grid then shows, and that the settings mirroring never echoes into a handler.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/dialogs/custom_filter_dialog.h"
#include "app/dialogs/custom_formats_dialog.h"
#include "app/helpers/custom_format_thumb.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/startup/global_objects.h"
#include "app/widgets/checked_combo_box.h"
#include "app/widgets/lslider.h"
#include "common/image_fixtures.h"
#include "common/main_form_fixture.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

// A folder of two JPEGs, a movie, a RAW file and a file of a format only a custom format lists.
QString MakeSource(const QString& Folder) {
  // The movie, RAW and .xyz files hold 2000 filler bytes rather than real media; only their
  // extensions matter to the filters, and doc.xyz stays out of every listing until a custom format
  // names .xyz.
  QDir().mkpath(Folder);
  fixtures::WriteJpeg(Folder + "/p0.jpg", fixtures::Sized(160, 120));
  fixtures::WriteJpeg(Folder + "/p1.jpg", fixtures::Sized(160, 120));
  fixtures::WriteBytes(Folder + "/clip.mov", QByteArray(2000, 'm'));
  fixtures::WriteBytes(Folder + "/raw.CR2", QByteArray(2000, 'r'));
  fixtures::WriteBytes(Folder + "/doc.xyz", QByteArray(2000, 'x'));
  return Folder;
}

// The window started on that folder, with counters on the settings' two announcements and on
// the view dialogs, which answer through Answer instead of opening.
struct ViewFixture {
  // Setup only lends its temporary directory; the window under test is F, built once the source
  // folder exists.
  MainFormFixture Setup;
  // Held by pointer so it can be built in the constructor body, after MakeSource has filled the
  // folder it is started on.
  std::unique_ptr<MainFormFixture> F;
  // Counts calls to the settings' OnChange handler; EnvironmentChanges counts OnEnvironmentChange,
  // and Dialogs counts dialogs routed through ExecViewDialog.
  int Changes = 0;
  int EnvironmentChanges = 0;
  int Dialogs = 0;
  // By default every view dialog is answered with 2, the value the advanced-filter test returns
  // for a cancelled dialog; a test replaces Answer before the action that opens its dialog.
  std::function<int(QDialog&)> Answer = [](QDialog&) { return 2; };

  ViewFixture() {
    const QString source = MakeSource(Setup.Dir.path() + "/src");
    F = std::make_unique<MainFormFixture>(QStringList{source});
    // Installed before ShowAndStart, so a dialog raised while starting also goes through Answer
    // instead of opening.
    Window().ExecViewDialog = [this](QDialog& Dialog) {
      ++Dialogs;
      return Answer(Dialog);
    };
    F->ShowAndStart();
    EXPECT_TRUE(F->WaitUntilLoaded());
    // The counters are wrapped in only after loading, so the start-up announcements are not
    // counted; each wrapper counts, then calls the handler it replaced, so the window still reacts
    // as before.
    TTW_Observer& o = Settings();
    auto change = o.OnChange;
    o.OnChange = [this, change](TTW_Observer* S) {
      ++Changes;
      change(S);
    };
    auto environment = o.OnEnvironmentChange;
    o.OnEnvironmentChange = [this, environment](TTW_Observer* S) {
      ++EnvironmentChanges;
      environment(S);
    };
  }

  TTW_MainForm& Window() { return *F->Window; }
  Ui::TTW_MainForm& Ui() { return *F->Window->ui; }
  TTW_Observer& Settings() { return F->Globals->Observer; }
  TLumigrid& Grid() { return *F->Window->Grid(); }

  // Sorted names, so the comparisons do not depend on the order the grid sorts its items in.
  QStringList Shown() {
    QStringList names;
    for (const TThumbEx* t : Grid().Lists().VisibleItems()) names << t->FileName;
    names.sort();
    return names;
  }
  // QComboBox::setCurrentIndex does not emit activated, which only a user's choice does, so the
  // signal is emitted by hand to drive the handler as a click would.
  void ChooseFilter(int Index) {
    Ui().ComboBox_Filter->setCurrentIndex(Index);
    emit Ui().ComboBox_Filter->activated(Index);
  }
};

TEST(MainFormViewControls, EachFilterChoiceShowsItsItems) {
  ViewFixture v;
  // doc.xyz is absent because no custom format names .xyz yet.
  ASSERT_EQ(v.Shown(), (QStringList{"clip.mov", "p0.jpg", "p1.jpg", "raw.CR2"}));
  const struct {
    int Index;
    QStringList Shown;
    const char* Status;
  } cases[] = {
      {3, {"raw.CR2"}, "ON"},
      {4, {"p0.jpg", "p1.jpg"}, "ON"},
      {5, {"clip.mov"}, "ON"},
      {2, {}, "ON"},
      {1, {"clip.mov", "p0.jpg", "p1.jpg", "raw.CR2"}, "ON"},
      {0, {"clip.mov", "p0.jpg", "p1.jpg", "raw.CR2"}, "OFF"},
  };
  // Each choice must store its index as Filter.Type and raise exactly one OnChange; a second one
  // would mean the mirroring of the settings back into the combo echoed into the handler. Only
  // index 0 turns the status to OFF, and index 2 shows nothing here, while the custom-format test
  // shows it listing doc.xyz once .xyz is known.
  for (const auto& c : cases) {
    const int changes = v.Changes;
    v.ChooseFilter(c.Index);
    EXPECT_EQ(v.Settings().Filter.Type, c.Index);
    EXPECT_EQ(v.Shown(), c.Shown) << c.Index;
    EXPECT_EQ(v.Ui().Panel_ThumbsFilter_Status->text(), c.Status) << c.Index;
    EXPECT_EQ(v.Changes, changes + 1) << c.Index;
  }
  // None of the indexes 0 to 5 opens a dialog; index 6 does, as the next test shows.
  EXPECT_EQ(v.Dialogs, 0);
}

TEST(MainFormViewControls, TheAdvancedFilterAppliesWhatTheDialogChoseAndKeepsItOnCancel) {
  ViewFixture v;
  // The answer checks that the advanced filter dialog is the one opened, ticks the format filter
  // with .jpg and .mov and returns 1 to accept; raw.CR2 then drops out of the listing.
  v.Answer = [](QDialog& Dialog) {
    auto* filter = dynamic_cast<TForm_CustomFilter*>(&Dialog);
    EXPECT_NE(filter, nullptr);
    if (!filter) return 2;
    EXPECT_EQ(filter->ListedExtensions().size(), 67);
    filter->CheckBox_EnableFormats->setChecked(true);
    filter->CheckExtensions({".jpg", ".mov"});
    return 1;
  };
  v.ChooseFilter(6);
  EXPECT_EQ(v.Dialogs, 1);
  EXPECT_EQ(v.Settings().Filter.Type, 6);
  EXPECT_TRUE(v.Settings().Filter.EnableFormats);
  EXPECT_EQ(v.Settings().Filter.FormatCount(), 2);
  EXPECT_EQ(v.Shown(), (QStringList{"clip.mov", "p0.jpg", "p1.jpg"}));

  // Back to all, then the advanced filter cancelled: its stored choices are in force again.
  v.ChooseFilter(0);
  // Reopened, the dialog shows the stored .jpg and .mov; its edit is then cancelled, and the test
  // expects EnableFormats still true, so a cancel discards the dialog's edits but leaves
  // Filter.Type at 6.
  v.Answer = [](QDialog& Dialog) {
    auto* filter = dynamic_cast<TForm_CustomFilter*>(&Dialog);
    EXPECT_EQ(filter->CheckedExtensions(), (QStringList{".jpg", ".mov"}));
    filter->CheckBox_EnableFormats->setChecked(false);  // changed, then cancelled
    return 2;
  };
  v.ChooseFilter(6);
  EXPECT_EQ(v.Dialogs, 2);
  EXPECT_EQ(v.Settings().Filter.Type, 6);
  EXPECT_TRUE(v.Settings().Filter.EnableFormats);
  EXPECT_EQ(v.Shown(), (QStringList{"clip.mov", "p0.jpg", "p1.jpg"}));
}

// With notifications off the fields change silently; the one NotifyChange then makes the combo
// mirror index 6 without opening the dialog, counts a single change, and the empty date range
// hides every item.
TEST(MainFormViewControls, MirroringTheAdvancedFilterOpensNoDialog) {
  ViewFixture v;
  TTW_Observer& o = v.Settings();
  o.NotifyEnabled = false;
  o.Filter.Type = 6;
  o.Filter.EnableDates = true;  // a range that holds nothing
  o.Filter.DateStart = o.Filter.DateEnd = 1;
  o.NotifyEnabled = true;
  o.NotifyChange();
  EXPECT_EQ(v.Ui().ComboBox_Filter->currentIndex(), 6);
  EXPECT_EQ(v.Dialogs, 0);
  EXPECT_EQ(v.Changes, 1);
  EXPECT_TRUE(v.Shown().isEmpty());
}

// Each combo index maps to one sort code, which must reach both the stored setting and the grid.
TEST(MainFormViewControls, SortItemsStoreTheirOrders) {
  ViewFixture v;
  const struct {
    int Index;
    TLG_Browser_SortType Code;
  } cases[] = {{0, stNameNaturalA}, {9, stFolderNaturalD}, {7, stSizeD}, {2, stDateA}};
  for (const auto& c : cases) {
    v.Ui().ComboBox_SortThumbs->setCurrentIndex(c.Index);
    emit v.Ui().ComboBox_SortThumbs->activated(c.Index);
    EXPECT_EQ(v.Settings().ThumbSort, c.Code) << c.Index;
    EXPECT_EQ(v.Grid().SortType(), c.Code) << c.Index;
  }
}

// fromByte(0xFF) sets every caption flag, including the dimensions flag, which the combo's seven
// items do not cover.
TEST(MainFormViewControls, UntickingEveryCaptionShowsNoCaptionsAndKeepsThePictureSizeLine) {
  ViewFixture v;
  TTW_Observer& o = v.Settings();
  o.NotifyEnabled = false;
  o.SetCaptions(TLG_Thumb_CaptionsSettings::fromByte(0xFF));
  o.NotifyEnabled = true;
  o.NotifyEnvironmentChange();
  TCheckedComboBox* combo = v.Ui().CheckedComboBox_Captions;
  ASSERT_EQ(combo->CheckedCount(), 7);
  const int before = v.EnvironmentChanges;
  // Each unticking raises one environment change, seven in all.
  for (int i = 0; i < 7; ++i) combo->SetChecked(i, false);
  EXPECT_EQ(v.EnvironmentChanges, before + 7);  // one each, no echo from the mirroring
  // Only the dimensions bit is left: no combo item can clear it.
  EXPECT_EQ(o.Captions.toByte(), 1u << cap_ShowDimensions);
  EXPECT_EQ(v.Grid().ThumbCaption_Settings(), o.Captions);
  EXPECT_EQ(combo->GetText(), "No Captions");
  for (QAction* a : v.Ui().MenuItem_View_Captions->actions()) EXPECT_FALSE(a->isChecked());
}

// The menu's third item and the combo's item 2 both stand for the EXIF date caption; two rounds
// turn the flag and then restore it, each through a single environment change, with menu, combo
// and grid agreeing.
TEST(MainFormViewControls, ACaptionsMenuItemTogglesItsFlagOnce) {
  ViewFixture v;
  TTW_Observer& o = v.Settings();
  const QList<QAction*> items = v.Ui().MenuItem_View_Captions->actions();
  ASSERT_EQ(items.size(), 7);
  QAction* exifDate = items[2];
  EXPECT_EQ(exifDate->text(), "Exif Date");
  const bool was = o.Captions.contains(cap_ShowEXIFDateTime);
  for (int round = 1; round <= 2; ++round) {
    const int before = v.EnvironmentChanges;
    exifDate->trigger();
    const bool now = round == 1 ? !was : was;
    EXPECT_EQ(o.Captions.contains(cap_ShowEXIFDateTime), now) << round;
    EXPECT_EQ(exifDate->isChecked(), now) << round;
    EXPECT_EQ(v.Ui().CheckedComboBox_Captions->IsChecked(2), now) << round;
    EXPECT_EQ(v.Grid().ThumbCaption_Settings(), o.Captions);
    EXPECT_EQ(v.EnvironmentChanges, before + 1) << round;
  }
}

// OnChanging is the drag callback: grid and settings take 117 at once without an environment
// change. OnChange, the release, writes back through its reference argument: 117 becomes 115, a
// multiple of the increment 5, and exactly one environment change fires.
TEST(MainFormViewControls, DraggingSizesAtOnceAndReleasingSnapsToFive) {
  ViewFixture v;
  TLSlider* slider = v.Ui().TrackBar_ThumbSize;
  EXPECT_EQ(slider->MinValue(), 100);
  EXPECT_EQ(slider->MaxValue(), 250);
  EXPECT_EQ(slider->Increment(), 5);
  const int before = v.EnvironmentChanges;
  int position = 117;
  slider->OnChanging(slider, position, 1);
  EXPECT_EQ(v.Grid().ThumbSize(), 117);
  EXPECT_EQ(v.Settings().ThumbSize, 117);
  EXPECT_EQ(v.EnvironmentChanges, before);
  EXPECT_EQ(slider->toolTip(), "Change Thumb Size (117)");
  slider->OnChange(slider, position, 1);
  EXPECT_EQ(position, 115);
  EXPECT_EQ(v.Settings().ThumbSize, 115);
  EXPECT_EQ(v.Grid().ThumbSize(), 115);
  EXPECT_EQ(slider->SliderPos(), 115);
  EXPECT_EQ(slider->toolTip(), "Change Thumb Size (115)");
  EXPECT_EQ(v.EnvironmentChanges, before + 1);
}

TEST(MainFormViewControls, CustomFormatsReachTheGridAndAreDrawnWithThePicture) {
  ViewFixture v;
  // The extension is typed as "..xyz", and the stored one is ".xyz", so the doubled leading dot is
  // reduced to one.
  v.Answer = [](QDialog& Dialog) {
    auto* formats = dynamic_cast<TForm_AddCustomFormats*>(&Dialog);
    EXPECT_NE(formats, nullptr);
    if (!formats) return 0;
    formats->Edit1->setText("Foo");
    formats->Edit2->setText("..xyz");
    formats->Button_Add->click();
    formats->Button_Ok->click();
    return formats->result();
  };
  v.Ui().Act_BrowserAddFileType->trigger();
  EXPECT_EQ(v.Dialogs, 1);
  ASSERT_EQ(v.Settings().CustomFormatCount(), 1);
  EXPECT_EQ(v.Settings().GetCustomFormat(0).Extension, ".xyz");
  ASSERT_EQ(v.Grid().CustomFormats().size(), 1u);
  const TLG_Browser_FileFormat& format = v.Grid().CustomFormats().front();
  EXPECT_EQ(format.Extension, ".xyz");
  EXPECT_EQ(format.Description, "Foo");
  // The grid gets DrawCustomFormatThumb as the drawing routine for this format.
  EXPECT_EQ(format.DrawThumbnail, &DrawCustomFormatThumb);
  EXPECT_TRUE(v.Grid().CustomFormatsEnabled());

  // Browsed again, the file of the format is listed and shows the custom-format picture.
  ASSERT_TRUE(v.F->WaitUntilLoaded());
  // A fresh browse is needed because the earlier listing was made before .xyz was known.
  v.Window().StartBrowse(true, 2);
  ASSERT_TRUE(v.F->WaitUntilLoaded());
  v.ChooseFilter(2);
  ASSERT_EQ(v.Shown(), QStringList{"doc.xyz"});
  const TThumbEx* doc = v.Grid().Lists().VisibleItems().front();
  EXPECT_TRUE(doc->LoadDone);
  EXPECT_FALSE(doc->ThumbOk);  // a placeholder is never cached
  // The file holds no picture, so its thumb is the 100 by 100 custom-format drawing.
  EXPECT_EQ(doc->BufferWidth, 100);
  EXPECT_EQ(doc->BufferHeight, 100);
}

TEST(MainFormViewControls, LargeFilesOtherThanJpegsAreLoadedLast) {
  ViewFixture v;
  ASSERT_TRUE(v.Grid().OnAddToQue_SetConditions);
  TThumbEx tif, jpg;
  tif.Extension = ".tif";
  tif.FileSize = 6'000'000;
  jpg.Extension = ".jpg";
  jpg.FileSize = 6'000'000;
  bool deferred = false;
  // The flag is written in both calls: a 6,000,000-byte .tif sets it, and the .jpg of the same
  // size, starting from true, clears it again.
  v.Grid().OnAddToQue_SetConditions(&tif, deferred);
  EXPECT_TRUE(deferred);
  v.Grid().OnAddToQue_SetConditions(&jpg, deferred);
  EXPECT_FALSE(deferred);
}

}  // namespace
