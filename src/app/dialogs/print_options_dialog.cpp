#include "app/dialogs/print_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>

#include <array>
#include <cmath>

#include "thumbs/ui/lumigrid.h"
#include "thumbs/ui/lumigrid_print_processor.h"
#include "ui_tw_printprev_dlg.h"

namespace {

using Dlg = TTW_PrintPrev_DLG_form;
using Row = TW_ValueDescriptor<Dlg>;

bool IsPickOrUnitCode(int Code) { return Code >= 0 && Code <= 2; }

// The rows in the order they are written and read.
const std::array<Row, 11> kValues{{
    {u"PickMode", TW_ValueType::Integer, +[](Dlg& d) -> std::uint8_t& { return d.PickMode; }, 0,
     IsPickOrUnitCode},
    {u"Print_Width", TW_ValueType::Float,
     +[](Dlg& d) -> double& { return d.PageSize.PageWidth; }, PrintPageDefaults.PageWidth},
    {u"Print_Height", TW_ValueType::Float,
     +[](Dlg& d) -> double& { return d.PageSize.PageHeight; }, PrintPageDefaults.PageHeight},
    {u"DPI", TW_ValueType::Integer, +[](Dlg& d) -> int& { return d.PageSize.DPI; },
     PrintPageDefaults.DPI},
    // A unit code outside the list would select no unit at all: it keeps the current unit.
    {u"Unit_Length", TW_ValueType::Integer,
     +[](Dlg& d) -> std::uint8_t& { return d.PageSize.Units; }, int(PrintPageDefaults.Units),
     IsPickOrUnitCode},
    {u"NRows", TW_ValueType::Integer, +[](Dlg& d) -> int& { return d.Rows; }, 8},
    {u"NCols", TW_ValueType::Integer, +[](Dlg& d) -> int& { return d.Cols; }, 6},
    {u"PO_ShowName", TW_ValueType::Boolean,
     +[](Dlg& d) -> bool& { return d.PrintOptions.ShowFileName; }, true},
    {u"PO_ShowDate", TW_ValueType::Boolean,
     +[](Dlg& d) -> bool& { return d.PrintOptions.ShowFileDate; }, false},
    {u"PO_ShowSize", TW_ValueType::Boolean,
     +[](Dlg& d) -> bool& { return d.PrintOptions.ShowFileSize; }, false},
    {u"PO_DropShadows", TW_ValueType::Boolean,
     +[](Dlg& d) -> bool& { return d.PrintOptions.DropShadow; }, false},
}};

// Marks the controls as being filled from the stored options, also when a step throws.
class LoadingScope {
 public:
  explicit LoadingScope(bool& Flag) : flag_(Flag) { flag_ = true; }
  ~LoadingScope() { flag_ = false; }

 private:
  bool& flag_;
};

// The numbers of an up-down edit change only through its arrows (and arrow keys).
void MakeArrowsOnly(QSpinBox* Box) {
  if (auto* edit = Box->findChild<QLineEdit*>()) edit->setReadOnly(true);
}

}  // namespace

double ConvertLength(std::uint8_t FromUnit, std::uint8_t ToUnit, double Value) {
  constexpr double kTenth = 0.1, kCmPerInch = 2.54;
  if (FromUnit > 2 || ToUnit > 2) return Value;
  switch (FromUnit * 3 + ToUnit) {
    case kUnitMm * 3 + kUnitCm: return Value * kTenth;
    case kUnitMm * 3 + kUnitInch: return Value * kTenth / kCmPerInch;
    case kUnitCm * 3 + kUnitMm: return Value * 10;
    case kUnitCm * 3 + kUnitInch: return Value / kCmPerInch;
    case kUnitInch * 3 + kUnitMm: return Value * 10 * kCmPerInch;
    case kUnitInch * 3 + kUnitCm: return Value * kCmPerInch;
    default: return Value;  // the same unit
  }
}

TThumbsPrintOptions PrintOptionDefaults() {
  TThumbsPrintOptions o;
  o.ShowFileName = true;
  return o;
}

int TW_ProcessorPaginator::Paginate(int Rows, int Cols, std::uint8_t ListType) {
  processor_.SetLayout(Rows, Cols, ListType, 2);
  return processor_.PageCount;
}

std::span<const TW_ValueDescriptor<TTW_PrintPrev_DLG_form>> TTW_PrintPrev_DLG_form::ValueTable() {
  return kValues;
}

