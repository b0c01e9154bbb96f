#include "app/dialogs/tw_picpreview.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/helpers/tw_ui_services.h"
#include "app/settings/observer.h"
#include "app/widgets/window_bounds.h"
#include "platform/rounding.h"
#include "thumbs/core/load_pic_thread.h"
#include "thumbs/ui/lumigrid.h"
#include "thumbs/ui/lumigrid_picture_view.h"
#include "ui_tw_picpreview.h"

namespace {

// Zoom steps of the wheel come in bursts: one sharper load after the last of them.
constexpr int kSharpenDelayMs = 150;

QString NamePart(const QString& FileName) {
  return FileName.mid(FileName.lastIndexOf(QLatin1Char('/')) + 1);
}

QSize Transposed(QSize Size) { return QSize(Size.height(), Size.width()); }

bool IsTurnedAQuarter(std::uint8_t Mark) {
  return Mark == rotClockwise || Mark == rotCounterClockwise;
}

}  // namespace

int TW_PreviewStep::Target(int Position, int Count, std::uint8_t Direction) {
  if (Direction == 1) return CanGoBack(Position, Count) ? Position - 1 : -2;
  return CanGoForward(Position, Count) ? Position + 1 : -2;
}

TTW_PicPreview_Form::TTW_PicPreview_Form(TW_UiServices& Ui, TTW_Observer* Settings,
                                         QWidget* Parent)
    : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint),
      ui_(Ui),
      settings_(Settings),
      form_(std::make_unique<Ui::TTW_PicPreview_Form>()) {
  form_->setupUi(this);
  setAttribute(Qt::WA_DeleteOnClose);
  ProgressBar1 = form_->ProgressBar1;
  StatusBar1 = form_->StatusBar1;
  Label_BrowseMode = form_->Label_BrowseMode;
  button_BrowsePrev = form_->button_BrowsePrev;
  button_BrowseNext = form_->button_BrowseNext;
  BitBtn1 = form_->BitBtn1;
  BitBtn2 = form_->BitBtn2;
  Button_Edit = form_->Button_Edit;

  ImageEnView1 = new TLumigrid_PictureView(form_->Panel_View);
  auto* viewLayout = new QVBoxLayout(form_->Panel_View);
  viewLayout->setContentsMargins(0, 0, 0, 0);
  viewLayout->addWidget(ImageEnView1);
  ImageEnView1->OnResize = TLumigrid_PictureView::ResizeRule::FitWhenSmaller;
  ImageEnView1->OnViewChange = [this] {
    UpdateStatusText();
    CheckResolution();
  };

  statusLabel_ = new QLabel(StatusBar1);
  StatusBar1->addWidget(statusLabel_, 1);

  sharpen_ = new QTimer(this);
  sharpen_->setSingleShot(true);
  sharpen_->setInterval(kSharpenDelayMs);
  connect(sharpen_, &QTimer::timeout, this, [this] { Sharpen(); });

  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(Button_Edit, &QPushButton::clicked, this, [this] { Button_EditClick(); });
  connect(button_BrowsePrev, &QToolButton::clicked, this, [this] { button_BrowsePrevClick(); });
  connect(button_BrowseNext, &QToolButton::clicked, this, [this] { button_BrowseNextClick(); });

  resize(413, 386);
  SetNavigationMode(0);
  UpdateStatusText();
}

TTW_PicPreview_Form::~TTW_PicPreview_Form() {
  // The running load ends on its own; nothing of it may reach this window any more.
  if (PreviewLoadThread) PreviewLoadThread->Cancel();
  PreviewLoadThread = nullptr;
  SaveLayout();
}

void TTW_PicPreview_Form::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  if (placed_) return;
  placed_ = true;
  if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(s->availableGeometry().center());
    move(frame.topLeft());
  }
}

TThumbEx* TTW_PicPreview_Form::ShownItem() const {
  return Browser ? Browser->FindVisibleItem(FileName) : nullptr;
}

