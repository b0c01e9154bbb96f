// The picture preview window: opened by Act_OpenPicPreview (menu, double click on the grid),
// fed by thumb clicks (ShowClickedInPreview) while it is open, closed before the window's
// settings are saved.
#include <QAction>
#include <QEvent>
#include <QLabel>

#include "app/dialogs/tw_picpreview.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/startup/global_objects.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

// Closes the preview as the main window is asked to close, so that the preview stores its
// place while the settings are still to be saved (the main window saves them as it closes).
class PicPreviewCloser : public QObject {
 public:
  PicPreviewCloser(TTW_MainForm& Window) : QObject(&Window), window_(Window) {
    Window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == &window_ && Event->type() == QEvent::Close && !window_.JobGuard.Running())
      window_.ClosePicPreview();
    return false;
  }

 private:
  TTW_MainForm& window_;
};

}  // namespace

void TTW_MainForm::SetUpPicPreview() {
  connect(ui->Act_OpenPicPreview, &QAction::triggered, this, [this] { Act_OpenPicPreviewExecute(); });
  // The grid's double click triggers Act_OpenPicPreview (set with the grid's other events).
  ShowClickedInPreview = [this](TThumbEx* Clicked) { ShowPicPreviewFor(Clicked->FileName_Full); };
  new PicPreviewCloser(*this);
}

void TTW_MainForm::Act_OpenPicPreviewExecute() {
  if (!PicPreview) {
    PicPreview = new TTW_PicPreview_Form(UiServices, &Observer(), this);
    PicPreview->show();
  }
  if (const TThumbEx* clicked = Grid()->ClickedItem())
    PicPreview->ShowPicture(clicked->FileName_Full, Grid(), true);
}

void TTW_MainForm::ShowPicPreviewFor(const QString& FileName) {
  if (PicPreview) PicPreview->ShowPicture(FileName, Grid(), true);
}

void TTW_MainForm::ClosePicPreview() {
  if (!PicPreview) return;
  PicPreview->SaveLayout();  // now: the window frees itself only later
  PicPreview->close();
}
