// A GIF's first frame drawn on its logical screen, decoded for a thumbnail box: the reduced
// picture is, pixel for pixel, the whole decoded screen reduced by the same factor, wherever the
// frame lies (inside the screen on or off the block grid, across its edges, off it, covering
// it, interlaced), on the screen's background or, with a transparent colour, clear around it.
#include "platform/imaging/box_reducer.h"
#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

constexpr int kScreenW = 1000, kScreenH = 700, kBox = 100;

struct FrameCase {
  const char* name;
  int left, top, width, height;
  bool interlaced = false;
  int transparent = -1;  // the transparent colour index, none when negative
};

QRgb PaletteColour(int i) { return qRgb(i, 255 - i, (i * 7) & 255); }
int PixelIndex(int x, int y) { return (x * 3 + y * 5) & 255; }

// Appends `code` of `bits` bits to an LZW bit stream, lowest bit first.
struct BitWriter {
  QByteArray bytes;
  quint32 pending = 0;
  int count = 0;
  void Put(int code, int bits) {
    pending |= quint32(code) << count;
    for (count += bits; count >= 8; count -= 8, pending >>= 8) bytes.append(char(pending & 0xff));
  }
  void Flush() {
    if (count > 0) bytes.append(char(pending & 0xff));
  }
};

// A GIF of one frame on a kScreenW x kScreenH screen whose background is colour 200. The
// pixels are stored as literal 9-bit codes, with a clear code before the code width would grow.
QByteArray GifWithFrame(const FrameCase& f, int screenW = kScreenW, int screenH = kScreenH) {
  QByteArray gif("GIF89a");
  auto u16 = [&gif](int v) { gif.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
  u16(screenW);
  u16(screenH);
  gif.append(char(0xF7)).append(char(200)).append(char(0));  // 256 colours; background 200
  for (int i = 0; i < 256; ++i)
    gif.append(char(qRed(PaletteColour(i)))).append(char(qGreen(PaletteColour(i)))).append(char(qBlue(PaletteColour(i))));
  if (f.transparent >= 0)
    gif.append("\x21\xF9\x04\x01\x00\x00", 6).append(char(f.transparent)).append(char(0));
  gif.append(char(0x2C));
  u16(f.left);
  u16(f.top);
  u16(f.width);
  u16(f.height);
  gif.append(char(f.interlaced ? 0x40 : 0));
  std::vector<int> rows;
  if (f.interlaced) {
    for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
      for (int y = first; y < f.height; y += step) rows.push_back(y);
  } else {
    for (int y = 0; y < f.height; ++y) rows.push_back(y);
  }
  constexpr int kClear = 256, kEnd = 257;
  BitWriter lzw;
  int sinceClear = 0;
  lzw.Put(kClear, 9);
  for (const int y : rows)
    for (int x = 0; x < f.width; ++x) {
      if (++sinceClear == 250) {
        lzw.Put(kClear, 9);
        sinceClear = 1;
      }
      lzw.Put(PixelIndex(x, y), 9);
    }
  lzw.Put(kEnd, 9);
  lzw.Flush();
  gif.append(char(8));  // LZW minimum code size
  for (qsizetype i = 0; i < lzw.bytes.size(); i += 255) {
    const QByteArray block = lzw.bytes.mid(i, 255);
    gif.append(char(block.size())).append(block);
  }
  gif.append(char(0)).append(char(0x3B));
  return gif;
}

class GifFrameOnScreen : public ::testing::TestWithParam<FrameCase> {
 protected:
  QString Write(const QByteArray& bytes) {
    const QString path = dir.filePath("frame.gif");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
  }
  QTemporaryDir dir;
};

TEST_P(GifFrameOnScreen, ReducedDecodeIsTheWholeScreenReduced) {
  const FrameCase c = GetParam();
  const QString path = Write(GifWithFrame(c));
  const QImage whole = tw::LoadImage(path, {});
  ASSERT_EQ(whole.size(), QSize(kScreenW, kScreenH));
  const int factor = tw::imaging_detail::ReductionToCover(kScreenW, kScreenH, kBox, kBox);
  ASSERT_GT(factor, 1);
  const bool alpha = c.transparent >= 0;
  ASSERT_EQ(whole.hasAlphaChannel(), alpha);
  // The whole screen reduced by the reducer the thumbnail decode uses.
  tw::imaging_detail::BoxReducer reducer(kScreenW, kScreenH, factor, alpha,
                                         tw::imaging_detail::BoxReducer::Order::TopDown);
  const QImage straight = whole.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < kScreenH; ++y)
    reducer.AddRow(y, reinterpret_cast<const QRgb*>(straight.constScanLine(y)), false);
  const QImage expected = reducer.Take().convertToFormat(QImage::Format_ARGB32);

  tw::LoadOptions box;
  box.jpegScale = 0;
  box.targetWidth = box.targetHeight = kBox;
  const QImage reduced = tw::LoadImage(path, box);
  ASSERT_EQ(reduced.size(), expected.size());
  EXPECT_EQ(reduced.hasAlphaChannel(), alpha);
  const QImage got = reduced.convertToFormat(QImage::Format_ARGB32);
  int differing = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x)
      if (got.pixel(x, y) != expected.pixel(x, y) && differing++ < 5)
        ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got.pixel(x, y) << " instead of "
                      << expected.pixel(x, y);
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ImagingGifFrames, GifFrameOnScreen,
    ::testing::Values(FrameCase{"InsideOffTheBlockGrid", 634, 367, 37, 23},
                      FrameCase{"OnTheBlockGrid", 70, 140, 210, 70},
                      FrameCase{"AcrossTheRightAndBottomEdges", 980, 690, 50, 40},
                      FrameCase{"OffTheScreen", 1100, 10, 20, 20},
                      FrameCase{"CoveringTheScreen", 0, 0, kScreenW, kScreenH},
                      FrameCase{"Interlaced", 301, 222, 77, 45, true},
                      FrameCase{"Transparent", 634, 367, 37, 23, false, 7},
                      FrameCase{"TransparentInterlacedAcrossTheEdge", 990, 3, 40, 61, true, 7}),
    [](const auto& i) { return std::string(i.param.name); });

// A small file may declare a screen of 14000 x 7000 around a small frame: the reduced decode has
// the screen's reduced size, shows its background, and the frame's colours only in the blocks
// that hold it.
TEST(ImagingGifHugeScreen, ReducedDecodeHasTheScreensShape) {
  QTemporaryDir dir;
  const QString path = dir.filePath("huge.gif");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(GifWithFrame(FrameCase{"Small", 0, 0, 64, 64}, 14000, 7000));
  f.close();
  tw::LoadOptions box;
  box.jpegScale = 0;
  box.targetWidth = box.targetHeight = 160;
  const QImage reduced = tw::LoadImage(path, box);
  const int factor = tw::imaging_detail::ReductionToCover(14000, 7000, 160, 160);
  EXPECT_EQ(reduced.size(), QSize((14000 + factor - 1) / factor, (7000 + factor - 1) / factor));
  EXPECT_EQ(reduced.pixel(reduced.width() - 1, reduced.height() - 1), PaletteColour(200));
  EXPECT_NE(reduced.pixel(0, 0), PaletteColour(200));  // the frame is averaged in
  const int past = 64 / factor + 1;  // the first block right of and below the frame
  EXPECT_EQ(reduced.pixel(past, past), PaletteColour(200));
}

}  // namespace
