#pragma once
// The advanced filter: a check list of extensions, and either a fixed date range or a "more
// recent than" step. The dialog only shows and collects; TW_FillCustomFilterDialog puts the
// filter settings into it and TW_ReadCustomFilterDialog takes them back after "Apply".
#include <QDialog>
#include <QStringList>
#include <memory>

class QCheckBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TLSlider;
class TTW_SearchCompareFilter;
namespace Ui {
class TForm_CustomFilter;
}

class TForm_CustomFilter : public QDialog {
 public:
  explicit TForm_CustomFilter(QWidget* Parent = nullptr);
  ~TForm_CustomFilter() override;

  // Modal results of the two buttons.
  static constexpr int kApply = 1;
  static constexpr int kCancel = 2;

  // The extension list: Extensions appended unchecked, then sorted alphabetically without
  // regard to ASCII case (equal texts keep their order, so an extension listed twice stays
  // twice).
  void SetExtensions(const QStringList& Extensions);
  // Ticks every entry equal to one of Extensions (leading dots and ASCII case do not count).
  void CheckExtensions(const QStringList& Extensions);
  QStringList ListedExtensions() const;   // in list order
  QStringList CheckedExtensions() const;  // in list order

  // The label of the slider's position (positions outside 1..10 leave it) and the group of the
  // chosen radio button enabled, the other disabled.
  void UpdateRecentLabel();

  void Button_OKClick();      // modal result kApply
  void Button_CancelClick();  // modal result kCancel

  // Components (created from the form file).
  QCheckBox* CheckBox_EnableFormats = nullptr;
  QListWidget* CheckListBox1 = nullptr;
  QCheckBox* CheckBox_EnableDates = nullptr;
  QRadioButton* RadioButton_FixedDates = nullptr;
  QGroupBox* GroupBox_FixedRange = nullptr;
  QDateTimeEdit* DateTimePicker1 = nullptr;  // from
  QDateTimeEdit* DateTimePicker2 = nullptr;  // to
  QRadioButton* RadioButton_MoreRecent = nullptr;
  QGroupBox* GroupBox_MoreRecent = nullptr;
  TLSlider* Slider_MoreRecent = nullptr;  // 1 ("1 year") .. 10 ("1 day")
  QLabel* Label_MoreRecent = nullptr;
  QPushButton* Button_OK = nullptr;
  QPushButton* Button_Cancel = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::unique_ptr<Ui::TForm_CustomFilter> ui;
};

// The 67 standard extensions, then every custom extension (with exactly one leading dot) in
// list order: the entries the dialog lists for the main window.
QStringList TW_CustomFilterExtensions(const QStringList& CustomExtensions);

// Filter into Dialog: the two enable boxes, the radio button of DateFilterType (0 fixed range,
// 1 more recent; other values leave the form's choice), both dates with their time of day, the
// slider at DateMoreRecent_Type + 1 (values outside 0..9 leave it), the extension list of
// TW_CustomFilterExtensions with Filter's formats ticked, and the recency label.
void TW_FillCustomFilterDialog(TForm_CustomFilter& Dialog, const TTW_SearchCompareFilter& Filter,
                               const QStringList& CustomExtensions);

// Dialog into Filter (after "Apply"): the enable boxes, DateFilterType 0 for the fixed range and
// 1 otherwise, both dates, DateMoreRecent_Type from slider positions 1..10 (others leave it),
// and the ticked extensions in list order as the new format list. Filter.Type is not touched.
void TW_ReadCustomFilterDialog(const TForm_CustomFilter& Dialog, TTW_SearchCompareFilter& Filter);
