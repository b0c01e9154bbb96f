// Decoding through tw::LoadImage and tw::ReadImageInfo: every format, DCT scaling, embedded
// thumbnails and previews, videos, and damaged input.
#include "common/image_fixtures.h"
#include "platform/imaging/box_reducer.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/imaging_internal.h"
#include "platform/testing/test_media.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace fixtures;

class ImagingLoad : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

struct FormatCase {
  const char* ext;
  bool keepsColour;  // false for grey and bilevel formats
};

class ImagingFormatLoad : public ImagingLoad, public ::testing::WithParamInterface<FormatCase> {};

// Each writable raster format: saved through our layer, then read back by ReadImageInfo (size
// without decoding) and LoadImage (pixels).
TEST_P(ImagingFormatLoad, SavedPictureReadsBackWithItsSizeAndColours) {
  const FormatCase c = GetParam();
  const QString path = WritePicture(Path(QStringLiteral("picture.") + c.ext), QuadrantPicture(64, 48));
  const tw::ImageInfo info = tw::ReadImageInfo(path);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  const QImage image = tw::LoadImage(path, {});
  ASSERT_EQ(image.size(), QSize(64, 48));
  if (c.keepsColour) {
    EXPECT_TRUE(HasQuadrants(image, kTopLeft, kTopRight, kBottomLeft, kBottomRight, 40));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ImagingFormatLoad,
    ::testing::Values(FormatCase{"jpg", true}, FormatCase{"jpe", true}, FormatCase{"png", true},
                      FormatCase{"tif", true}, FormatCase{"tiff", true}, FormatCase{"gif", true},
                      FormatCase{"jp2", true}, FormatCase{"j2k", true}, FormatCase{"jpc", true},
                      FormatCase{"bmp", true}, FormatCase{"dib", true}, FormatCase{"rle", true},
                      FormatCase{"ico", true}, FormatCase{"pcx", true}, FormatCase{"tga", true},
                      FormatCase{"targa", true}, FormatCase{"vda", true}, FormatCase{"icb", true},
                      FormatCase{"vst", true}, FormatCase{"pix", true}, FormatCase{"ppm", true},
                      FormatCase{"pxm", true}, FormatCase{"pgm", false}, FormatCase{"pbm", false}),
    [](const auto& i) { return std::string(i.param.ext); });

TEST_F(ImagingLoad, JpegDctScalingTakesTheLargestReductionThatStillCoversTheTarget) {
  const QString path = WriteJpeg(Path("big.jpg"), Sized(1000, 800));
  tw::LoadOptions o;
  o.jpegScale = 0;
  o.targetWidth = o.targetHeight = 160;
  EXPECT_EQ(tw::LoadImage(path, o).size(), QSize(250, 200));  // 1/8 would give 125 x 100
  o.targetWidth = o.targetHeight = 100;
  EXPECT_EQ(tw::LoadImage(path, o).size(), QSize(125, 100));
  o.targetWidth = o.targetHeight = 2000;  // larger than the picture: full size
  EXPECT_EQ(tw::LoadImage(path, o).size(), QSize(1000, 800));
  o = {};
  o.jpegScale = 2;
  EXPECT_EQ(tw::LoadImage(path, o).size(), QSize(500, 400));
  o.jpegScale = 0;  // no target: full size
  const QImage full = tw::LoadImage(path, o);
  EXPECT_EQ(full.size(), QSize(1000, 800));
  EXPECT_TRUE(HasQuadrants(full, kTopLeft, kTopRight, kBottomLeft, kBottomRight));
}

TEST_F(ImagingLoad, GetThumbnailReturnsTheExifThumbnailOrNothing) {
  JpegRecipe recipe = Sized(400, 300);
  recipe.thumbnail = QuadrantPicture(160, 120);
  const QString with = WriteJpeg(Path("with.jpg"), recipe);
  const QString without = WriteJpeg(Path("without.jpg"), Sized(400, 300));
  tw::LoadOptions o;
  o.getThumbnail = true;
  const QImage thumb = tw::LoadImage(with, o);
  EXPECT_EQ(thumb.size(), QSize(160, 120));
  EXPECT_TRUE(HasQuadrants(thumb, kTopLeft, kTopRight, kBottomLeft, kBottomRight));
  EXPECT_TRUE(tw::LoadImage(without, o).isNull());

  const tw::ImageInfo info = tw::ReadImageInfo(with);
  EXPECT_TRUE(info.hasExif);
  EXPECT_TRUE(info.hasExifThumbnailObject);
  EXPECT_EQ(info.exifThumbnail.size(), QSize(160, 120));
  EXPECT_FALSE(tw::ReadImageInfo(without).hasExif);
}

TEST_F(ImagingLoad, ProgressIsReportedAndCanStopTheDecode) {
  const QString path = WriteJpeg(Path("p.jpg"), Sized(640, 480));
  int calls = 0, last = -1;
  tw::LoadOptions o;
  o.progress = [&](int percent) {
    ++calls;
    EXPECT_GE(percent, last);
    last = percent;
    return true;
  };
  EXPECT_EQ(tw::LoadImage(path, o).size(), QSize(640, 480));
  EXPECT_GT(calls, 0);
  o.progress = [](int) { return false; };
  EXPECT_THROW(tw::LoadImage(path, o), tw::ImageAborted);

  const QString png = WritePicture(Path("p.png"), QuadrantPicture(8, 8));
  std::vector<int> seen;
  o.progress = [&](int percent) {
    seen.push_back(percent);
    return true;
  };
  EXPECT_FALSE(tw::LoadImage(png, o).isNull());
  EXPECT_EQ(seen, (std::vector<int>{0, 100}));
  o.progress = [](int) { return false; };
  EXPECT_THROW(tw::LoadImage(png, o), tw::ImageAborted);
}

TEST_F(ImagingLoad, ByContentReadsAPictureWhoseExtensionLies) {
  const QString png = WritePicture(Path("real.png"), QuadrantPicture(32, 24));
  const QString lying = Path("lying.jpg");
  ASSERT_TRUE(QFile::copy(png, lying));
  EXPECT_THROW(tw::LoadImage(lying, {}), tw::ImageError);
  tw::LoadOptions o;
  o.byContent = true;
  EXPECT_EQ(tw::LoadImage(lying, o).size(), QSize(32, 24));
}

TEST_F(ImagingLoad, IconAlphaIsCompositedOntoTheBackgroundWhenAsked) {
  const QString path = WritePicture(Path("icon.ico"), AlphaPicture(32, 32));
  const QImage kept = tw::LoadImage(path, {});
  EXPECT_EQ(qAlpha(kept.pixel(0, 0)), 0);
  tw::LoadOptions o;
  o.iconBackground = Qt::white;
  const QImage flat = tw::LoadImage(path, o);
  EXPECT_FALSE(flat.hasAlphaChannel());
  EXPECT_EQ(flat.pixelColor(0, 0), QColor(Qt::white));
  EXPECT_TRUE(Near(flat.pixelColor(16, 16), QColor(255, 0, 0), 2));
}

TEST_F(ImagingLoad, PngKeepsItsAlphaChannel) {
  const QString path = WritePicture(Path("alpha.png"), AlphaPicture(40, 40));
  const QImage image = tw::LoadImage(path, {});
  EXPECT_TRUE(image.hasAlphaChannel());
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(image.pixel(20, 20)), 255);
}

