#pragma once
// A picture viewer for small windows: shows one picture at 100 % when it fits, otherwise
// fitted to the view; the mouse wheel zooms around the pointer and dragging moves the
// picture. Silver background.
//
// The picture held may be a reduced decode of a larger one (a window loads only the pixels it
// can show): SetPicture then names the picture's own size, and every zoom is relative to that
// size, so 100 % always means one pixel of the file per pixel of the screen. The owner can
// hand in a sharper decode of the same picture later (ReplaceResolution) without the view
// moving.
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class TLumigrid_PictureView : public QWidget {
 public:
  // What a resize of the view does to the zoom.
  enum class ResizeRule {
    FitOrActualSize,  // 100 % or fitted again, until the user zooms or moves the picture
    FitWhenSmaller,   // fitted when the view became narrower or lower than the picture;
                      // otherwise the zoom stays
  };

  explicit TLumigrid_PictureView(QWidget* Parent = nullptr);

  // Shows a copy of Picture, which stands for a picture of FullSize (an empty FullSize: the
  // picture's own size): at zoom 100 when FullSize fits the view in both directions,
  // otherwise fitted. A null picture clears the view. Clears the message.
  void SetPicture(const QImage& Picture, QSize FullSize = QSize());
  void Clear() { SetPicture(QImage()); }
  // Puts another decode of the shown picture in place (same FullSize), keeping zoom and
  // position. Nothing when no picture is shown.
  void ReplaceResolution(const QImage& Picture);

  // Fits the picture into the view, or shows it at Zoom (1.0 = 100 %) around the view's
  // centre.
  void FitToWindow();
  void SetZoom(double Zoom);

  // A text shown in the middle of the view while it shows no picture (why it shows none).
  void SetMessage(const QString& Text);
  const QString& Message() const { return message_; }

  ResizeRule OnResize = ResizeRule::FitOrActualSize;

  // Called after every change of zoom or position (new picture, fit, zoom, wheel, drag,
  // resize).
  std::function<void()> OnViewChange;

  const QImage& Picture() const { return picture_; }
  QSize FullSize() const { return fullSize_; }
  double Zoom() const { return zoom_; }  // relative to FullSize: 1.0 = 100 %
  // The size, in pixels of the held picture, at which it is drawn now: larger than the
  // picture when a reduced decode is enlarged (the owner may then load a sharper one).
  QSizeF DrawnSize() const;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;

 private:
  double FitZoom() const;
  void FitOrActualSize();
  void Centre();
  void Changed();

  QImage picture_;
  QSize fullSize_;
  double zoom_ = 1.0;
  bool userZoomed_ = false;  // once the user zoomed or moved, a resize keeps the view
  QPointF offset_;           // picture's top-left corner in view coordinates
  QPointF dragStart_;
  QString message_;
};
