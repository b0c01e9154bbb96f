#pragma once
// A small grid of thumbnail items for the printing tests: items with solid-colour thumbnails
// (and, where asked, solid-colour picture files of another size), the grid's lists and the
// item lookup.
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "common/fake_item_grid.h"
#include "thumbs/core/lumigrid_item_source.h"
#include "thumbs/core/thumb.h"

namespace printfx {

inline QImage Solid(int w, int h, const QColor& c) {
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(c);
  return image;
}

// An item for Picture of W x H at Res dpi, whose thumbnail is a solid ThumbColour picture of
// the buffer size (longer side BufferSize).
inline void Describe(TThumbEx& item, const QString& path, int w, int h, int res,
                     const QColor& thumbColour, int bufferSize) {
  item.SetFileName(path);
  item.Picture_Width = w;
  item.Picture_Height = h;
  item.Picture_Res = res;
  item.Buffer_ThumbSize = bufferSize;
  item.CalcBufferSize(item.BufferWidth, item.BufferHeight, w, h);
  item.Bitmap = Solid(item.BufferWidth, item.BufferHeight, thumbColour);
  item.FileDate = tw::EncodeDateTime(2009, 2, 7, 10, 30, 0);
  item.FileSize = 123456;
  item.Selected = false;
  item.Checked = false;
}

class Grid : public FakeItemGrid {
 public:
  // A visible item named Path (no file needed while the thumbnail serves).
  TThumbEx* Add(const QString& path, const QColor& thumbColour = Qt::gray, int w = 640,
                int h = 480, int res = 72, int bufferSize = 300) {
    auto item = std::make_unique<TThumbEx>();
    Describe(*item, path, w, h, res, thumbColour, bufferSize);
    return Adopt(std::move(item));
  }
};

}  // namespace printfx
