#include "app/frames/import_preview_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "app/frames/import_preview_frame.h"

TTW_ImportPreviewDLG_form::TTW_ImportPreviewDLG_form(TTw_ImportPreviewFrame& Frame,
                                                     QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint), frame_(&Frame) {
  setObjectName(QStringLiteral("TW_ImportPreviewDLG_form"));
  setWindowTitle(QStringLiteral("Import Preview"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  resize(334, 341);
  // At the screen centre; a saved placement, applied when the frame comes in, wins.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TTW_ImportPreviewDLG_form::~TTW_ImportPreviewDLG_form() {
  // However the window goes, it never takes the program's frame with it.
  if (frame_ && frame_->parentWidget() == this) frame_->setParent(nullptr);
}

TTw_ImportPreviewFrame* TTW_ImportPreviewDLG_form::Frame() const {
  return static_cast<TTw_ImportPreviewFrame*>(frame_.data());
}

void TTW_ImportPreviewDLG_form::closeEvent(QCloseEvent* Event) {
  // Only while the frame is still inside: at exit it has been taken out already, and the
  // setting that shows it must survive for the next start.
  if (frame_ && frame_->parentWidget() == this) Frame()->HideFrame();
  Event->accept();  // WA_DeleteOnClose releases the window
}
