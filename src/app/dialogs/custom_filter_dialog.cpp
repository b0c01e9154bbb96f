#include "app/dialogs/custom_filter_dialog.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "app/settings/settings_types.h"
#include "app/helpers/view_control_tables.h"
#include "app/settings/thumb_filter.h"
#include "app/widgets/lslider.h"
#include "platform/datetime.h"
#include "thumbs/core/ascii_text.h"
#include "thumbs/core/extension_tables.h"
#include "ui_tw_customfilter.h"

namespace {

// Value as a picker shows it; invalid for a value that is no calendar date of the years 1 to
// 9999 (stored settings are outside input).
QDateTime PickerDateTime(TDateTime Value) {
  constexpr TDateTime kFirstDay = -693593.0, kAfterLastDay = 2958466.0;
  if (!(Value >= kFirstDay && Value < kAfterLastDay)) return {};
  return tw::ToQDateTime(Value);
}

}  // namespace

TForm_CustomFilter::TForm_CustomFilter(QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TForm_CustomFilter>()) {
  ui->setupUi(this);
  CheckBox_EnableFormats = ui->CheckBox_EnableFormats;
  CheckListBox1 = ui->CheckListBox1;
  CheckBox_EnableDates = ui->CheckBox_EnableDates;
  RadioButton_FixedDates = ui->RadioButton_FixedDates;
  GroupBox_FixedRange = ui->GroupBox_FixedRange;
  DateTimePicker1 = ui->DateTimePicker1;
  DateTimePicker2 = ui->DateTimePicker2;
  RadioButton_MoreRecent = ui->RadioButton_MoreRecent;
  GroupBox_MoreRecent = ui->GroupBox_MoreRecent;
  Slider_MoreRecent = ui->Slider_MoreRecent;
  Label_MoreRecent = ui->Label_MoreRecent;
  Button_OK = ui->Button_OK;
  Button_Cancel = ui->Button_Cancel;
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) &
                 ~Qt::WindowContextHelpButtonHint);

  // The pickers show the short date only, but they hold a date and time: the time of day of a
  // stored range end is kept, since the filter compares it.
  for (QDateTimeEdit* picker : {DateTimePicker1, DateTimePicker2}) {
    picker->setDisplayFormat(tw::Formats().shortDateFormat);
    picker->setCalendarPopup(true);
    picker->setTimeSpec(Qt::LocalTime);
  }

  Slider_MoreRecent->BeginInit();
  Slider_MoreRecent->SetOrientation(orHorz);
  Slider_MoreRecent->SetMinValue(1);
  Slider_MoreRecent->SetMaxValue(10);
  Slider_MoreRecent->EndInit();
  Slider_MoreRecent->SetIncrement(1);
  Slider_MoreRecent->SetSliderPos(10);
  // Only the changing event is set: the slider calls it for clicks and the wheel as well.
  Slider_MoreRecent->OnChanging = [this](QObject*, int&, TSlider) { UpdateRecentLabel(); };

  connect(RadioButton_FixedDates, &QRadioButton::clicked, this, [this] { UpdateRecentLabel(); });
  connect(RadioButton_MoreRecent, &QRadioButton::clicked, this, [this] { UpdateRecentLabel(); });
  connect(Button_OK, &QPushButton::clicked, this, [this] { Button_OKClick(); });
  connect(Button_Cancel, &QPushButton::clicked, this, [this] { Button_CancelClick(); });

  SetExtensions(TW_CustomFilterExtensions({}));
  UpdateRecentLabel();
}

TForm_CustomFilter::~TForm_CustomFilter() = default;

void TForm_CustomFilter::SetExtensions(const QStringList& Extensions) {
  QStringList sorted = Extensions;
  // QListWidget sorts by case; the list is sorted as the user reads it.
  std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
    return tw::AsciiToLower(a) < tw::AsciiToLower(b);
  });
  CheckListBox1->setSortingEnabled(false);
  CheckListBox1->setUpdatesEnabled(false);
  CheckListBox1->clear();
  for (const QString& ext : sorted) {
    auto* item = new QListWidgetItem(ext, CheckListBox1);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  CheckListBox1->setUpdatesEnabled(true);
}