TEST_F(ImagingLoad, VideoGivesItsMiddleFrame) {
  const QString path = Path("clip.avi");
  tw::WriteTestVideo(path, 64, 48, 10);
  const tw::ImageInfo info = tw::ReadImageInfo(path);
  EXPECT_EQ(info.width, 64);
  EXPECT_EQ(info.height, 48);
  const QImage frame = tw::LoadVideoFrame(path);
  ASSERT_EQ(frame.size(), QSize(64, 48));
  EXPECT_TRUE(Near(frame.pixelColor(32, 24), tw::TestVideoFrameColor(5), 20))
      << frame.pixelColor(32, 24).name().toStdString();
  EXPECT_EQ(tw::LoadImage(path, {}).size(), QSize(64, 48));  // routed by extension
}

TEST_F(ImagingLoad, CameraRawGivesItsPreviewOrAHalfSizeDevelopment) {
  const QString withPreview = Path("preview.dng");
  tw::WriteTestDng(withPreview, 256, 192, QuadrantPicture(128, 96));
  const QString bare = Path("bare.dng");
  tw::WriteTestDng(bare, 256, 192);
  const QString turned = Path("turned.dng");
  tw::WriteTestDng(turned, 256, 192, {}, 6);

  const tw::ImageInfo info = tw::ReadImageInfo(withPreview);
  EXPECT_EQ(info.width, 256);
  EXPECT_EQ(info.height, 192);
  const tw::ImageInfo turnedInfo = tw::ReadImageInfo(turned);
  EXPECT_EQ(turnedInfo.orientation, 6);
  EXPECT_EQ(turnedInfo.width, 192);  // shown upright: a quarter turn swaps the sides
  EXPECT_EQ(tw::LoadImage(turned, {}).size(), QSize(192, 256));  // developed upright

  tw::LoadOptions thumb;
  thumb.getThumbnail = true;
  const QImage preview = tw::LoadImage(withPreview, thumb);
  EXPECT_EQ(preview.size(), QSize(128, 96));
  EXPECT_TRUE(HasQuadrants(preview, kTopLeft, kTopRight, kBottomLeft, kBottomRight, 4));
  EXPECT_TRUE(tw::LoadImage(bare, thumb).isNull());

  tw::LoadOptions half;
  half.rawHalfSize = true;
  EXPECT_EQ(tw::LoadImage(bare, half).size(), QSize(128, 96));
  EXPECT_EQ(tw::LoadImage(bare, {}).size(), QSize(256, 192));
}

