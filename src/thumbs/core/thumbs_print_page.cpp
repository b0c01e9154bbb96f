#include "thumbs/core/thumbs_print_page.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/datetime.h"
#include "platform/imaging/imaging.h"
#include "platform/rounding.h"
#include "thumbs/core/lumigrid_utils.h"
#include "thumbs/core/picture_io.h"
#include "thumbs/core/thumb.h"

std::uint32_t TThumbsPrintOptions::ToUInt32() const {
  return std::uint32_t(ShowFileName) | std::uint32_t(ShowFileDate) << 8 |
         std::uint32_t(ShowFileSize) << 16 | std::uint32_t(DropShadow) << 24;
}

TThumbsPrintOptions TThumbsPrintOptions::FromUInt32(std::uint32_t Value) {
  TThumbsPrintOptions o;
  o.ShowFileName = (Value & 0xFFu) != 0;
  o.ShowFileDate = (Value >> 8 & 0xFFu) != 0;
  o.ShowFileSize = (Value >> 16 & 0xFFu) != 0;
  o.DropShadow = (Value >> 24 & 0xFFu) != 0;
  return o;
}

void PrintPageSize(int Dpi, double PageWidth, double PageHeight, int& W, int& H) {
  const double w = double(Dpi) * PageWidth, h = double(Dpi) * PageHeight;
  // Compare in double first: a NaN or an absurd size must not reach the integer conversion.
  const double maxSide = double(kMaxPrintPageSide) + 0.49;
  if (!(w >= 0.5 && h >= 0.5))
    throw TPrintError(QStringLiteral("The page size %1 x %2 inches is too small to print.")
                          .arg(PageWidth).arg(PageHeight).toStdString());
  if (!(w <= maxSide && h <= maxSide) ||
      tw::Round64(w) * tw::Round64(h) > kMaxPrintPagePixels)
    throw TPrintError(QStringLiteral("The page size %1 x %2 inches is too large to print at %3 "
                                     "dots per inch.")
                          .arg(PageWidth).arg(PageHeight).arg(Dpi).toStdString());
  W = int(tw::Round64(w));
  H = int(tw::Round64(h));
}

int PrintCaptionPoints(int H) { return std::max(tw::Round(8.0 * H / 2000.0), 8); }

QFont PrintCaptionFont(int Points) {
  QFont font(QStringLiteral("Arial"));
  font.setBold(true);
  // A point size on a bitmap canvas means pixels at 96 dots per inch, whatever the page's
  // print resolution; the captions therefore stay small on a 200-dpi page, as intended.
  font.setPixelSize(std::max(1, tw::Round(Points * 96.0 / 72.0)));
  return font;
}

TPrintPageGeometry ComputePrintGeometry(int W, int H, std::int64_t Rows, std::int64_t Cols,
                                        int CaptionLines, int LineH) {
  Rows = std::max<std::int64_t>(Rows, 1);
  Cols = std::max<std::int64_t>(Cols, 1);
  TPrintPageGeometry g;
  g.W = W;
  g.H = H;
  g.FontPoints = PrintCaptionPoints(H);
  g.LineH = LineH;
  g.CapH = LineH * CaptionLines;
  g.MarginX = tw::Round(W * 0.03);
  g.MarginY = tw::Round(H * 0.03);
  g.GapX = tw::Round(W * 0.03);
  g.GapY = tw::Round(H * 0.03) + g.CapH;
  // Integer division truncates toward zero, as the layout has always computed it.
  g.CellW = (std::int64_t(W) - 2 * g.MarginX) / Cols - g.GapX;
  g.CellH = (std::int64_t(H) - 2 * g.MarginY) / Rows - g.GapY;
  g.Side = std::min(g.CellW, g.CellH);
  // Not symmetric: the block of cells sits half a gap left of (and above) the centre. Kept so
  // that printed pages look as they always have, except that the first row never starts above
  // the page: on a small page the caption lines can outgrow the margin, and the top row's
  // pictures would be cut (the room below is always enough for the shift).
  g.X0 = std::max<std::int64_t>(0, g.MarginX + (W - Cols * (g.Side + g.GapX)) / 2 - g.GapX);
  g.Y0 = std::max<std::int64_t>(0, g.MarginY + (H - Rows * (g.Side + g.GapY)) / 2 - g.GapY);
  return g;
}

