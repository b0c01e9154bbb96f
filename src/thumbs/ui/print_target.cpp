/*
 * Sends printed pages to a QPrinter through one QPainter. BeginDoc opens the painter, DrawPage
 * stretches each page image into its rectangle, NewPage moves to the next sheet, and EndDoc closes
 * the painter. EndDoc does nothing when the painter is not active, so the destructor, the caller,
 * and a BeginDoc that failed can all end the same document.
 */
#include "thumbs/ui/print_target.h"

#include <QPrinter>

#include "thumbs/core/thumbs_print_page.h"

QPrinterTarget::~QPrinterTarget() { EndDoc(); }

void QPrinterTarget::SetOrientation(QPageLayout::Orientation Orientation) {
  printer_.setPageOrientation(Orientation);
}

int QPrinterTarget::ResolutionX() const { return printer_.logicalDpiX(); }

int QPrinterTarget::ResolutionY() const { return printer_.logicalDpiY(); }

QSize QPrinterTarget::PrintableSize() const {
  // The printable area in device dots, taken from the layout's paint rectangle at the printer's
  // own resolution.
  return printer_.pageLayout().paintRectPixels(printer_.resolution()).size();
}

void QPrinterTarget::BeginDoc() {
  if (painter_.begin(&printer_)) return;
  // The error names the output file for PDF output and the printer otherwise; no name at all means
  // no printer exists.
  const QString name = printer_.outputFormat() == QPrinter::PdfFormat ? printer_.outputFileName()
                                                                      : printer_.printerName();
  if (name.isEmpty()) throw TPrintError("No printer is available.");
  throw TPrintError(
      QStringLiteral("The printer \"%1\" could not be started.").arg(name).toStdString());
}

void StretchBitmapToCanvas(QPainter& Canvas, const QRect& Rect, const QImage& Bitmap) {
  Canvas.save();
  // No smoothing, so the page drawn at print resolution is copied plainly instead of blurred.
  Canvas.setRenderHint(QPainter::SmoothPixmapTransform, false);
  Canvas.drawImage(Rect, Bitmap);
  Canvas.restore();
}

void QPrinterTarget::DrawPage(const QRect& Rect, const QImage& Page) {
  StretchBitmapToCanvas(painter_, Rect, Page);
}

void QPrinterTarget::NewPage() {
  if (!printer_.newPage()) throw TPrintError("The printer refused to start a new page.");
}

void QPrinterTarget::EndDoc() noexcept {
  if (painter_.isActive()) painter_.end();
}