TEST_F(ImagingLoad, FormatsWithoutADecoderThrowAClearError) {
  for (const char* ext : {"emf", "wmp", "gdt"}) {
    const QString path = Path(QStringLiteral("x.") + ext);
    WriteBytes(path, QByteArray(64, 'x'));
    EXPECT_FALSE(tw::CanDecode(QString::fromLatin1(ext)));
    try {
      tw::LoadImage(path, {});
      ADD_FAILURE() << ext;
    } catch (const tw::ImageError& e) {
      EXPECT_NE(std::string(e.what()).find("cannot be decoded"), std::string::npos);
    }
    EXPECT_EQ(tw::ReadImageInfo(path).width, 0);
  }
  EXPECT_TRUE(tw::CanDecode(".JPG"));
  EXPECT_TRUE(tw::CanDecode("nef"));
  EXPECT_THROW(tw::LoadImage(Path("missing.jpg"), {}), tw::ImageError);
}

TEST_F(ImagingLoad, OversizedPicturesAreRefusedBeforeAllocation) {
  // A JPEG whose frame header claims 30000 x 30000 pixels.
  QByteArray jpeg = ReadBytes(WriteJpeg(Path("small.jpg"), Sized(16, 16)));
  const int sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(sof, 0);
  jpeg[sof + 5] = char(0x75);  // height 0x7530 = 30000
  jpeg[sof + 6] = char(0x30);
  jpeg[sof + 7] = char(0x75);  // width
  jpeg[sof + 8] = char(0x30);
  WriteBytes(Path("huge.jpg"), jpeg);
  EXPECT_THROW(tw::LoadImage(Path("huge.jpg"), {}), tw::ImageError);
  EXPECT_EQ(tw::ReadImageInfo(Path("huge.jpg")).width, 30000);  // facts are still readable

  // A GIF whose logical screen claims 65535 x 65535 pixels.
  QByteArray gif = ReadBytes(WritePicture(Path("small.gif"), QuadrantPicture(8, 8)));
  gif[6] = gif[7] = gif[8] = gif[9] = char(0xFF);
  WriteBytes(Path("huge.gif"), gif);
  EXPECT_THROW(tw::LoadImage(Path("huge.gif"), {}), tw::ImageError);
}

// Damaged files of every main format: garbage after a valid signature must throw ImageError;
// a truncated file must either throw ImageError or give a picture (decoders may show the portion
// they got), and never crash.
class ImagingDamaged : public ImagingLoad, public ::testing::WithParamInterface<const char*> {
 protected:
  QString MakeValid(const QString& ext) {
    const QString path = Path(QStringLiteral("valid.") + ext);
    if (ext == QLatin1String("dng")) tw::WriteTestDng(path, 64, 48, QuadrantPicture(32, 24));
    else if (ext == QLatin1String("avi")) tw::WriteTestVideo(path, 32, 24, 4);
    else WritePicture(path, GradientPicture(64, 48));
    return path;
  }
};