int TTW_PicPreview_Form::VisibleIndexOfShownFile() const {
  if (!Browser) return -1;
  // The grid may have been re-sorted, filtered or browsed anew since the index was taken: the
  // shown file's own place counts, or -1 when it is no longer visible.
  const TThumbEx* atIndex = Browser->GetVisibleItem(ShownIndex);
  if (atIndex && atIndex->FileName_Full == FileName) return ShownIndex;
  return Browser->FindVisibleIndex(FileName);
}

// ---- Showing a picture -----------------------------------------------------------------------

void TTW_PicPreview_Form::ShowPicture(const QString& FileName_, TLumigrid* Browser_,
                                      bool SetIndex) {
  if (!Browser_) return;
  Browser = Browser_;
  FileName = FileName_;
  ++generation_;
  const TThumbEx* item = Browser_->FindVisibleItem(FileName);
  if (SetIndex) {
    ShownIndex = item ? Browser_->IndexOfVisibleItem(item) : -1;
    SetNavigationMode(Browser_->SelectedCount() >= 2 ? 1 : 0);
  }
  UpdateStatusText();
  ImageEnView1->SetMessage(QString());  // a problem of the picture before
  // Shown first, so that the view has its size when the load asks what it must cover.
  show();
  if (QLayout* l = layout()) l->activate();
  ProgressBar1->setValue(0);
  if (item && item->IsDeviceItem) {
    Button_Edit->setEnabled(false);
    if (PreviewLoadThread) PreviewLoadThread->Cancel();
    PreviewLoadThread = nullptr;
    // The window paints before the synchronous fetch; a newer picture asked for meanwhile
    // makes this one moot.
    const std::uint64_t asked = generation_;
    QTimer::singleShot(0, this, [this, asked] {
      if (asked == generation_) LoadDevicePicture();
    });
  } else {
    Button_Edit->setEnabled(true);
    LoadPicture();
  }
  // A picture that cannot be decoded never delivers: the arrows follow the new position now.
  UpdateNavigationButtons();
}

void TTW_PicPreview_Form::LoadPicture() {
  if (!QFileInfo(FileName).isFile()) {
    if (PreviewLoadThread) PreviewLoadThread->Cancel();
    PreviewLoadThread = nullptr;
    ShowProblem(QStringLiteral("The picture \"%1\" no longer exists.").arg(NamePart(FileName)));
    return;
  }
  // What the view can show: its own size, in the stored picture's orientation.
  const QSizeF view = QSizeF(ImageEnView1->size()) * ImageEnView1->devicePixelRatioF();
  QSize box(int(std::ceil(view.width())), int(std::ceil(view.height())));
  const TThumbEx* item = ShownItem();
  if (item && IsTurnedAQuarter(item->Rotation)) box = Transposed(box);
  StartLoad(box, false);
}

void TTW_PicPreview_Form::StartLoad(QSize Box, bool Sharper) {
  if (PreviewLoadThread) PreviewLoadThread->Cancel();
  auto* thread = new TLumigrid_LoadPicThread();
  thread->TargetWidth = Box.width();
  thread->TargetHeight = Box.height();
  thread->DecodeFile = DecodeFile;
  // The thread calls these on the main thread while it is alive, so it may be named in them.
  thread->OnLoaded = [this, thread](const QImage& Bitmap, const QString& LoadedName) {
    PictureLoaded(Bitmap, LoadedName, thread->PictureSize);
  };
  thread->OnProgress = [this](QObject* Sender, int Percent) { LoadProgress(Sender, Percent); };
  thread->OnFinished = [this, thread](bool Ok) { LoadFinished(Ok, thread->FileName); };
  PreviewLoadThread = thread;
  loadSharper_ = Sharper;
  loadBox_ = Box;
  thread->LoadFile(FileName);
}

void TTW_PicPreview_Form::LoadProgress(QObject*, int Percent) { ProgressBar1->setValue(Percent); }