TPrintPageGeometry PrintGeometryFor(int Dpi, double PageWidth, double PageHeight,
                                    std::int64_t Rows, std::int64_t Cols,
                                    const TThumbsPrintOptions& Options) {
  int W = 0, H = 0;
  PrintPageSize(Dpi, PageWidth, PageHeight, W, H);
  const QFontMetrics metrics(PrintCaptionFont(PrintCaptionPoints(H)));
  const TPrintPageGeometry g =
      ComputePrintGeometry(W, H, Rows, Cols, Options.CaptionLineCount(), metrics.height());
  if (g.Side < 1)
    throw TPrintError(QStringLiteral("%1 rows by %2 columns of thumbnails do not fit on a page of "
                                     "%3 x %4 inches; choose fewer rows or columns.")
                          .arg(std::max<std::int64_t>(Rows, 1))
                          .arg(std::max<std::int64_t>(Cols, 1))
                          .arg(PageWidth)
                          .arg(PageHeight)
                          .toStdString());
  return g;
}

namespace {

// The picture drawn with a soft shadow, brought back to its own size on white: the shadow
// takes room from the picture rather than from the neighbouring cells.
QImage WithShadow(const QImage& Picture, int Offset) {
  QImage shadowed;
  try {
    shadowed = tw::SoftShadow(Picture, Offset, Offset, Offset, Qt::black);
  } catch (const tw::ImageError&) {
    return Picture;  // cannot happen at page sizes; a picture without shadow is still right
  }
  QImage out(Picture.size(), QImage::Format_RGB888);
  if (out.isNull()) return Picture;
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(0, 0), Picture.size()), shadowed);
  return out;
}

struct TPictureFacts {
  int Width = 0, Height = 0, Res = 150;
  bool Loaded = false;
};

// The picture's size and resolution as the item knows them once loaded. An item the loader has
// not reached yet (picture size 0) would print as an empty cell: its file's own facts are read
// instead (without decoding), and its picture is then decoded from the file like any other.
TPictureFacts FactsForPrinting(const TThumbEx& Item) {
  if (Item.Picture_Width > 0 && Item.Picture_Height > 0)
    return {Item.Picture_Width, Item.Picture_Height, Item.Picture_Res, true};
  const tw::ImageInfo info = tw::ReadImageInfo(Item.FileName_Full);
  return {info.width, info.height, info.dpiX > 0 ? info.dpiX : 150, false};
}

}  // namespace

QImage TThumbsPrintPage::CellPicture(const TThumbEx& Item, int S, int Limit, bool Loaded) {
  QImage source;
  // The thumbnail in memory serves when it is large enough and not turned against the
  // picture; the thumbnail of an item not loaded yet (a placeholder or nothing) never does.
  if (Loaded && S <= Limit && ThumbAspectMatches(Item) && !Item.Bitmap.isNull()) {
    source = Item.Bitmap.PixelsOnce();  // an item off screen stays compact
  } else {
    try {
      // Decoded with the program's fixed load settings, at the smallest JPEG (or RAW)
      // reduction that still covers the cell: a full decode of a large photo for a cell of a
      // few hundred pixels would only be scaled down again, at many times the cost.
      tw::LoadOptions options;
      options.targetWidth = options.targetHeight = S;
      options.jpegScale = 0;
      source = LoadWithRawParameters(options, Item.FileName_Full);
    } catch (const tw::ImageError&) {
      source = QImage();
    }
    if (source.isNull()) {
      // A file deleted or damaged since browsing must not stop the whole print job; it is
      // named to the user, and a loaded thumbnail stands in for it.
      UndecodableFiles.append(Item.FileName_Full);
      if (Loaded) source = Item.Bitmap.PixelsOnce();
    }
  }
  if (source.isNull() || source.width() < 1 || source.height() < 1) return {};
  const double ratio = double(source.width()) / double(source.height());
  // An extreme width-to-height ratio would round the short side to 0: keep one pixel.
  int w = S, h = S;
  if (ratio > 1)
    h = std::max(1, tw::Round(S / ratio));
  else
    w = std::max(1, tw::Round(S * ratio));
  return tw::Resample(source, w, h, tw::ResampleFilter::Lanczos3);
}

