#pragma once
// Asking the user for one line of text in a small stay-on-top window that can be placed next to
// the control that asked (the preset toolbar puts it at its own corner when a preset is added).
#include <QDialog>
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
namespace Ui {
class TFormInputQuery_EditText;
}

// What the query shows and, on Ok, what was entered.
struct TInputTextQueryOptions {
  QString Value;    // initial text of the edit; on Ok, the entered text
  QString Caption;  // window caption
  QString Prompt;   // prompt shown above the edit
};

// Where the next dialog is put each time it is activated. X or Y equal to KeepCoordinate leave
// that coordinate where the window is (by default centred on the main window).
struct TInputQueryModalHandler {
  static constexpr int KeepCoordinate = -1234;
  // The point is the dialog's top-left corner (0), its centre (1) or its bottom-right corner
  // (2); any other value acts as 0.
  int X = KeepCoordinate;
  int Y = KeepCoordinate;
  std::uint8_t Placement = 0;

  // Moves Dialog (a top-level window) to the requested place inside the usable area.
  void PlaceDialog(QWidget* Sender) const;
};

// The area the dialog is held in: the main window less 10 pixels of height when it is
// maximised, otherwise the screen less 60 pixels of height (room for a panel or task bar).
QSize InputQueryUsableArea(bool MainWindowMaximized, QSize MainWindowSize, QSize ScreenSize);

// One coordinate of the dialog's frame: Requested shifted by the placement (half the extent for
// 1, all of it for 2), then held inside 0 .. AreaExtent - DialogExtent, with 0 winning when the
// dialog is larger than the area. KeepCoordinate gives Current.
int InputQueryPlacedCoordinate(int Requested, std::uint8_t Placement, int DialogExtent,
                               int AreaExtent, int Current);

// The dialog: prompt, one edit and "Ok". The edit has the focus with its text selected, so typing
// replaces the proposed text; Return presses "Ok". There is no cancel button: Esc and closing
// the window cancel.
class TFormInputQuery_EditText : public QDialog {
 public:
  explicit TFormInputQuery_EditText(QWidget* Parent = nullptr);
  ~TFormInputQuery_EditText() override;

  void BitBtn1Click();  // modal result: Ok

  // The placement applied on every activation (see SetInputQueryPlacement).
  TInputQueryModalHandler Placement;

  // Components (created from the form file).
  QLabel* Label1 = nullptr;  // the prompt
  QLineEdit* Edit_Text = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "Ok"

 protected:
  bool event(QEvent* e) override;

 private:
  std::unique_ptr<Ui::TFormInputQuery_EditText> ui;
};

// Sets Dialog's placement request to Point and Placement; nothing when Dialog is null.
void SetInputQueryPlacement(TFormInputQuery_EditText* Dialog, QPoint Point, std::uint8_t Placement);

// Shows a fresh dialog modally over Parent's window (centred on it unless Point says
// otherwise) and frees it again. True when the user pressed Ok: Options.Value then holds the
// entered text; otherwise Options is untouched.
bool InputTextQuery(TInputTextQueryOptions& Options, QPoint Point, std::uint8_t Placement,
                    QWidget* Parent);
