// The item's thumbnail held compactly: the compressed form is the cache's JPEG, a compact
// picture shows what that JPEG decodes to, writing drops the compressed form, and the grid's
// items beyond the budget of recently used ones keep only their compressed form.
#include <gtest/gtest.h>

#include <QBuffer>

#include <memory>
#include <vector>

#include "common/image_fixtures.h"
#include "thumbs/core/thumb.h"
#include "thumbs/core/thumb_picture.h"

namespace {

QImage Picture(int w = 160, int h = 120) {
  return fixtures::GradientPicture(w, h).convertToFormat(QImage::Format_RGB888);
}

TEST(ThumbPictureTest, ACompactPictureShowsWhatItsJpegDecodesTo) {
  const QImage pixels = Picture();
  TThumbPicture p = pixels;
  EXPECT_TRUE(p.Compressed().isEmpty());
  EXPECT_FALSE(p.Compact());  // nothing to decode it again from: the pixels stay
  p.EnsureCompressed();
  EXPECT_EQ(p.Compressed(), EncodeCacheThumb(pixels));  // the cache's very bytes
  EXPECT_TRUE(p.Compact());
  EXPECT_FALSE(p.IsDecoded());
  EXPECT_FALSE(p.isNull());
  // A passing use (printing) decodes for itself and leaves the picture compact.
  EXPECT_TRUE(p.PixelsOnce() == DecodeCacheThumbForItem(p.Compressed()));
  EXPECT_FALSE(p.IsDecoded());
  EXPECT_EQ(p.size(), QSize(160, 120));
  EXPECT_TRUE(p.Image() == DecodeCacheThumbForItem(p.Compressed()));
  EXPECT_EQ(p.Image().format(), QImage::Format_RGB888);
  EXPECT_TRUE(p.IsDecoded());
  EXPECT_LT(p.Compressed().size(), 160 * 120 * 3 / 4);
}

TEST(ThumbPictureTest, WritingDropsTheCompressedFormAndCopiesAreIndependent) {
  TThumbPicture p = Picture();
  p.EnsureCompressed();
  TThumbPicture copy = p.Detached();
  copy.fill(Qt::red);
  EXPECT_TRUE(copy.Compressed().isEmpty());
  EXPECT_FALSE(copy.Compact());
  EXPECT_FALSE(p.Compressed().isEmpty());
  EXPECT_NE(p.pixelColor(0, 0), QColor(Qt::red));
  p = QImage();
  EXPECT_TRUE(p.isNull());
  EXPECT_TRUE(p.Compressed().isEmpty());
}

// A GIF of one pixel on a logical screen of Width x Height: 43 bytes that a reader guessing the
// format would decode to the whole screen.
QByteArray TinyGifOnAScreenOf(int Width, int Height) {
  QByteArray gif("GIF89a");
  for (int v : {Width, Height}) gif.append(char(v & 0xff)).append(char(v >> 8));
  gif.append("\x80\x00\x00", 3);                      // a 2-colour table follows
  gif.append("\x00\x00\x00\xff\xff\xff", 6);
  gif.append("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);  // one 1 x 1 image
  gif.append("\x02\x02\x44\x01\x00\x3b", 6);          // its pixels, then the trailer
  return gif;
}

QByteArray PictureBytes(const QImage& Image, const char* Format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  Image.save(&buffer, Format);
  return bytes;
}

// A cache record holds JPEG bytes only: a damaged or planted record in another format, or one
// declaring a picture larger than a thumbnail, is never decoded.
TEST(ThumbPictureTest, BytesThatAreNoSaneJpegAreRefused) {
  TThumbPicture p;
  const QByteArray hugeGif = TinyGifOnAScreenOf(14000, 14000);
  ASSERT_EQ(QImage::fromData(TinyGifOnAScreenOf(40, 30)).size(), QSize(40, 30));
  for (const QByteArray& bad : {QByteArray(), QByteArray("\xff\xd8 not really"),
                                EncodeCacheThumb(Picture(kCacheThumbMaxSide + 1, 4)), hugeGif,
                                TinyGifOnAScreenOf(40, 30), PictureBytes(Picture(40, 30), "PNG"),
                                PictureBytes(Picture(40, 30), "BMP")}) {
    EXPECT_FALSE(p.SetCompressed(bad));
    EXPECT_TRUE(p.isNull());
    EXPECT_TRUE(DecodeCacheThumb(bad).isNull());
    EXPECT_TRUE(DecodeCacheThumbForItem(bad).isNull());
  }
  ASSERT_TRUE(p.SetCompressed(EncodeCacheThumb(Picture(40, 30))));
  EXPECT_EQ(p.size(), QSize(40, 30));
  EXPECT_FALSE(p.IsDecoded());  // decoded only when asked for
}

// The direct 24-bit decode gives the pixels Qt's reader gives (so a picture looks the same
// whichever decoder read it), for the cache's own JPEGs and for others (4:2:0, grey).
TEST(ThumbPictureTest, TheDirectDecodeGivesTheReadersPixels) {
  const QImage grey = Picture(33, 17).convertToFormat(QImage::Format_Grayscale8);
  QByteArray greyJpeg;
  {
    QBuffer buffer(&greyJpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(grey.save(&buffer, "JPG", 70));
  }
  for (const QByteArray& jpeg : {EncodeCacheThumb(Picture()), EncodeCacheThumb(Picture(7, 5)),
                                 greyJpeg}) {
    const QImage direct = DecodeCacheThumbForItem(jpeg);
    const QImage viaReader = DecodeCacheThumb(jpeg).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(direct.isNull());
    EXPECT_EQ(direct.format(), QImage::Format_RGB888);
    EXPECT_TRUE(direct == viaReader);
  }
}

class KeptDecodedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    budget_ = TThumbEx::DecodedBudget();
    TThumbEx::SetDecodedBudget(3);
  }
  void TearDown() override {
    items_.clear();
    TThumbEx::SetDecodedBudget(budget_);
  }
  TThumbEx* NewItem(bool compressed = true) {
    auto item = std::make_unique<TThumbEx>();
    item->Bitmap = Picture(32, 24);
    if (compressed) item->Bitmap.EnsureCompressed();
    items_.push_back(std::move(item));
    return items_.back().get();
  }
  int budget_ = 0;
  std::vector<std::unique_ptr<TThumbEx>> items_;
};

TEST_F(KeptDecodedTest, OnlyTheMostRecentlyUsedStayDecoded) {
  TThumbEx* a = NewItem();
  TThumbEx* b = NewItem();
  TThumbEx* plain = NewItem(/*compressed=*/false);
  TThumbEx* c = NewItem();
  for (TThumbEx* item : {a, b, plain, c}) item->KeepDecoded();
  a->KeepDecoded();  // used again: b is now the least recent
  TThumbEx* d = NewItem();
  d->KeepDecoded();
  EXPECT_TRUE(a->Bitmap.IsDecoded());
  EXPECT_FALSE(b->Bitmap.IsDecoded());
  EXPECT_TRUE(c->Bitmap.IsDecoded());
  EXPECT_TRUE(d->Bitmap.IsDecoded());
  EXPECT_TRUE(plain->Bitmap.IsDecoded());  // no compressed form: never dropped
  EXPECT_EQ(b->Bitmap.size(), QSize(32, 24));

  // A kept item that is freed leaves the list: the next ones are dropped in order.
  items_.erase(items_.begin());  // a
  TThumbEx* e = NewItem();
  e->KeepDecoded();
  EXPECT_TRUE(c->Bitmap.IsDecoded());
  TThumbEx* f = NewItem();
  f->KeepDecoded();
  EXPECT_FALSE(c->Bitmap.IsDecoded());
  EXPECT_TRUE(d->Bitmap.IsDecoded());
}

TEST_F(KeptDecodedTest, AssignCopiesTheCompactPictureAsTheSamePicture) {
  TThumbEx* a = NewItem();
  const QImage shown = DecodeCacheThumbForItem(a->Bitmap.Compressed());
  a->DropDecoded();
  ASSERT_FALSE(a->Bitmap.IsDecoded());
  TThumbEx copy;
  copy.Assign(*a);
  EXPECT_EQ(copy.Bitmap.Compressed(), a->Bitmap.Compressed());
  EXPECT_TRUE(copy.Bitmap.Image() == shown);
  EXPECT_TRUE(a->Bitmap.Image() == shown);
}

}  // namespace
