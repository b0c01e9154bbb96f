// The advanced filter dialog: its extension list, the recency slider and label, the radio
// groups, and the filter settings taken into it and back.
#include "app/dialogs/custom_filter_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <limits>

#include "app/settings/settings_types.h"
#include "app/helpers/view_control_tables.h"
#include "app/widgets/lslider.h"
#include "platform/datetime.h"
#include "thumbs/core/ascii_text.h"

namespace {

// True when every neighbouring pair is in order after ASCII lower-casing. Equal neighbours such as
// ".jpg" and ".JPG" count as sorted, and an empty or one-item list passes.
bool SortedNoCase(const QStringList& L) {
  for (int i = 1; i < L.size(); ++i)
    if (tw::AsciiToLower(L[i - 1]) > tw::AsciiToLower(L[i])) return false;
  return true;
}

TEST(CustomFilterDialog, OpensWithTheStandardExtensionsSortedAndUnchecked) {
  TForm_CustomFilter dlg;
  EXPECT_EQ(dlg.windowTitle(), "Form_CustomFilter");
  const QStringList listed = dlg.ListedExtensions();
  // The standard list alone has 67 entries.
  EXPECT_EQ(listed.size(), 67);
  EXPECT_TRUE(SortedNoCase(listed));
  EXPECT_EQ(listed.first(), ".3fr");
  EXPECT_TRUE(dlg.CheckedExtensions().isEmpty());
  EXPECT_TRUE(dlg.RadioButton_FixedDates->isChecked());
  // At the starting position 10, within the range 1 to 10, the label reads "1 day".
  EXPECT_EQ(dlg.Slider_MoreRecent->SliderPos(), 10);
  EXPECT_EQ(dlg.Slider_MoreRecent->MinValue(), 1);
  EXPECT_EQ(dlg.Slider_MoreRecent->MaxValue(), 10);
  EXPECT_EQ(dlg.Label_MoreRecent->text(), "1 day");
  EXPECT_TRUE(dlg.GroupBox_FixedRange->isEnabled());
  EXPECT_FALSE(dlg.GroupBox_MoreRecent->isEnabled());
}

TEST(CustomFilterDialog, TheRadioButtonsEnableTheirGroup) {
  TForm_CustomFilter dlg;
  dlg.show();
  QTest::mouseClick(dlg.RadioButton_MoreRecent, Qt::LeftButton);
  EXPECT_FALSE(dlg.GroupBox_FixedRange->isEnabled());
  EXPECT_TRUE(dlg.GroupBox_MoreRecent->isEnabled());
  QTest::mouseClick(dlg.RadioButton_FixedDates, Qt::LeftButton);
  EXPECT_TRUE(dlg.GroupBox_FixedRange->isEnabled());
  EXPECT_FALSE(dlg.GroupBox_MoreRecent->isEnabled());
}

TEST(CustomFilterDialog, TheLabelFollowsTheSlider) {
  TForm_CustomFilter dlg;
  TTW_SearchCompareFilter filter;
  // Recency filtering, with type 2 shown as "3 months".
  filter.DateFilterType = 1;  // the slider's group is enabled
  filter.DateMoreRecent_Type = 2;
  TW_FillCustomFilterDialog(dlg, filter, {});
  dlg.show();
  EXPECT_EQ(dlg.Label_MoreRecent->text(), "3 months");
  // A click on the track steps the slider; its event brings the label along.
  dlg.resize(420, 400);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  TLSlider* s = dlg.Slider_MoreRecent;
  // The click lands near the track's right end, so the slider must step above 3. The label must
  // then equal TW_RecencyLabelOfPosition for the new position, or be empty when that gives none.
  QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() - 2, s->height() / 2));
  EXPECT_GT(s->SliderPos(), 3);
  EXPECT_EQ(dlg.Label_MoreRecent->text(), TW_RecencyLabelOfPosition(s->SliderPos()).value_or(""));
}

TEST(CustomFilterDialog, FillListsCustomExtensionsAndTicksTheStoredOnes) {
  TForm_CustomFilter dlg;
  TTW_SearchCompareFilter filter;
  filter.EnableFormats = true;
  filter.AddFormat(".jpg");
  filter.AddFormat(".xyz");
  TW_FillCustomFilterDialog(dlg, filter, {"xyz", ".JPG", "..Abc"});
  const QStringList listed = dlg.ListedExtensions();
  // 67 standard entries plus 3 custom ones. "xyz" merges with the stored ".xyz", "..Abc" is listed
  // as ".Abc", and ".JPG" is listed beside the standard ".jpg".
  EXPECT_EQ(listed.size(), 70);
  EXPECT_TRUE(SortedNoCase(listed));
  EXPECT_EQ(listed.count(".xyz"), 1);
  EXPECT_EQ(listed.count(".Abc"), 1);
  // Listed both as standard and as custom: twice, both ticked.
  EXPECT_EQ(dlg.CheckedExtensions(), (QStringList{".jpg", ".JPG", ".xyz"}));
  // ".Abc" is listed but not ticked, because the filter does not store it.
  EXPECT_TRUE(dlg.CheckBox_EnableFormats->isChecked());
  // EnableDates was never set, so its box stays clear.
  EXPECT_FALSE(dlg.CheckBox_EnableDates->isChecked());
}