TEST_P(ImagingDamaged, GarbageAfterTheSignatureThrows) {
  const QString ext = QString::fromLatin1(GetParam());
  // Formats without checksums or magic numbers may decode garbage as a (noisy) picture.
  const bool checked = ext != QLatin1String("tga") && ext != QLatin1String("pcx") &&
                       ext != QLatin1String("bmp");
  QByteArray bytes = ReadBytes(MakeValid(ext));
  const int keep = std::min<int>(8, int(bytes.size()));
  for (int i = keep; i < bytes.size(); ++i) bytes[i] = char((i * 131 + 7) & 0xFF);
  const QString path = Path(QStringLiteral("garbage.") + ext);
  WriteBytes(path, bytes);
  if (checked) {
    EXPECT_THROW(tw::LoadImage(path, {}), tw::ImageError);
  } else {
    try {
      (void)tw::LoadImage(path, {});
    } catch (const tw::ImageError&) {
    }
  }
  (void)tw::ReadImageInfo(path);  // never throws, never crashes
}

TEST_P(ImagingDamaged, TruncatedFilesNeverCrash) {
  const QString ext = QString::fromLatin1(GetParam());
  const QByteArray bytes = ReadBytes(MakeValid(ext));
  for (const double fraction : {0.1, 0.5, 0.9}) {
    const QString path = Path(QStringLiteral("cut%1.").arg(int(fraction * 10)) + ext);
    WriteBytes(path, bytes.left(int(bytes.size() * fraction)));
    tw::LoadOptions box;  // the reduced (row by row) decodes meet the same damage
    box.jpegScale = 0;
    box.targetWidth = box.targetHeight = 16;
    for (const tw::LoadOptions& options : {tw::LoadOptions{}, box}) {
      try {
        const QImage image = tw::LoadImage(path, options);
        EXPECT_FALSE(image.isNull());
      } catch (const tw::ImageError&) {
      }
    }
    (void)tw::ReadImageInfo(path);
  }
}

INSTANTIATE_TEST_SUITE_P(MainFormats, ImagingDamaged,
                         ::testing::Values("jpg", "png", "tif", "gif", "jp2", "bmp", "pcx", "tga",
                                           "dng", "avi"),
                         [](const auto& i) { return std::string(i.param); });

}  // namespace

namespace {

using namespace fixtures;

class ImagingLegacy : public ::testing::Test {
 protected:
  QTemporaryDir dir;
};

TEST_F(ImagingLegacy, PhotoshopAndRawFaxFilesDecodeThroughTheirNamedCoders) {
  const QString psd = dir.filePath("layers.psd");
  tw::imaging_detail::EncodeMagick(QuadrantPicture(40, 30), psd, "PSD", {});
  EXPECT_TRUE(HasQuadrants(tw::LoadImage(psd, {}), kTopLeft, kTopRight, kBottomLeft, kBottomRight, 4));
  EXPECT_EQ(tw::ReadImageInfo(psd).width, 40);
  const QString pdd = dir.filePath("layers.pdd");
  ASSERT_TRUE(QFile::copy(psd, pdd));
  EXPECT_EQ(tw::LoadImage(pdd, {}).size(), QSize(40, 30));

  // A bare Group 3 stream (no TIFF wrapper) of a black-and-white picture.
  QImage bw(64, 16, QImage::Format_RGB32);
  bw.fill(Qt::white);
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 16; ++y) bw.setPixel(x, y, qRgb(0, 0, 0));
  const QString fax = dir.filePath("page.fax");
  tw::imaging_detail::EncodeMagick(bw, fax, "FAX", {});
  ASSERT_FALSE(ReadBytes(fax).startsWith("II"));
  const QImage page = tw::LoadImage(fax, {});
  EXPECT_GT(page.width(), 0);
  // The same picture as a TIFF with the .fax extension goes to the TIFF reader.
  const QString tiffFax = dir.filePath("wrapped.fax");
  tw::SaveImage(bw, dir.filePath("wrapped.tif"), {});
  ASSERT_TRUE(QFile::copy(dir.filePath("wrapped.tif"), tiffFax));
  EXPECT_EQ(tw::LoadImage(tiffFax, {}).size(), QSize(64, 16));
}

