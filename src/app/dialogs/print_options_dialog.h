#pragma once
// The print options dialog: which thumbnails to print (all visible, selected or checked), rows
// and columns per page, what is printed under each thumbnail, a drop shadow, the page size in
// millimetres, centimetres or inches, and where the pages go (a printer or a PDF file). It
// shows the page count at once by asking the grid's print processor to paginate, and keeps its
// options in the settings store under "TTW_PrintPrev_DLG_form" (the printer choice is not
// kept: every use starts on the default printer).
//
// The main window's print command creates a fresh dialog, hands it the grid, shows it modally
// and, on "Print" (result 1), prints with its options (print_thumbnails.h); "Cancel" gives 2
// and closing the window 0. The options are stored when the dialog is destroyed, whatever
// the result.
#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>

#include "app/settings/registry_values.h"
#include "thumbs/core/thumbs_print_page.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;
class TLumigrid;
class TLumigridPrintProcessor;
namespace Ui {
class TTW_PrintPrev_DLG_form;
}

// Length units of the page size.
enum : std::uint8_t { kUnitMm = 0, kUnitCm = 1, kUnitInch = 2 };

// Value in FromUnit expressed in ToUnit; any pair with a code above 2 gives Value unchanged.
double ConvertLength(std::uint8_t FromUnit, std::uint8_t ToUnit, double Value);

struct TW_PrintPageSize {
  double PageWidth = 21.0;  // in Units
  double PageHeight = 29.5;
  double PageWidthInches = 0;  // what is printed; follows the controls (not stored)
  double PageHeightInches = 0;
  int DPI = 200;
  std::uint8_t Units = kUnitCm;
};
inline constexpr TW_PrintPageSize PrintPageDefaults{};
// File name ticked, date, size and shadow not.
TThumbsPrintOptions PrintOptionDefaults();

// Where the pages go.
struct TW_PrintDestination {
  QString PrinterName;  // a printer of the system (empty: the default printer)
  bool ToPdfFile = false;  // a PDF file instead, chosen when printing
};

// Counts the pages of the chosen thumbnails; the dialog's view of the grid's print processor.
class TW_PrintPaginator {
 public:
  virtual ~TW_PrintPaginator() = default;
  // Lays out Rows x Cols thumbnails per page of the item set ListType (0 visible, 1 selected,
  // 2 checked) and gives the page count.
  virtual int Paginate(int Rows, int Cols, std::uint8_t ListType) = 0;
};

// The grid's print processor as a paginator (pick 2: no further restriction).
class TW_ProcessorPaginator final : public TW_PrintPaginator {
 public:
  explicit TW_ProcessorPaginator(TLumigridPrintProcessor& Processor) : processor_(Processor) {}
  int Paginate(int Rows, int Cols, std::uint8_t ListType) override;

 private:
  TLumigridPrintProcessor& processor_;
};

class TTW_PrintPrev_DLG_form : public QDialog {
 public:
  // Loads the stored options into the controls. A stored value of the wrong type keeps its
  // default and is named in LoadProblem (for the caller to tell the user).
  explicit TTW_PrintPrev_DLG_form(TW_Registry& Registry, QWidget* Parent = nullptr);
  // Stores the options.
  ~TTW_PrintPrev_DLG_form() override;

  // The stored values, in the order they are written (sub-key "TTW_PrintPrev_DLG_form").
  static std::span<const TW_ValueDescriptor<TTW_PrintPrev_DLG_form>> ValueTable();
  static const QString& RegistryKey();

  // The grid whose thumbnails are paginated (not owned); paginates at once.
  void SetBrowser(TLumigrid* Browser);
  // The same through any paginator (not owned); null: none.
  void SetPaginator(TW_PrintPaginator* Paginator);
  // DPI is kept with the options but neither shown nor used for printing.
  void HideDpiPanel();

  void LoadPrintSettings();
  void SavePrintSettings();
  // Reads every option control into the fields; repaginates when rows, columns or the pick
  // changed. Ignored while the stored options are put into the controls.
  void ObserveSettings();
  void ComboBox_PickModeChange();
  void Repaginate();
  void Button_PrintClick();  // result 1
  void btn_CloseClick();     // result 2

  TW_PrintDestination Destination() const;

  // ---- Fields
  TLumigrid* Browser = nullptr;
  TW_PrintPageSize PageSize = PrintPageDefaults;
  TThumbsPrintOptions PrintOptions = PrintOptionDefaults();
  int Rows = 8;
  int Cols = 6;
  int PageCount = 0;
  std::uint8_t PickMode = 0;  // 0 all visible, 1 selected, 2 checked
  bool LoadingPrintSettings = false;
  QString LoadProblem;  // the first stored value that could not be read; empty when none

  // ---- Controls (from the form)
  QLabel* Label_Pages = nullptr;
  QComboBox* ComboBox_PickMode = nullptr;
  QSpinBox* UpDown_Rows = nullptr;
  QSpinBox* UpDown_Cols = nullptr;
  QCheckBox* CheckBox_ShowFileName = nullptr;
  QCheckBox* CheckBox_ShowDate = nullptr;
  QCheckBox* CheckBox_ShowSize = nullptr;
  QCheckBox* CheckBox_DropShadow = nullptr;
  QComboBox* ComboBox_Units = nullptr;
  QDoubleSpinBox* Edit_Width = nullptr;
  QDoubleSpinBox* Edit_Height = nullptr;
  QWidget* Panel_DPI = nullptr;
  QSpinBox* UpDown_DPI = nullptr;
  QComboBox* ComboBox_Printer = nullptr;
  QPushButton* Button_Print = nullptr;
  QPushButton* btn_Close = nullptr;

 private:
  void FillPrinters();

  std::unique_ptr<Ui::TTW_PrintPrev_DLG_form> ui_;
  TW_Registry& registry_;
  std::unique_ptr<TW_ProcessorPaginator> ownPaginator_;
  TW_PrintPaginator* paginator_ = nullptr;
};
