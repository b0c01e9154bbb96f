// The side panels: docking, own windows and layouts.
#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QToolButton>

#include <memory>

#include "app/frames/frame_hosting.h"
#include "app/frames/side_panel_frame.h"
#include "app/frames/side_panels.h"
#include "app/frames/widget_side_frame.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/skins/skins.h"
#include "app/startup/global_objects.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

// The design sizes of the two frames, for a frame that is not built yet.
constexpr QSize kOptionsFrameSize(412, 219);
constexpr QSize kPreviewFrameSize(250, 170);

// The inner window around the grid. The side frames outlive the main window, so when it is
// destroyed without having been closed (DetachFrames takes the frames out at a close), the
// frames are taken out of the docks and their windows before Qt deletes the children.
class GridDockWindow final : public QMainWindow {
 public:
  using QMainWindow::QMainWindow;
  ~GridDockWindow() override {
    for (const QPointer<QWidget>& frame : Frames)
      if (frame) frame->setParent(nullptr);
  }
  QPointer<QWidget> Frames[2];
};

}  // namespace

// What the window owns for its side panels: the inner window around the grid, the frames'
// hosting and the panels themselves. A child of the window, so it goes with it.
class TW_MainFormDocks final : public QObject {
 public:
  explicit TW_MainFormDocks(QObject* Parent) : QObject(Parent) {}
  QMainWindow* Inner = nullptr;
  // A frame the window has not been given yet is stood in for by an empty one of its size.
  std::unique_ptr<QWidget> OptionsStandIn, PreviewStandIn;
  std::unique_ptr<TW_SidePanelFrame> OptionsFrame, PreviewFrame;
  std::unique_ptr<TW_SidePanels> Panels;
};

namespace {

// The hosting of one frame: a frame that hosts itself is passed through; one that does not is
// hosted as a plain widget; a missing one is stood in for.
std::unique_ptr<TW_SidePanelFrame> HostingOf(QWidget* Frame, std::unique_ptr<QWidget>& StandIn,
                                            QSize Size, TTW_Observer& Observer,
                                            const QString& Name, TTW_FormLayout& Layout,
                                            const QString& Title) {
  if (auto* hosted = dynamic_cast<TW_HostedFrame*>(Frame))
    return std::make_unique<TW_SideFrameOf<TW_HostedFrame>>(*hosted);
  if (!Frame) {
    StandIn = std::make_unique<QWidget>();
    StandIn->setObjectName(Name);
    StandIn->resize(Size);
    Frame = StandIn.get();
  }
  return std::make_unique<TW_WidgetSideFrame>(*Frame, Observer, Name, Layout, Title);
}

}  // namespace

TW_SidePanels* TTW_MainForm::SidePanels() const { return Docks_ ? Docks_->Panels.get() : nullptr; }

QMainWindow* TTW_MainForm::ThumbsDockHost() const { return Docks_ ? Docks_->Inner : nullptr; }

