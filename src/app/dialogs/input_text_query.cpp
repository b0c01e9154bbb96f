#include "app/dialogs/input_text_query.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#include "ui_tw_inputquery_edittext.h"

QSize InputQueryUsableArea(bool MainWindowMaximized, QSize MainWindowSize, QSize ScreenSize) {
  if (MainWindowMaximized) return {MainWindowSize.width(), MainWindowSize.height() - 10};
  return {ScreenSize.width(), ScreenSize.height() - 60};
}

int InputQueryPlacedCoordinate(int Requested, std::uint8_t Placement, int DialogExtent,
                               int AreaExtent, int Current) {
  if (Requested == TInputQueryModalHandler::KeepCoordinate) return Current;
  int at = Requested;
  if (Placement == 1)
    at -= DialogExtent / 2;
  else if (Placement == 2)
    at -= DialogExtent;
  // The upper bound first, so that a dialog larger than the area starts at 0.
  return std::max(0, std::min(at, AreaExtent - DialogExtent));
}

void TInputQueryModalHandler::PlaceDialog(QWidget* Sender) const {
  if (!Sender || !Sender->isWindow()) return;
  QSize screen;
  if (const QScreen* primary = QGuiApplication::primaryScreen())
    screen = primary->geometry().size();
  const QWidget* main = Sender->parentWidget() ? Sender->parentWidget()->window() : nullptr;
  const QSize area =
      main ? InputQueryUsableArea(main->isMaximized(), main->frameGeometry().size(), screen)
           : InputQueryUsableArea(false, {}, screen);
  // The frame counts, as the user sees the window with it.
  const QRect frame = Sender->frameGeometry();
  const int left = InputQueryPlacedCoordinate(X, Placement, frame.width(), area.width(), frame.x());
  const int top =
      InputQueryPlacedCoordinate(Y, Placement, frame.height(), area.height(), frame.y());
  if (left != frame.x() || top != frame.y()) Sender->move(left, top);
}

TFormInputQuery_EditText::TFormInputQuery_EditText(QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TFormInputQuery_EditText>()) {
  ui->setupUi(this);
  Label1 = ui->Label1;
  Edit_Text = ui->Edit_Text;
  BitBtn1 = ui->BitBtn1;
  // A fixed pixel height, so the small window looks the same at any screen scaling.
  QFont f = font();
  f.setPixelSize(12);
  setFont(f);
  setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) &
                 ~Qt::WindowContextHelpButtonHint);
  setFixedSize(188, 86);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  // Keys go to the text: a blank typed must never land on "Ok" and press it. Return still
  // accepts, as "Ok" is the default button.
  BitBtn1->setDefault(true);
  Edit_Text->setFocus();
}

TFormInputQuery_EditText::~TFormInputQuery_EditText() = default;

void TFormInputQuery_EditText::BitBtn1Click() { accept(); }

bool TFormInputQuery_EditText::event(QEvent* e) {
  const bool handled = QDialog::event(e);
  // Placed on every activation; on showing too, for window systems that do not activate a new
  // window at once.
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) Placement.PlaceDialog(this);
  return handled;
}

void SetInputQueryPlacement(TFormInputQuery_EditText* Dialog, QPoint Point,
                            std::uint8_t Placement) {
  if (!Dialog) return;
  Dialog->Placement.X = Point.x();
  Dialog->Placement.Y = Point.y();
  Dialog->Placement.Placement = Placement;
}

bool InputTextQuery(TInputTextQueryOptions& Options, QPoint Point, std::uint8_t Placement,
                    QWidget* Parent) {
  // Built on the heap with a guard: the parent may close (and delete its children) while the
  // dialog's own event loop runs.
  QPointer<TFormInputQuery_EditText> dialog =
      new TFormInputQuery_EditText(Parent ? Parent->window() : nullptr);
  dialog->setWindowTitle(Options.Caption);
  dialog->Label1->setText(Options.Prompt);
  dialog->Edit_Text->setText(Options.Value);
  dialog->Edit_Text->selectAll();  // typing replaces the proposed text
  SetInputQueryPlacement(dialog, Point, Placement);
  const int result = dialog->exec();
  if (!dialog) return false;
  const bool ok = result == QDialog::Accepted;
  if (ok) Options.Value = dialog->Edit_Text->text();
  delete dialog;
  return ok;
}