void TThumbsPrintPage::Render(QImage& Bitmap, int Dpi, double PageWidth, double PageHeight,
                              const TThumbsPrintOptions& Options) {
  if (Items.isEmpty()) return;
  Aborted = false;
  const TPrintPageGeometry g = PrintGeometryFor(Dpi, PageWidth, PageHeight, Rows, Cols, Options);
  QImage page(g.W, g.H, QImage::Format_RGB888);
  if (page.isNull())
    throw TPrintError("There is not enough memory to draw a page of this size.");
  page.fill(Qt::white);

  const QFont font = PrintCaptionFont(g.FontPoints);
  const QFontMetrics metrics(font);
  const int limit = Items.first() ? Items.first()->Buffer_ThumbSize : 0;
  const int shadowOffset = tw::Round(double(g.Side) * 0.03);
  const std::int64_t cols = std::max(Cols, 1);
  const int count = int(Items.size());
  {
    QPainter painter(&page);
    painter.setFont(font);
    painter.setPen(Qt::black);
    std::int64_t x = g.X0, y = g.Y0;
    for (int n = 0; n < count; ++n) {
      if (Aborted) {
        if (OnProgress) OnProgress(this, 100);
        break;
      }
      if (const TThumbEx* item = Items[n]) {
        const TPictureFacts facts = FactsForPrinting(*item);
        const int res = std::max(92, facts.Res);
        const std::int64_t natural =
            tw::Round64(double(std::max(facts.Width, facts.Height)) / res * Dpi);
        const std::int64_t s = std::min(natural, g.Side);
        if (facts.Width <= 0 || facts.Height <= 0) {
          // Neither loaded nor readable: a blank cell, and the user is told which file.
          if (!facts.Loaded) UndecodableFiles.append(item->FileName_Full);
        } else if (s >= 1) {
          QImage picture = CellPicture(*item, int(s), limit, facts.Loaded);
          if (Options.DropShadow && !picture.isNull()) picture = WithShadow(picture, shadowOffset);
          if (!picture.isNull())
            painter.drawImage(QPoint(int(x + (g.Side - picture.width()) / 2),
                                     int(y + (g.Side - picture.height()) / 2)),
                              picture);
        }
        QStringList lines;
        if (Options.ShowFileName) lines << item->FileName;
        if (Options.ShowFileDate) lines << tw::DateTimeToStr(item->FileDate);
        if (Options.ShowFileSize) lines << QString::number(item->FileSize) + QStringLiteral(" bytes");
        std::int64_t lineTop = y + g.Side;
        for (const QString& line : lines) {
          const std::int64_t left = x + (g.Side - metrics.horizontalAdvance(line)) / 2;
          painter.drawText(int(left), int(lineTop) + metrics.ascent(), line);
          lineTop += g.LineH;
        }
      }
      if (OnProgress) OnProgress(this, ProgressPercent(n + 1, 1, count));
      x += g.Side + g.GapX;
      if ((n + 1) % cols == 0) {
        x = g.X0;
        y += g.Side + g.GapY;
      }
    }
  }
  Bitmap = page;
}
