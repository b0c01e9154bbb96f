#pragma once
// Where printed pages go. The print processor talks to a printer only through this small
// interface, so tests can print into a PDF file or simply keep the page images.
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QRect>
#include <QSize>

#include <memory>

class QPrinter;

class PrintTarget {
 public:
  virtual ~PrintTarget() = default;

  // Before the document starts: the orientation of the sheets.
  virtual void SetOrientation(QPageLayout::Orientation Orientation) = 0;
  // The device's resolution in dots per inch and its printable area in dots (the painting
  // origin is the printable area's top-left corner). May throw; the caller then keeps the
  // metrics it had.
  virtual int ResolutionX() const = 0;
  virtual int ResolutionY() const = 0;
  virtual QSize PrintableSize() const = 0;

  // Starts the document; throws TPrintError when the device cannot be started.
  virtual void BeginDoc() = 0;
  // Draws Page stretched into Rect (device dots), a plain copy without smoothing.
  virtual void DrawPage(const QRect& Rect, const QImage& Page) = 0;
  // Starts the next sheet; throws TPrintError when the device refuses.
  virtual void NewPage() = 0;
  // Ends the document: what was drawn is output. Never throws; also called after a
  // BeginDoc that failed.
  virtual void EndDoc() noexcept = 0;
};

// Draws Bitmap stretched into Rect of Canvas as a plain copy (no smoothing: the page was drawn
// at print resolution and smoothing would only blur it).
void StretchBitmapToCanvas(QPainter& Canvas, const QRect& Rect, const QImage& Bitmap);

// Prints on a QPrinter (a real printer, or a PDF file in PdfFormat). The printer is not owned.
class QPrinterTarget : public PrintTarget {
 public:
  explicit QPrinterTarget(QPrinter& Printer) : printer_(Printer) {}
  ~QPrinterTarget() override;

  void SetOrientation(QPageLayout::Orientation Orientation) override;
  int ResolutionX() const override;
  int ResolutionY() const override;
  QSize PrintableSize() const override;
  void BeginDoc() override;
  void DrawPage(const QRect& Rect, const QImage& Page) override;
  void NewPage() override;
  void EndDoc() noexcept override;

 private:
  QPrinter& printer_;
  QPainter painter_;
};