TEST_F(ImagingLegacy, ThePolicyRefusesCodersOutsideTheLegacyList) {
  // Script-like coders must never run, even if asked for by name.
  const QString path = dir.filePath("draw.txt");
  WriteBytes(path, "viewbox 0 0 10 10 fill red rectangle 0 0 9 9\n");
  for (const char* coder : {"MVG", "TXT", "SVG", "MSL", "PNG"}) {
    try {
      (void)tw::imaging_detail::DecodeMagick(path, coder);
      ADD_FAILURE() << coder << " was allowed";
    } catch (const tw::ImageError& e) {
      EXPECT_NE(std::string(e.what()).find("security policy"), std::string::npos) << e.what();
    }
  }
  EXPECT_FALSE(tw::imaging_detail::MagickMayWrite("MVG"));
  EXPECT_TRUE(tw::imaging_detail::MagickMayWrite("TGA"));
}

TEST_F(ImagingLegacy, ColourManagementIsAppliedOnlyWhenAsked) {
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(QColor(100, 150, 200));
  picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  for (const char* ext : {"png", "jpg"}) {
    const QString path = dir.filePath(QStringLiteral("p3.") + ext);
    ASSERT_TRUE(picture.save(path, ext, 100));  // Qt's writers embed the profile
    tw::LoadOptions plain;
    tw::LoadOptions managed;
    managed.colorManage = true;
    const QColor raw = tw::LoadImage(path, plain).pixelColor(8, 8);
    const QColor srgb = tw::LoadImage(path, managed).pixelColor(8, 8);
    EXPECT_TRUE(Near(raw, QColor(100, 150, 200), 3)) << ext;
    EXPECT_FALSE(Near(srgb, raw, 3)) << ext << " " << srgb.name().toStdString();
  }
}

}  // namespace