void TTW_PicPreview_Form::PictureLoaded(const QImage& Bitmap, const QString& FileName_,
                                        QSize FullSize) {
  // A picture the user has moved on from.
  if (FileName_ != FileName) return;
  const TThumbEx* item = ShownItem();
  const std::uint8_t mark = item ? item->Rotation : std::uint8_t(rotNone);
  try {
    QImage picture = Bitmap;
    QSize full = FullSize.isEmpty() ? Bitmap.size() : FullSize;
    // The pending turn of the thumb, shown but not applied to the file.
    if (mark == rotClockwise) picture = tw::Rotate(picture, 270);
    if (mark == rotCounterClockwise) picture = tw::Rotate(picture, 90);
    if (IsTurnedAQuarter(mark)) full = Transposed(full);
    const bool sharper = loadSharper_ && heldName_ == FileName && heldMark_ == mark &&
                         ImageEnView1->FullSize() == full;
    heldName_ = picture.isNull() ? QString() : FileName;
    heldMark_ = mark;
    heldReduced_ = !picture.isNull() && picture.size() != full;
    if (sharper)
      ImageEnView1->ReplaceResolution(picture);
    else
      ImageEnView1->SetPicture(picture, full);
    if (picture.isNull())
      ImageEnView1->SetMessage(
          QStringLiteral("The picture \"%1\" cannot be read.").arg(NamePart(FileName)));
  } catch (...) {
    // A picture that cannot be shown leaves the view as it was.
  }
  ProgressBar1->setValue(0);
  UpdateNavigationButtons();
}

void TTW_PicPreview_Form::LoadFinished(bool Ok, const QString& LoadedName) {
  PreviewLoadThread = nullptr;
  const bool sharper = loadSharper_;
  loadSharper_ = false;
  loadBox_ = QSize();
  if (Ok || LoadedName != FileName) return;
  ProgressBar1->setValue(0);
  // A sharper decode that failed leaves the reduced one on view.
  if (!sharper || heldName_ != FileName)
    ShowProblem(QStringLiteral("The picture \"%1\" cannot be read.").arg(NamePart(FileName)));
}

void TTW_PicPreview_Form::LoadDevicePicture() {
  TLumigrid* grid = Browser;
  if (!grid) return;
  const TThumbEx* item = ShownItem();
  if (!item || !item->IsDeviceItem) {
    ShowProblem(QStringLiteral("The picture \"%1\" is no longer listed.").arg(NamePart(FileName)));
    return;
  }
  tw::CameraDevice* camera = grid->WiaIO();
  if (!camera) {
    ShowProblem(QStringLiteral("The camera of \"%1\" is no longer connected.")
                    .arg(NamePart(FileName)));
    return;
  }
  const tw::CameraItemRef ref = item->DeviceItem;
  QString error;
  const QImage picture = camera->TransferToImage(ref, &error);
  if (picture.isNull()) {
    QString text = QStringLiteral("The picture \"%1\" could not be fetched from the camera.")
                       .arg(NamePart(FileName));
    if (!error.isEmpty()) text += QLatin1Char(' ') + error;
    ShowProblem(text);
    return;
  }
  heldName_ = FileName;
  heldMark_ = rotNone;
  heldReduced_ = false;
  ImageEnView1->SetPicture(picture);
  UpdateNavigationButtons();
}

void TTW_PicPreview_Form::ShowProblem(const QString& Text) {
  heldName_.clear();
  heldReduced_ = false;
  ImageEnView1->Clear();
  ImageEnView1->SetMessage(Text);
  ProgressBar1->setValue(0);
}

// ---- Sharper decodes -------------------------------------------------------------------------

QSize TTW_PicPreview_Form::NeededBox(double Zoom) const {
  const QSize full = ImageEnView1->FullSize();
  const double scale = Zoom * ImageEnView1->devicePixelRatioF();
  QSize box(int(std::ceil(full.width() * scale)), int(std::ceil(full.height() * scale)));
  if (box.width() >= full.width() || box.height() >= full.height()) return QSize();
  return IsTurnedAQuarter(heldMark_) ? Transposed(box) : box;
}