const QString& TTW_PrintPrev_DLG_form::RegistryKey() {
  static const QString key = QStringLiteral("TTW_PrintPrev_DLG_form");
  return key;
}

TTW_PrintPrev_DLG_form::TTW_PrintPrev_DLG_form(TW_Registry& Registry, QWidget* Parent)
    : QDialog(Parent), ui_(std::make_unique<Ui::TTW_PrintPrev_DLG_form>()), registry_(Registry) {
  ui_->setupUi(this);
  Label_Pages = ui_->Label_Pages;
  ComboBox_PickMode = ui_->ComboBox_PickMode;
  UpDown_Rows = ui_->UpDown_Rows;
  UpDown_Cols = ui_->UpDown_Cols;
  CheckBox_ShowFileName = ui_->CheckBox_ShowFileName;
  CheckBox_ShowDate = ui_->CheckBox_ShowDate;
  CheckBox_ShowSize = ui_->CheckBox_ShowSize;
  CheckBox_DropShadow = ui_->CheckBox_DropShadow;
  ComboBox_Units = ui_->ComboBox_Units;
  Edit_Width = ui_->Edit_Width;
  Edit_Height = ui_->Edit_Height;
  Panel_DPI = ui_->Panel_DPI;
  UpDown_DPI = ui_->UpDown_DPI;
  ComboBox_Printer = ui_->ComboBox_Printer;
  Button_Print = ui_->Button_Print;
  btn_Close = ui_->btn_Close;

  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  for (QSpinBox* box : {UpDown_Rows, UpDown_Cols, UpDown_DPI}) MakeArrowsOnly(box);
  FillPrinters();

  // User-only signals of the lists and check boxes; the number boxes change only by their
  // arrows, and programmatic changes come only from loading, which the handler ignores.
  for (QCheckBox* box : {CheckBox_ShowFileName, CheckBox_ShowDate, CheckBox_ShowSize,
                         CheckBox_DropShadow})
    connect(box, &QCheckBox::clicked, this, [this] { ObserveSettings(); });
  for (QSpinBox* box : {UpDown_Rows, UpDown_Cols, UpDown_DPI})
    connect(box, &QSpinBox::valueChanged, this, [this] { ObserveSettings(); });
  for (QDoubleSpinBox* box : {Edit_Width, Edit_Height})
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] { ObserveSettings(); });
  connect(ComboBox_Units, &QComboBox::activated, this, [this] { ObserveSettings(); });
  connect(ComboBox_PickMode, &QComboBox::activated, this, [this] { ComboBox_PickModeChange(); });
  connect(Button_Print, &QPushButton::clicked, this, [this] { Button_PrintClick(); });
  connect(btn_Close, &QPushButton::clicked, this, [this] { btn_CloseClick(); });

  try {
    LoadPrintSettings();
  } catch (const TW_RegistryError& e) {
    LoadProblem = e.message();
  }
  // The fields now hold what the controls show: values the controls could not take are back
  // in range, and the inch sizes exist even when the user prints without touching anything.
  ObserveSettings();
  Repaginate();
}

TTW_PrintPrev_DLG_form::~TTW_PrintPrev_DLG_form() {
  try {
    SavePrintSettings();
  } catch (const TW_RegistryError&) {
    // The store refused the transaction: the options stay as stored before. Nothing can be
    // told from a destructor, and losing print options harms no picture.
  }
}

void TTW_PrintPrev_DLG_form::FillPrinters() {
  const QString defaultPrinter = QPrinterInfo::defaultPrinterName();
  QStringList names = QPrinterInfo::availablePrinterNames();
  if (names.removeAll(defaultPrinter) > 0) names.prepend(defaultPrinter);
  for (const QString& name : names) ComboBox_Printer->addItem(name, name);
  ComboBox_Printer->addItem(QStringLiteral("PDF File"));  // no data: the PDF entry
  ComboBox_Printer->setCurrentIndex(0);
}

TW_PrintDestination TTW_PrintPrev_DLG_form::Destination() const {
  const QVariant printer = ComboBox_Printer->currentData();
  if (!printer.isValid()) return {QString(), true};
  return {printer.toString(), false};
}