namespace {

using namespace fixtures;

struct PngVariant {
  QImage::Format format;
  const char* name;
};

class ImagingPngVariants : public ::testing::TestWithParam<PngVariant> {
 protected:
  QTemporaryDir dir;
};

// PNG colour types and depths written by Qt's own encoder all come back as 32-bit colour.
TEST_P(ImagingPngVariants, EveryColourTypeDecodes) {
  const QImage source = QuadrantPicture(30, 20).convertToFormat(GetParam().format);
  const QString path = dir.filePath("v.png");
  ASSERT_TRUE(source.save(path, "png"));
  const QImage image = tw::LoadImage(path, {});
  ASSERT_EQ(image.size(), QSize(30, 20));
  EXPECT_TRUE(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32);
  EXPECT_TRUE(Near(image.pixelColor(5, 5), source.pixelColor(5, 5), 2));
  EXPECT_TRUE(Near(image.pixelColor(25, 15), source.pixelColor(25, 15), 2));
}

INSTANTIATE_TEST_SUITE_P(Formats, ImagingPngVariants,
                         ::testing::Values(PngVariant{QImage::Format_Grayscale8, "Grey8"},
                                           PngVariant{QImage::Format_Grayscale16, "Grey16"},
                                           PngVariant{QImage::Format_Indexed8, "Palette"},
                                           PngVariant{QImage::Format_Mono, "Bilevel"},
                                           PngVariant{QImage::Format_RGBA64, "Rgba16"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ImagingCursor, CursorFilesReadLikeIcons) {
  QTemporaryDir dir;
  QByteArray bytes = ReadBytes(WritePicture(dir.filePath("i.ico"), AlphaPicture(32, 32)));
  bytes[2] = 2;  // resource type 2: cursor
  WriteBytes(dir.filePath("c.cur"), bytes);
  tw::LoadOptions o;
  o.iconBackground = Qt::white;
  const QImage cursor = tw::LoadImage(dir.filePath("c.cur"), o);
  EXPECT_EQ(cursor.size(), QSize(32, 32));
  EXPECT_EQ(cursor.pixelColor(0, 0), QColor(Qt::white));
}

}  // namespace

namespace {

TEST(ImagingCmyk, AdobeCmykJpegsDecodeToTheirRgbColours) {
  QTemporaryDir dir;
  struct Ink {
    int c, m, y, k;
    QColor rgb;
  };
  for (const Ink& ink : {Ink{0, 255, 255, 0, QColor(255, 0, 0)}, Ink{0, 0, 0, 0, QColor(255, 255, 255)},
                         Ink{0, 0, 0, 255, QColor(0, 0, 0)}, Ink{255, 0, 255, 128, QColor(0, 127, 0)}}) {
    const QString path = dir.filePath("cmyk.jpg");
    tw::WriteTestCmykJpeg(path, 32, 16, ink.c, ink.m, ink.y, ink.k);
    EXPECT_EQ(tw::ReadImageInfo(path).width, 32);
    tw::LoadOptions scaled;
    scaled.jpegScale = 2;
    for (const tw::LoadOptions& o : {tw::LoadOptions{}, scaled}) {
      const QImage image = tw::LoadImage(path, o);
      ASSERT_FALSE(image.isNull());
      EXPECT_TRUE(fixtures::Near(image.pixelColor(image.width() / 2, image.height() / 2), ink.rgb, 4))
          << image.pixelColor(image.width() / 2, image.height() / 2).name().toStdString();
    }
  }
}

}  // namespace

namespace {

// Deterministic byte flips in valid files: every decoder either throws ImageError or returns
// a picture; none may crash or read out of bounds (run under AddressSanitizer to see the
// latter). TW_IMAGING_MUTATIONS raises the count for a deeper local run.
class ImagingMutations : public ::testing::TestWithParam<const char*> {};

TEST_P(ImagingMutations, FlippedBytesNeverCrash) {
  QTemporaryDir dir;
  const QString ext = QString::fromLatin1(GetParam());
  const QString valid = dir.filePath(QStringLiteral("valid.") + ext);
  if (ext == QLatin1String("dng")) tw::WriteTestDng(valid, 48, 32, fixtures::QuadrantPicture(24, 16));
  else if (ext == QLatin1String("psd")) tw::imaging_detail::EncodeMagick(fixtures::GradientPicture(48, 32), valid, "PSD", {});
  else if (ext == QLatin1String("jpg")) fixtures::WriteJpeg(valid, [] {
      fixtures::JpegRecipe r = fixtures::Sized(48, 32);
      r.thumbnail = fixtures::QuadrantPicture(16, 12);
      r.xpTitle = QStringLiteral("t");
      return r;
    }());
  else fixtures::WritePicture(valid, fixtures::GradientPicture(48, 32));
  const QByteArray original = fixtures::ReadBytes(valid);
  const int count = qEnvironmentVariableIsSet("TW_IMAGING_MUTATIONS")
                        ? qEnvironmentVariableIntValue("TW_IMAGING_MUTATIONS")
                        : ext == QLatin1String("dng") ? 8 : 24;  // RAW development is slow
  unsigned state = 12345;
  for (int i = 0; i < count; ++i) {
    QByteArray bytes = original;
    for (int flips = 0; flips < 1 + i % 4; ++flips) {
      state = state * 1664525u + 1013904223u;
      const int at = int((state >> 8) % unsigned(bytes.size()));
      bytes[at] = char(bytes[at] ^ char(1 << ((state >> 4) % 8)));
    }
    const QString path = dir.filePath(QStringLiteral("m%1.").arg(i) + ext);
    fixtures::WriteBytes(path, bytes);
    tw::LoadOptions o;
    o.jpegScale = i % 2 ? 0 : 1;
    o.targetWidth = o.targetHeight = 16;
    o.getThumbnail = i % 3 == 0;
    o.rawHalfSize = true;
    try {
      (void)tw::LoadImage(path, o);
    } catch (const tw::ImageError&) {
    }
    (void)tw::ReadImageInfo(path);
    QFile::remove(path);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ImagingMutations,
                         ::testing::Values("jpg", "png", "tif", "gif", "jp2", "j2k", "bmp", "ico", "pcx",
                                           "tga", "ppm", "dng", "psd"),
                         [](const auto& i) { return std::string(i.param); });

}  // namespace

namespace {

// A smooth picture with an alpha-free colour field and a sharp-edged block, large enough that
// a thumbnail box of 160 asks for a reduction of more than ten.
QImage SmoothPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const bool block = x > width / 3 && x < width / 2 && y > height / 4 && y < height / 2;
      line[x] = block ? qRgb(20, 40, 230)
                      : qRgb(x * 255 / width, y * 255 / height, 128 + int(100 * std::sin(x * 0.004)));
    }
  }
  return image;
}

// The largest per-channel difference and the mean difference of two pictures of one size.
// Compared premultiplied: the colour of a fully transparent pixel means nothing.
std::pair<int, double> Difference(const QImage& first, const QImage& second) {
  const QImage a = first.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage b = second.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int worst = 0;
  double total = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = reinterpret_cast<const QRgb*>(a.constScanLine(y))[x];
      const QRgb q = reinterpret_cast<const QRgb*>(b.constScanLine(y))[x];
      for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)}) {
        worst = std::max(worst, std::abs(d));
        total += std::abs(d);
      }
    }
  return {worst, total / (4.0 * a.width() * a.height())};
}