bool TTW_PicPreview_Form::SharperNeeded(QSize* Box) const {
  if (!heldReduced_ || heldName_ != FileName) return false;
  const QSize held = ImageEnView1->Picture().size();
  const QSizeF drawn = ImageEnView1->DrawnSize() * ImageEnView1->devicePixelRatioF();
  // Both as shown (the held picture is already turned).
  if (drawn.width() <= held.width() + 0.5 && drawn.height() <= held.height() + 0.5) return false;
  const QSize needed = NeededBox(ImageEnView1->Zoom());
  // A sharper load that covers what is needed runs already.
  if (PreviewLoadThread && loadSharper_ &&
      (loadBox_.isEmpty() || (!needed.isEmpty() && loadBox_.width() >= needed.width() &&
                              loadBox_.height() >= needed.height())))
    return false;
  *Box = needed;
  return true;
}

void TTW_PicPreview_Form::CheckResolution() {
  QSize box;
  if (SharperNeeded(&box)) sharpen_->start();  // (re)started: the zoom may still be moving
}

void TTW_PicPreview_Form::Sharpen() {
  QSize box;
  if (SharperNeeded(&box)) StartLoad(box, true);
}

// ---- Buttons, status and stepping --------------------------------------------------------------

void TTW_PicPreview_Form::BitBtn1Click() { ImageEnView1->FitToWindow(); }

void TTW_PicPreview_Form::BitBtn2Click() {
  ImageEnView1->SetZoom(1.0);
  // The user asked for the file's own pixels: no reason to wait for more zoom steps.
  sharpen_->stop();
  Sharpen();
}

void TTW_PicPreview_Form::Button_EditClick() {
  if (!FileName.isEmpty()) ui_.OpenFile(FileName);
}

QString TTW_PicPreview_Form::StatusText() const { return statusLabel_->text(); }

void TTW_PicPreview_Form::UpdateStatusText() {
  statusLabel_->setText(QStringLiteral("Preview: %1  Zoom: %2%")
                            .arg(NamePart(FileName))
                            .arg(tw::Round(ImageEnView1->Zoom() * 100)));
}

void TTW_PicPreview_Form::SetNavigationMode(std::uint8_t Mode) {
  NavigationMode = Mode;
  Label_BrowseMode->setText(Mode != 0 ? QStringLiteral("[Selected]")
                                      : QStringLiteral("[All Files]"));
  UpdateNavigationButtons();
}

void TTW_PicPreview_Form::UpdateNavigationButtons() {
  TLumigrid* grid = Browser;
  if (!grid) {
    button_BrowsePrev->setEnabled(false);
    button_BrowseNext->setEnabled(false);
    return;
  }
  ShownIndex = VisibleIndexOfShownFile();
  int position = ShownIndex;
  int count = grid->VisibleCount();
  if (NavigationMode != 0) {
    position = grid->Lists().VisibleToSelectedIndex(ShownIndex);
    count = grid->SelectedCount();
  }
  button_BrowsePrev->setEnabled(TW_PreviewStep::CanGoBack(position, count));
  button_BrowseNext->setEnabled(TW_PreviewStep::CanGoForward(position, count));
}

void TTW_PicPreview_Form::NavigatePicture(std::uint8_t Direction) {
  TLumigrid* grid = Browser;
  if (!grid) return;
  ShownIndex = VisibleIndexOfShownFile();
  if (NavigationMode != 0) {
    const int b = grid->Lists().VisibleToSelectedIndex(ShownIndex);
    const int target = TW_PreviewStep::Target(b, grid->SelectedCount(), Direction);
    const TThumbEx* item = target >= 0 ? grid->GetSelectedItem(target) : nullptr;
    if (!item) return;
    const QString name = item->FileName_Full;  // the item is not used past this point
    const int visibleIndex = grid->Lists().SelectedToVisibleIndex(target);
    ShownIndex = visibleIndex;
    ShowPicture(name, grid, false);
  } else {
    const int target = TW_PreviewStep::Target(ShownIndex, grid->VisibleCount(), Direction);
    const TThumbEx* item = target >= 0 ? grid->GetVisibleItem(target) : nullptr;
    if (!item) return;
    const QString name = item->FileName_Full;
    ShownIndex = target;
    ShowPicture(name, grid, false);
  }
}

void TTW_PicPreview_Form::SaveLayout() {
  if (!settings_) return;
  // The client area, as every window that keeps its bounds stores them.
  TW_SaveWindowBounds(*this, settings_->PicturePreviewLayout, TW_WindowScreenSize(*this));
}