void TTW_PrintPrev_DLG_form::LoadPrintSettings() {
  LoadingScope loading(LoadingPrintSettings);
  std::optional<TW_RegistryError> problem;
  {
    TW_Registry::Transaction tx(registry_, RegistryKey(), TW_Registry::Reading);
    try {
      TW_LoadValues(registry_, RegistryKey(), ValueTable(), *this);
    } catch (const TW_RegistryError& e) {
      problem = e;
    }
  }
  // A stored size that is no number at all cannot be shown: it keeps the default.
  if (!std::isfinite(PageSize.PageWidth)) PageSize.PageWidth = PrintPageDefaults.PageWidth;
  if (!std::isfinite(PageSize.PageHeight)) PageSize.PageHeight = PrintPageDefaults.PageHeight;

  ComboBox_PickMode->setCurrentIndex(PickMode);
  Edit_Width->setValue(PageSize.PageWidth);
  Edit_Height->setValue(PageSize.PageHeight);
  UpDown_DPI->setValue(PageSize.DPI);
  ComboBox_Units->setCurrentIndex(PageSize.Units);
  UpDown_Rows->setValue(Rows);
  UpDown_Cols->setValue(Cols);
  CheckBox_ShowFileName->setChecked(PrintOptions.ShowFileName);
  CheckBox_ShowDate->setChecked(PrintOptions.ShowFileDate);
  CheckBox_ShowSize->setChecked(PrintOptions.ShowFileSize);
  CheckBox_DropShadow->setChecked(PrintOptions.DropShadow);
  if (problem) throw *problem;
}

void TTW_PrintPrev_DLG_form::SavePrintSettings() {
  TW_Registry::Transaction tx(registry_, RegistryKey());
  TW_SaveValues(registry_, RegistryKey(), ValueTable(), *this);
  tx.Commit();
}

void TTW_PrintPrev_DLG_form::ObserveSettings() {
  if (LoadingPrintSettings) return;
  if (const int pick = ComboBox_PickMode->currentIndex(); pick >= 0 && pick <= 2)
    PickMode = std::uint8_t(pick);
  PageSize.PageWidth = Edit_Width->value();
  PageSize.PageHeight = Edit_Height->value();
  PageSize.DPI = UpDown_DPI->value();
  if (const int unit = ComboBox_Units->currentIndex(); unit >= 0 && unit <= 2)
    PageSize.Units = std::uint8_t(unit);
  // A unit change keeps the numbers: they are read in the unit now chosen.
  PageSize.PageWidthInches = ConvertLength(PageSize.Units, kUnitInch, PageSize.PageWidth);
  PageSize.PageHeightInches = ConvertLength(PageSize.Units, kUnitInch, PageSize.PageHeight);
  const bool layoutChanged = UpDown_Rows->value() != Rows || UpDown_Cols->value() != Cols;
  Rows = UpDown_Rows->value();
  Cols = UpDown_Cols->value();
  PrintOptions.ShowFileName = CheckBox_ShowFileName->isChecked();
  PrintOptions.ShowFileDate = CheckBox_ShowDate->isChecked();
  PrintOptions.ShowFileSize = CheckBox_ShowSize->isChecked();
  PrintOptions.DropShadow = CheckBox_DropShadow->isChecked();
  if (layoutChanged) Repaginate();
}

void TTW_PrintPrev_DLG_form::ComboBox_PickModeChange() {
  ObserveSettings();
  Repaginate();
}

void TTW_PrintPrev_DLG_form::SetBrowser(TLumigrid* Browser_) {
  Browser = Browser_;
  TLumigridPrintProcessor* processor = Browser ? Browser->PrintProcessor() : nullptr;
  ownPaginator_ = processor ? std::make_unique<TW_ProcessorPaginator>(*processor) : nullptr;
  paginator_ = ownPaginator_.get();
  Repaginate();
}

void TTW_PrintPrev_DLG_form::SetPaginator(TW_PrintPaginator* Paginator) {
  ownPaginator_.reset();
  paginator_ = Paginator;
  Repaginate();
}

void TTW_PrintPrev_DLG_form::HideDpiPanel() { Panel_DPI->hide(); }

void TTW_PrintPrev_DLG_form::Repaginate() {
  if (!paginator_) return;  // no grid yet: the label keeps its text
  PageCount = paginator_->Paginate(Rows, Cols, PickMode);
  Label_Pages->setText(QStringLiteral("Total N\u00b0 of Pages: %1").arg(PageCount));
}

void TTW_PrintPrev_DLG_form::Button_PrintClick() { done(1); }

void TTW_PrintPrev_DLG_form::btn_CloseClick() { done(2); }