TEST(CustomFilterDialog, SettingsGoInAndComeBackUnchanged) {
  TForm_CustomFilter dlg;
  TTW_SearchCompareFilter filter;
  filter.Type = 6;
  filter.EnableFormats = true;
  filter.EnableDates = true;
  filter.DateFilterType = 1;
  filter.DateMoreRecent_Type = 4;
  // Times with seconds check that the pickers carry the full time of day both ways.
  filter.DateStart = tw::EncodeDateTime(2024, 5, 1, 10, 30, 15);
  filter.DateEnd = tw::EncodeDateTime(2024, 5, 31, 23, 59, 59);
  filter.AddFormat(".cr2");
  filter.AddFormat(".jpg");
  TW_FillCustomFilterDialog(dlg, filter, {});
  EXPECT_TRUE(dlg.RadioButton_MoreRecent->isChecked());
  // Recency type 4 is shown as "1 month".
  EXPECT_EQ(dlg.Label_MoreRecent->text(), "1 month");
  TTW_SearchCompareFilter back;
  back.Type = 3;
  TW_ReadCustomFilterDialog(dlg, back);
  EXPECT_EQ(back.Type, 3);  // the filter list's choice is not the dialog's
  back.Type = filter.Type;
  // With Type put back, every other setting, including dates and formats, must survive the round
  // trip.
  EXPECT_EQ(back, filter);
}

TEST(CustomFilterDialog, TheDatePickersKeepTheTimeOfDay) {
  TForm_CustomFilter dlg;
  TTW_SearchCompareFilter filter;
  filter.DateStart = tw::EncodeDateTime(2024, 5, 1, 10, 30, 15);
  filter.DateEnd = tw::EncodeDateTime(2024, 5, 31, 18, 45);
  TW_FillCustomFilterDialog(dlg, filter, {});
  // The user steps the day of each picker up by one, as the arrow keys do.
  for (QDateTimeEdit* picker : {dlg.DateTimePicker1, dlg.DateTimePicker2}) {
    picker->setCurrentSection(QDateTimeEdit::DaySection);
    picker->stepBy(1);
  }
  // And sets the end through the drop-down calendar.
  dlg.DateTimePicker2->setDate(QDate(2024, 6, 30));
  TW_ReadCustomFilterDialog(dlg, filter);
  // The day step moves 1 May to 2 May and keeps 10:30:15. For the end, setDate replaces the
  // stepped date with 30 June and keeps 18:45.
  EXPECT_EQ(filter.DateStart, tw::EncodeDateTime(2024, 5, 2, 10, 30, 15));
  EXPECT_EQ(filter.DateEnd, tw::EncodeDateTime(2024, 6, 30, 18, 45));
}

TEST(CustomFilterDialog, AbsurdStoredValuesLeaveTheFormsChoices) {
  TForm_CustomFilter dlg;
  const QDateTime before = dlg.DateTimePicker1->dateTime();
  TTW_SearchCompareFilter filter;
  // Each stored value is out of range: an unknown radio choice, an unknown recency type, NaN and
  // huge dates, and an empty extension.
  filter.DateFilterType = 7;
  filter.DateMoreRecent_Type = 200;
  filter.DateStart = std::numeric_limits<double>::quiet_NaN();
  filter.DateEnd = 1e300;
  filter.AddFormat("");
  TW_FillCustomFilterDialog(dlg, filter, {});
  // All of them are ignored, so the form keeps the choices it opened with.
  EXPECT_TRUE(dlg.RadioButton_FixedDates->isChecked());
  EXPECT_EQ(dlg.Slider_MoreRecent->SliderPos(), 10);
  EXPECT_EQ(dlg.DateTimePicker1->dateTime(), before);
  EXPECT_TRUE(dlg.CheckedExtensions().isEmpty());
}

TEST(CustomFilterDialog, ApplyAndCancelCloseWithTheirResults) {
  // Each pass builds a fresh dialog. Apply must end it with result 1 and Cancel with 2, and the
  // button captions stay unchanged.
  for (const auto& [apply, result] : {std::pair{true, 1}, std::pair{false, 2}}) {
    TForm_CustomFilter dlg;
    dlg.show();
    QTest::mouseClick(apply ? dlg.Button_OK : dlg.Button_Cancel, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), result);
    EXPECT_EQ(dlg.Button_OK->text(), "Apply");
    EXPECT_EQ(dlg.Button_Cancel->text(), "Cancel");
  }
}

}  // namespace
