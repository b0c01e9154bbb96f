// Resampling, turning, mirroring and soft shadows.
#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

namespace {

using namespace fixtures;

// A 3 x 2 picture with six distinct pixels:  a b c / d e f.
QImage SixPixels() {
  QImage image(3, 2, QImage::Format_RGB32);
  const QRgb px[6] = {qRgb(10, 0, 0), qRgb(20, 0, 0), qRgb(30, 0, 0),
                      qRgb(40, 0, 0), qRgb(50, 0, 0), qRgb(60, 0, 0)};
  for (int i = 0; i < 6; ++i) image.setPixel(i % 3, i / 3, px[i]);
  return image;
}

QString Layout(const QImage& image) {
  QString s;
  for (int y = 0; y < image.height(); ++y) {
    if (y) s += u'/';
    for (int x = 0; x < image.width(); ++x) s += QChar(u'a' + qRed(image.pixel(x, y)) / 10 - 1);
  }
  return s;
}

TEST(ImagingPixelOps, TurnsCountCounterClockwiseAndMirrorsAsAsked) {
  const QImage six = SixPixels();
  EXPECT_EQ(Layout(six), QStringLiteral("abc/def"));
  EXPECT_EQ(Layout(tw::Rotate(six, 90)), QStringLiteral("cf/be/ad"));   // counter-clockwise
  EXPECT_EQ(Layout(tw::Rotate(six, 270)), QStringLiteral("da/eb/fc"));  // clockwise
  EXPECT_EQ(Layout(tw::Rotate(six, -90)), QStringLiteral("da/eb/fc"));
  EXPECT_EQ(Layout(tw::Rotate(six, 180)), QStringLiteral("fed/cba"));
  EXPECT_EQ(Layout(tw::Rotate(six, 360)), QStringLiteral("abc/def"));
  EXPECT_EQ(Layout(tw::Mirror(six, true, false)), QStringLiteral("cba/fed"));
  EXPECT_EQ(Layout(tw::Mirror(six, false, true)), QStringLiteral("def/abc"));
  EXPECT_EQ(Layout(tw::Mirror(six, false, false)), QStringLiteral("abc/def"));

  const QImage tilted = tw::Rotate(QuadrantPicture(40, 40), 45, Qt::white);
  EXPECT_GT(tilted.width(), 40);
  EXPECT_EQ(tilted.pixelColor(0, 0), QColor(Qt::white));
}

TEST(ImagingPixelOps, ResampleGivesTheExactSizeWithEveryFilter) {
  const QImage q = QuadrantPicture(400, 300);
  for (const auto f : {tw::ResampleFilter::Nearest, tw::ResampleFilter::Bilinear, tw::ResampleFilter::Lanczos3}) {
    const QImage small = tw::Resample(q, 150, 112, f);
    ASSERT_EQ(small.size(), QSize(150, 112));
    EXPECT_TRUE(HasQuadrants(small, kTopLeft, kTopRight, kBottomLeft, kBottomRight, 2));
    EXPECT_EQ(tw::Resample(q, 800, 600, f).size(), QSize(800, 600));
    EXPECT_EQ(tw::Resample(q, 0, 10, f).size(), q.size());  // no size: unchanged
  }
}

TEST(ImagingPixelOps, LanczosKeepsFlatColoursAndRingsOnlyNearEdges) {
  QImage flat(97, 61, QImage::Format_RGB32);
  flat.fill(QColor(123, 45, 200));
  const QImage down = tw::Resample(flat, 31, 17, tw::ResampleFilter::Lanczos3);
  const QImage up = tw::Resample(flat, 211, 130, tw::ResampleFilter::Lanczos3);
  for (const QImage* img : {&down, &up})
    for (int y = 0; y < img->height(); y += 3)
      for (int x = 0; x < img->width(); x += 3) ASSERT_TRUE(Near(img->pixelColor(x, y), QColor(123, 45, 200), 1));

  // Transparent pixels do not bleed their (undefined) colour into the result.
  const QImage alpha = tw::Resample(AlphaPicture(64, 64), 32, 32, tw::ResampleFilter::Lanczos3);
  EXPECT_TRUE(alpha.hasAlphaChannel());
  EXPECT_TRUE(Near(alpha.pixelColor(16, 16), QColor(255, 0, 0), 2));
  EXPECT_EQ(qAlpha(alpha.pixel(0, 0)), 0);
}

TEST(ImagingPixelOps, SoftShadowEnlargesTheCanvasAndKeepsThePicture) {
  const QImage picture = QuadrantPicture(100, 80);
  const QImage shadowed = tw::SoftShadow(picture, 3, 3, 3);
  EXPECT_EQ(shadowed.size(), QSize(106, 86));
  EXPECT_EQ(shadowed.pixelColor(10, 10), kTopLeft);  // the picture sits at the top left
  EXPECT_EQ(shadowed.pixelColor(60, 50), kBottomRight);
  EXPECT_GT(qAlpha(shadowed.pixel(101, 60)), 100);    // shadow beside the right edge
  EXPECT_EQ(qAlpha(shadowed.pixel(105, 0)), 0);       // nothing in the far corner
  EXPECT_EQ(tw::SoftShadow(picture, 0, 0, 0).size(), picture.size());
  const QImage left = tw::SoftShadow(picture, 4, -5, 2);
  EXPECT_EQ(left.size(), QSize(9 + 100, 2 + 80 + 6));  // blur reaches 4 past the offset shadow
  EXPECT_EQ(left.pixelColor(9 + 10, 2 + 10), kTopLeft);
}

}  // namespace
