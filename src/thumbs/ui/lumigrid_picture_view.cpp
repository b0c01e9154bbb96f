/*
 * Draws the held image at offset_, scaled by zoom_. The zoom is measured against fullSize_, not
 * the image's own pixels, so a reduced decode is stretched to the full size. Each interaction
 * changes only zoom_ and offset_, repaints, and reports through Changed to OnViewChange.
 * userZoomed_ marks that the user has zoomed or dragged. SetPicture clears it, and resizeEvent
 * reads it to decide whether to refit.
 */
#include "thumbs/ui/lumigrid_picture_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

TLumigrid_PictureView::TLumigrid_PictureView(QWidget* Parent) : QWidget(Parent) {
  setMinimumSize(32, 32);
  setAutoFillBackground(false);
  setCursor(Qt::OpenHandCursor);
}

void TLumigrid_PictureView::SetPicture(const QImage& Picture, QSize FullSize) {
  picture_ = Picture;
  // An empty FullSize (zero or negative in either direction) falls back to the image's size, so a
  // 400×300 decode given no size counts as 400×300.
  fullSize_ = Picture.isNull() ? QSize() : (FullSize.isEmpty() ? Picture.size() : FullSize);
  message_.clear();
  userZoomed_ = false;
  FitOrActualSize();
  update();
  Changed();
}

void TLumigrid_PictureView::ReplaceResolution(const QImage& Picture) {
  if (picture_.isNull() || Picture.isNull()) return;
  picture_ = Picture;
  update();
  Changed();
}

void TLumigrid_PictureView::FitToWindow() {
  if (picture_.isNull()) return;
  zoom_ = FitZoom();
  Centre();
  update();
  Changed();
}

void TLumigrid_PictureView::SetZoom(double Zoom) {
  if (picture_.isNull() || !(Zoom > 0)) return;
  // The picture point in the middle of the view stays there.
  const QPointF middle(width() / 2.0, height() / 2.0);
  // The offset's distance from the middle scales by the zoom ratio: in a view 200 wide, with
  // offset x 20, going from zoom 1 to 2 gives 100 − 80×2 = −60.
  offset_ = middle - (middle - offset_) * (Zoom / zoom_);
  zoom_ = Zoom;
  userZoomed_ = true;
  update();
  Changed();
}

void TLumigrid_PictureView::SetMessage(const QString& Text) {
  message_ = Text;
  update();
}

QSizeF TLumigrid_PictureView::DrawnSize() const {
  return QSizeF(fullSize_.width() * zoom_, fullSize_.height() * zoom_);
}

double TLumigrid_PictureView::FitZoom() const {
  if (fullSize_.isEmpty() || width() <= 0 || height() <= 0) return 1.0;
  // The smaller ratio, so both sides fit: a 1000×500 picture in a 400×400 view gets min(0.4, 0.8)
  // = 0.4.
  return std::min(double(width()) / fullSize_.width(), double(height()) / fullSize_.height());
}

void TLumigrid_PictureView::Centre() {
  offset_ = QPointF((width() - fullSize_.width() * zoom_) / 2,
                    (height() - fullSize_.height() * zoom_) / 2);
}

void TLumigrid_PictureView::FitOrActualSize() {
  if (picture_.isNull()) return;
  const bool fits = fullSize_.width() <= width() && fullSize_.height() <= height();
  zoom_ = fits ? 1.0 : FitZoom();
  Centre();
}

void TLumigrid_PictureView::Changed() {
  if (OnViewChange) OnViewChange();
}

void TLumigrid_PictureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(192, 192, 192));
  if (picture_.isNull()) {
    if (!message_.isEmpty())
      painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, message_);
    return;
  }
  const QSizeF drawn = DrawnSize();
  // Smoothed whenever the held pixels are not drawn one to one.
  painter.setRenderHint(QPainter::SmoothPixmapTransform,
                        std::abs(drawn.width() - picture_.width()) >= 0.5 ||
                            std::abs(drawn.height() - picture_.height()) >= 0.5);
  painter.drawImage(QRectF(offset_, drawn), picture_);
}

void TLumigrid_PictureView::resizeEvent(QResizeEvent*) {
  if (picture_.isNull()) return;
  if (OnResize == ResizeRule::FitOrActualSize) {
    if (userZoomed_) return;
    FitOrActualSize();
  } else if (width() < fullSize_.width() || height() < fullSize_.height()) {
    zoom_ = FitZoom();
    userZoomed_ = false;
    Centre();
  } else if (!userZoomed_) {
    Centre();  // the zoom stays; the picture stays in the middle
  }
  Changed();
}

void TLumigrid_PictureView::wheelEvent(QWheelEvent* Event) {
  if (picture_.isNull()) return;
  // Qt reports 120 per ordinary wheel notch. Each notch multiplies the zoom by 1.25, so two
  // notches up from 1.0 give 1.5625, clamped to 0.02–32.
  const double steps = Event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  const double newZoom = std::clamp(zoom_ * std::pow(1.25, steps), 0.02, 32.0);
  // Keep the picture point under the pointer where it is.
  const QPointF at = Event->position();
  offset_ = at - (at - offset_) * (newZoom / zoom_);
  zoom_ = newZoom;
  userZoomed_ = true;
  update();
  Changed();
}

void TLumigrid_PictureView::mousePressEvent(QMouseEvent* Event) {
  dragStart_ = Event->position();
}

void TLumigrid_PictureView::mouseMoveEvent(QMouseEvent* Event) {
  if (!(Event->buttons() & Qt::LeftButton) || picture_.isNull()) return;
  // Moves by the pointer's travel since the press or the last move, then resets dragStart_ so the
  // steps do not add up twice.
  offset_ += Event->position() - dragStart_;
  dragStart_ = Event->position();
  userZoomed_ = true;
  update();
  Changed();
}