void TTW_MainForm::SetUpDocks() {
  TTW_Observer& o = Observer();
  Docks_ = new TW_MainFormDocks(this);

  // The grid moves into an inner window inside its group box, so the docks surround the grid
  // rather than the whole window.
  auto* inner = new GridDockWindow(ui->GroupBox_Thumbs);
  inner->setWindowFlags(Qt::Widget);
  inner->setObjectName(QStringLiteral("Panel_ThumbsDocks"));
  if (QLayout* box = ui->GroupBox_Thumbs->layout()) delete box->replaceWidget(ui->Lumigrid1, inner);
  inner->setCentralWidget(ui->Lumigrid1);
  Docks_->Inner = inner;

  Docks_->OptionsFrame =
      HostingOf(ImportOptionsFrame, Docks_->OptionsStandIn, kOptionsFrameSize, o,
                kTW_ImportOptionsFrameName, o.OptionsDlgLayout, QStringLiteral("Import Options"));
  Docks_->PreviewFrame =
      HostingOf(ImportPreviewFrame, Docks_->PreviewStandIn, kPreviewFrameSize, o,
                kTW_ImportPreviewFrameName, o.ImportPreviewLayout, QStringLiteral("Import Preview"));
  inner->Frames[0] = Docks_->OptionsFrame->Widget();
  inner->Frames[1] = Docks_->PreviewFrame->Widget();
  Docks_->Panels = std::make_unique<TW_SidePanels>(*inner, *Docks_->OptionsFrame,
                                                   *Docks_->PreviewFrame, o);
  TW_SidePanels& panels = *Docks_->Panels;
  panels.FormLoaded = [this] { return FormLoaded; };
  panels.Restoring = [this] { return Restoring; };
  panels.BuildImportPreviewTree = [this] { RefreshImportPreview(); };
  panels.RefreshImportSummary = [this] { UpdateImportSummary(); };
  // A frame that moves into a window of its own (or back) wears the current skin there too.
  panels.ReapplySkin = [this](QWidget* Root) {
    if (!Root || !SkinEngine) return;
    if (Root != this) SkinEngine->Apply(Root, Observer().HasSkin, Observer().SkinCurrent);
    ApplySkinColours();
  };

  // The View menu's entries of the two frames.
  panels.AdoptActions(TW_SideFrame::Options,
                      {ui->MenuItem_ImportOptions_Show, ui->MenuItem_ImportOptions_ToggleEmbed,
                       ui->MenuItem_ImportOptions_AlignLeft, ui->MenuItem_ImportOptions_AlignTop,
                       ui->MenuItem_ImportOptions_AlignRight,
                       ui->MenuItem_ImportOptions_AlignBottom, nullptr});
  panels.AdoptActions(TW_SideFrame::Preview,
                      {ui->MenuItem_ImportPreview_Show, ui->MenuItem_ImportPreview_ToggleEmbed,
                       ui->MenuItem_ImportPReview_AlignLeft, ui->MenuItem_ImportPReview_AlignTop,
                       ui->MenuItem_ImportPReview_AlignRight,
                       ui->MenuItem_ImportPReview_AlignBottom, nullptr});

  // The two buttons toggle the frames and stay down while they are shown (the button's own
  // toggle is put back to the setting once the command has run).
  const std::pair<QToolButton*, TW_SideFrame> buttons[] = {
      {ui->Button_ImportOptions, TW_SideFrame::Options}, {ui->Button_Preview, TW_SideFrame::Preview}};
  for (auto [button, which] : buttons) {
    QObject::connect(button, &QToolButton::clicked, this, [this, button = button, which = which] {
      TTW_Observer& o = Observer();
      if (o.NotifyEnabled) SidePanels()->ToggleFrame(which);
      button->setChecked(which == TW_SideFrame::Options ? o.ShowImportOptionsFrame
                                                        : o.ShowPreviewFrame);
    });
  }
  ui->Button_ImportOptions->setToolTip(QStringLiteral("Show / Hide Import Settings"));
  ui->Button_Preview->setToolTip(QStringLiteral("Show / Hide Import Preview"));

  // The quick panels, through their settings (the mirroring shows and hides them).
  QObject::connect(ui->MenuItem_View_QuickSubject, &QAction::triggered, this, [this] {
    TTW_Observer& o = Observer();
    if (o.NotifyEnabled) o.SetShowQuickSubject(!o.ShowQuickSubject);
  });
  QObject::connect(ui->MenuItem_View_QuickDescription, &QAction::triggered, this, [this] {
    TTW_Observer& o = Observer();
    if (o.NotifyEnabled) o.SetShowQuickDescription(!o.ShowQuickDescription);
  });
  QObject::connect(ui->Button_QuickSubject_Close, &QToolButton::clicked, this, [this] {
    TTW_Observer& o = Observer();
    if (o.NotifyEnabled) o.SetShowQuickSubject(false);
  });
  ui->Button_QuickSubject_Close->setToolTip(QStringLiteral("Close Quick Subject Panel"));
  // The description panel's close button closes it as the subject panel's does.
  QObject::connect(ui->Button_QuickDescription_Close, &QToolButton::clicked, this, [this] {
    TTW_Observer& o = Observer();
    if (o.NotifyEnabled) o.SetShowQuickDescription(false);
  });
}

void TTW_MainForm::ShowSidePanels() {
  if (SidePanels()) SidePanels()->ShowSidePanels();
}

void TTW_MainForm::SizeDocks(bool Options, bool Preview) {
  if (SidePanels()) SidePanels()->SizeDocks(Options, Preview);
}

void TTW_MainForm::HookFrameCallbacks() {
  if (SidePanels()) SidePanels()->HookFrameCallbacks();
}

void TTW_MainForm::DetachFrames() {
  if (SidePanels()) SidePanels()->DetachFrames();
}

void TTW_MainForm::RefreshSidePanels() {
  if (SidePanels()) SidePanels()->RefreshSidePanels();
}

void TTW_MainForm::ApplyDockLayoutToMenus() {
  if (!SidePanels()) return;
  SidePanels()->ApplyDockLayout();
  SidePanels()->MirrorSettings();
}