void TForm_CustomFilter::CheckExtensions(const QStringList& Extensions) {
  for (int i = 0; i < CheckListBox1->count(); ++i) {
    QListWidgetItem* item = CheckListBox1->item(i);
    const bool listed = std::any_of(Extensions.begin(), Extensions.end(), [item](const QString& e) {
      return TW_ExtensionsEqual(item->text(), e);
    });
    if (listed) item->setCheckState(Qt::Checked);
  }
}

QStringList TForm_CustomFilter::ListedExtensions() const {
  QStringList texts;
  for (int i = 0; i < CheckListBox1->count(); ++i) texts << CheckListBox1->item(i)->text();
  return texts;
}

QStringList TForm_CustomFilter::CheckedExtensions() const {
  QStringList texts;
  for (int i = 0; i < CheckListBox1->count(); ++i)
    if (CheckListBox1->item(i)->checkState() == Qt::Checked)
      texts << CheckListBox1->item(i)->text();
  return texts;
}

void TForm_CustomFilter::UpdateRecentLabel() {
  if (const auto label = TW_RecencyLabelOfPosition(Slider_MoreRecent->SliderPos()))
    Label_MoreRecent->setText(*label);
  const bool fixed = RadioButton_FixedDates->isChecked();
  GroupBox_FixedRange->setEnabled(fixed);
  GroupBox_MoreRecent->setEnabled(!fixed);
}

void TForm_CustomFilter::Button_OKClick() { done(kApply); }
void TForm_CustomFilter::Button_CancelClick() { done(kCancel); }

void TForm_CustomFilter::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Setting the slider's position fires nothing, so the label is brought up to date here.
  UpdateRecentLabel();
}

QStringList TW_CustomFilterExtensions(const QStringList& CustomExtensions) {
  QStringList texts;
  texts.reserve(int(ReadableExtensions.size()) + CustomExtensions.size());
  for (QStringView ext : ReadableExtensions) texts << ext.toString();
  for (const QString& ext : CustomExtensions) texts << TW_NormalizedExtension(ext);
  return texts;
}

void TW_FillCustomFilterDialog(TForm_CustomFilter& Dialog, const TTW_SearchCompareFilter& Filter,
                               const QStringList& CustomExtensions) {
  Dialog.CheckBox_EnableFormats->setChecked(Filter.EnableFormats);
  Dialog.CheckBox_EnableDates->setChecked(Filter.EnableDates);
  if (Filter.DateFilterType == 0) Dialog.RadioButton_FixedDates->setChecked(true);
  if (Filter.DateFilterType == 1) Dialog.RadioButton_MoreRecent->setChecked(true);
  // A date the pickers cannot show (missing or unreadable) leaves the picker's own.
  const QDateTime start = PickerDateTime(Filter.DateStart);
  const QDateTime end = PickerDateTime(Filter.DateEnd);
  if (start.isValid()) Dialog.DateTimePicker1->setDateTime(start);
  if (end.isValid()) Dialog.DateTimePicker2->setDateTime(end);
  if (Filter.DateMoreRecent_Type <= 9)
    Dialog.Slider_MoreRecent->SetSliderPos(Filter.DateMoreRecent_Type + 1);
  Dialog.SetExtensions(TW_CustomFilterExtensions(CustomExtensions));
  QStringList formats;
  for (const TTW_FilterFormat& f : Filter.Formats) formats << f.Extension;
  Dialog.CheckExtensions(formats);
  Dialog.UpdateRecentLabel();
}

void TW_ReadCustomFilterDialog(const TForm_CustomFilter& Dialog, TTW_SearchCompareFilter& Filter) {
  Filter.EnableFormats = Dialog.CheckBox_EnableFormats->isChecked();
  Filter.EnableDates = Dialog.CheckBox_EnableDates->isChecked();
  Filter.DateFilterType = Dialog.RadioButton_FixedDates->isChecked() ? 0 : 1;
  Filter.DateStart = tw::FromQDateTime(Dialog.DateTimePicker1->dateTime());
  Filter.DateEnd = tw::FromQDateTime(Dialog.DateTimePicker2->dateTime());
  const int position = Dialog.Slider_MoreRecent->SliderPos();
  if (position >= 1 && position <= 10) Filter.DateMoreRecent_Type = std::uint8_t(position - 1);
  Filter.ClearFormats();
  for (const QString& ext : Dialog.CheckedExtensions()) Filter.AddFormat(ext);
}
