// Hosting of the import options frame: in a dock panel of the main window, in its own window
// (TTW_Options_DLG_form) or nowhere, with the layouts kept in the settings.
#include <QCloseEvent>
#include <QDockWidget>
#include <QFrame>
#include <QVBoxLayout>

#include "app/frames/import_options_frame.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"
#include "app/widgets/window_bounds.h"

namespace {

constexpr QSize kDesignSize(412, 219);

}  // namespace

// ---- Hosting

QSize TTw_ImportOptionsFrame::FrameSize() const {
  // Asked each time: the contents' needs are known only once the frame has been shown.
  return kDesignSize.expandedTo(sizeHint());
}

QWidget* TTw_ImportOptionsFrame::CaptionStrip() const { return Panel_Caption; }

QWidget* TTw_ImportOptionsFrame::CreateWindowHost(QWidget* Parent) {
  return new TTW_Options_DLG_form(*this, Parent);
}

void TTw_ImportOptionsFrame::PutCaptionIntoFrame() {
  if (Panel_Caption->parentWidget() == this) return;
  if (auto* dock = qobject_cast<QDockWidget*>(Panel_Caption->parentWidget())) {
    // The dock keeps a title bar that shows nothing (the panels have no caption of their own),
    // one for all the times the frame leaves it.
    if (dock->titleBarWidget() == Panel_Caption) {
      const QString emptyName = QStringLiteral("TW_EmptyTitleBar");
      QWidget* empty = dock->findChild<QWidget*>(emptyName, Qt::FindDirectChildrenOnly);
      if (!empty) {
        empty = new QWidget(dock);
        empty->setObjectName(emptyName);
      }
      dock->setTitleBarWidget(empty);
    }
  }
  FrameLayout->insertWidget(0, Panel_Caption);
}

void TTw_ImportOptionsFrame::ShowIn(QWidget* Host) {
  if (!Host) return;
  if (Shown && host_ != Host) HideFrame();
  Shown = true;
  host_ = Host;
  if (auto* dock = qobject_cast<QDockWidget*>(Host)) {
    dock->setWidget(this);
  } else {
    setParent(Host);
    move(0, 0);
    resize(FrameSize());
  }
  setVisible(true);
  const QSize applied = FrameSize();
  ApplyLayout(true);
  if (TW_FrameHostKindOf(Host) == TW_FrameHostKind::Window)
    Host->show();
  else
    Host->setVisible(true);
  // What the contents need with the fonts in use is known only once they are shown.
  if (FrameSize() != applied) ApplyLayout(true);
  Observer.AddOpenForm(FrameName());
  LoadFromSettings();
  ReloadPresetNames();
  FillPresetCombo();
  if (OnShow) OnShow(this);
}

void TTw_ImportOptionsFrame::CloseFrame() {
  if (OnClose) OnClose(this);
  if (host_ && TW_FrameHostKindOf(host_) == TW_FrameHostKind::Window)
    host_->close();  // its close hides the frame and frees the window
  else
    HideFrame();
}

void TTw_ImportOptionsFrame::HideFrame() {
  if (!Shown) return;
  SaveLayout();
  PushToSettings(nullptr);
  try {
    Observer.SaveToRegistry();
  } catch (const TW_RegistryError& e) {
    ShowMessageIfError(e.message());
  }
  Observer.RemoveOpenForm(FrameName());
  setVisible(false);
  QWidget* host = host_;
  if (auto* dock = qobject_cast<QDockWidget*>(host)) {
    dock->setVisible(false);
    PutCaptionIntoFrame();
    if (dock->widget() == this) dock->setWidget(nullptr);
  }
  setParent(nullptr);
  host_ = nullptr;
  if (OnHide) OnHide(this);
  Shown = false;
}

void TTw_ImportOptionsFrame::Detach() {
  SaveLayout();
  OnShow = nullptr;
  OnClose = nullptr;
  // The caption strip lives in the dock's title bar while docked; it comes home before the
  // dock can be destroyed with it.
  PutCaptionIntoFrame();
}

void TTw_ImportOptionsFrame::ApplyLayout(bool ApplyLimits) {
  TTW_FormLayout& layout = Observer.OptionsDlgLayout;
  switch (TW_FrameHostKindOf(host_)) {
    case TW_FrameHostKind::Window:
      // The window's title bar stands in for the caption strip.
      PutCaptionIntoFrame();
      Panel_Caption->setVisible(false);
      resize(FrameSize());
      TW_RestoreWindowLayout(*host_, FrameSize(), layout, TW_WindowScreenSize(*host_));
      break;
    case TW_FrameHostKind::Panel: {
      auto* dock = static_cast<QDockWidget*>(host_.data());
      // The strip is the dock's drag handle and carries the close button.
      dock->setTitleBarWidget(Panel_Caption);
      Panel_Caption->setVisible(true);
      TW_RestorePanelLayout(*dock, FrameSize(), layout, ApplyLimits);
      break;
    }
    case TW_FrameHostKind::None:
      break;
  }
}

void TTw_ImportOptionsFrame::SaveLayout() {
  TTW_FormLayout& layout = Observer.OptionsDlgLayout;
  switch (TW_FrameHostKindOf(host_)) {
    case TW_FrameHostKind::Window:
      TW_SaveWindowLayout(*host_, layout, TW_WindowScreenSize(*host_));
      break;
    case TW_FrameHostKind::Panel:
      TW_SavePanelLayout(*static_cast<QDockWidget*>(host_.data()), layout);
      break;
    case TW_FrameHostKind::None:
      break;
  }
}

// ---- The frame's own window

TTW_Options_DLG_form::TTW_Options_DLG_form(TTw_ImportOptionsFrame& Frame, QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Frame(&Frame) {
  setObjectName(QStringLiteral("TW_Options_DLG_form"));
  setWindowTitle(QStringLiteral("Import Options"));
  setAttribute(Qt::WA_DeleteOnClose);
  // Opened at the screen centre; a saved position that fits the screen replaces it later.
  const QSize size = Frame.FrameSize();
  resize(size);
  const QSize screen = TW_WindowScreenSize(*this);
  if (screen.isValid())
    move((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2);
}

TTW_Options_DLG_form::~TTW_Options_DLG_form() {
  // The frame lives for the whole run: it never goes down with a window.
  if (Frame && Frame->parentWidget() == this) Frame->setParent(nullptr);
}

void TTW_Options_DLG_form::closeEvent(QCloseEvent* Event) {
  // Only while the frame is still inside: at exit it has been taken out already and its show
  // setting must survive.
  if (Frame && Frame->parentWidget() == this) Frame->HideFrame();
  Event->accept();
}