struct ReducedCase {
  const char* name;
  const char* ext;
  bool interlaced;
  bool alpha;
};

class ImagingReducedDecode : public ImagingLoad, public ::testing::WithParamInterface<ReducedCase> {};

// A thumbnail box makes PNG, TIFF and GIF decode row by row into a reduced picture; the
// thumbnail made from it matches the one made from the full decode. Odd sizes leave partial
// blocks at the right and bottom edges.
TEST_P(ImagingReducedDecode, ThumbnailMatchesTheOneFromTheFullDecode) {
  const ReducedCase c = GetParam();
  constexpr int kW = 2413, kH = 1791, kBox = 160;
  QImage picture = SmoothPicture(kW, kH);
  if (c.alpha) {
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < kH; ++y)  // the lower half fades out; its left part is fully clear
      for (int x = 0; x < kW; ++x)
        if (y > kH / 2)
          picture.setPixel(x, y, (picture.pixel(x, y) & 0xFFFFFF) | (x < kW / 4 ? 0u : uint(x * 255 / kW) << 24));
  }
  const QString path = Path(QStringLiteral("big.") + c.ext);
  tw::SaveParameters params;
  params.pngInterlaced = params.gifInterlaced = c.interlaced;
  params.tiffCompression = tw::TiffCompression::Deflate;
  tw::SaveImage(picture, path, params);

  tw::LoadOptions box;
  box.jpegScale = 0;
  box.targetWidth = box.targetHeight = kBox;
  const QImage reduced = tw::LoadImage(path, box);
  EXPECT_GE(reduced.width(), kBox);
  EXPECT_GE(reduced.height(), kBox);
  EXPECT_LT(reduced.width(), 2 * kBox);  // reduced while decoding, not after
  EXPECT_LT(reduced.height(), 2 * kBox);
  EXPECT_EQ(reduced.hasAlphaChannel(), c.alpha);

  const QImage full = tw::LoadImage(path, {});
  ASSERT_EQ(full.size(), QSize(kW, kH));
  const QSize fit(kBox, kBox * kH / kW);
  const auto [worst, mean] = Difference(tw::Resample(reduced, fit.width(), fit.height(), tw::ResampleFilter::Lanczos3),
                                        tw::Resample(full, fit.width(), fit.height(), tw::ResampleFilter::Lanczos3));
  EXPECT_LE(mean, 1.0) << "worst " << worst;
  EXPECT_LE(worst, 64) << "mean " << mean;  // only where the block's sharp edges fall between samples
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ImagingReducedDecode,
    ::testing::Values(ReducedCase{"Png", "png", false, false}, ReducedCase{"PngAlpha", "png", false, true},
                      ReducedCase{"PngInterlaced", "png", true, true}, ReducedCase{"Tiff", "tif", false, false},
                      ReducedCase{"TiffAlpha", "tif", false, true}, ReducedCase{"Gif", "gif", false, false},
                      ReducedCase{"GifInterlaced", "gif", true, false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ImagingLoad, ReductionCoversTheBoxOnBothSides) {
  using tw::imaging_detail::ReductionToCover;
  EXPECT_EQ(ReductionToCover(14000, 14000, 160, 160), 88);  // ceil(14000 / 88) = 160
  EXPECT_EQ(ReductionToCover(14000, 14000, 0, 0), 1);       // no box: full size
  EXPECT_EQ(ReductionToCover(100, 80, 160, 160), 1);        // smaller than the box
  EXPECT_EQ(ReductionToCover(12000, 100, 160, 160), 1);     // the short side is needed whole
  EXPECT_EQ(ReductionToCover(12000, 1000, 160, 0), 75);
}

// A progressive JPEG holds every coefficient while it decodes. A few kilobytes whose frame
// claims 14000 x 14000 pixels would take over a gigabyte for a thumbnail: refused instead.
TEST_F(ImagingLoad, AReducedDecodeRefusesAProgressiveJpegThatWouldNeedGigabytes) {
  tw::SaveParameters progressive;
  progressive.jpegProgressive = true;
  const QString small = Path("small.jpg");
  tw::SaveImage(QuadrantPicture(64, 64), small, progressive);
  QByteArray jpeg = ReadBytes(small);
  const int sof = jpeg.indexOf(QByteArray("\xFF\xC2", 2));
  ASSERT_GT(sof, 0);
  jpeg[sof + 5] = char(0x36);  // height 0x36B0 = 14000
  jpeg[sof + 6] = char(0xB0);
  jpeg[sof + 7] = char(0x36);  // width
  jpeg[sof + 8] = char(0xB0);
  WriteBytes(Path("bomb.jpg"), jpeg);
  tw::LoadOptions box;
  box.jpegScale = 0;
  box.targetWidth = box.targetHeight = 160;
  try {
    tw::LoadImage(Path("bomb.jpg"), box);
    ADD_FAILURE() << "decoded";
  } catch (const tw::ImageError& e) {
    EXPECT_NE(std::string(e.what()).find("too much memory"), std::string::npos) << e.what();
  }
  // A progressive picture of ordinary size still gets its reduced decode.
  const QString normal = Path("normal.jpg");
  tw::SaveImage(QuadrantPicture(1600, 1200), normal, progressive);
  EXPECT_EQ(tw::LoadImage(normal, box).size(), QSize(400, 300));  // 1/8 would be 150 high
}

// The embedded preview of a camera RAW file is decoded at the DCT reduction that covers the
// box, not at its full size.
TEST_F(ImagingLoad, RawPreviewIsDecodedAtTheReductionThatCoversTheBox) {
  const QString path = Path("preview.nef");
  tw::WriteTestDng(path, 256, 192, QuadrantPicture(128, 96), 1, true);
  tw::LoadOptions thumb;
  thumb.getThumbnail = true;
  thumb.targetWidth = thumb.targetHeight = 32;
  const QImage preview = tw::LoadImage(path, thumb);
  EXPECT_EQ(preview.size(), QSize(64, 48));  // 1/4 would give 32 x 24, short of 32 high
  EXPECT_TRUE(HasQuadrants(preview, kTopLeft, kTopRight, kBottomLeft, kBottomRight, 8));
  thumb.targetWidth = thumb.targetHeight = 0;  // no box: the preview as stored
  EXPECT_EQ(tw::LoadImage(path, thumb).size(), QSize(128, 96));
}

// Exiv2 is meant for picture containers; on some RIFF/AVI files it loops without end. A video
// or any other RIFF file under a picture's name never reaches it.
TEST_F(ImagingLoad, RiffFilesNamedLikePicturesNeverReachTheExifReader) {
  const QString video = Path("clip.avi");
  tw::WriteTestVideo(video, 32, 24, 3);
  const QString disguised = Path("clip.jpg");
  ASSERT_TRUE(QFile::copy(video, disguised));
  QByteArray wave("RIFF\x24\0\0\0WAVEfmt ", 16);
  wave.append(QByteArray(28, '\0'));
  WriteBytes(Path("sound.jpg"), wave);
  // An AVI whose OpenDML list claims 5 bytes: Exiv2 0.27 counts the list down by fours in an
  // unsigned number and never reaches zero.
  QByteArray odml("RIFF\x64\0\0\0AVI LIST\x05\0\0\0odmldmlh", 28);
  odml.append(QByteArray(80, '\0'));
  WriteBytes(Path("odml.jpg"), odml);

  tw::LoadOptions thumb;
  thumb.getThumbnail = true;
  thumb.byContent = true;
  EXPECT_TRUE(tw::LoadImage(disguised, thumb).isNull());
  EXPECT_TRUE(tw::LoadImage(Path("sound.jpg"), thumb).isNull());
  EXPECT_TRUE(tw::LoadImage(Path("odml.jpg"), thumb).isNull());
  thumb.byContent = false;
  EXPECT_TRUE(tw::LoadImage(disguised, thumb).isNull());

  const tw::ImageInfo info = tw::ReadImageInfo(disguised);
  EXPECT_EQ(info.width, 32);  // read as the video it is
  EXPECT_FALSE(info.hasExif);
  EXPECT_EQ(tw::ReadImageInfo(Path("sound.jpg")).width, 0);
  EXPECT_EQ(tw::ReadImageInfo(Path("odml.jpg")).width, 0);
  tw::ExifEdit upright;
  upright.orientation = 1;
  EXPECT_THROW(tw::WriteExif(disguised, upright), tw::ImageError);
  EXPECT_EQ(ReadBytes(disguised), ReadBytes(video));  // untouched
}

}  // namespace
