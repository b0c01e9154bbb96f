// Writing through tw::SaveImage: the encoder each extension maps to (by magic bytes), no
// colour profile in the output, and the all-or-nothing replacement of an existing file.
#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>

namespace {

using namespace fixtures;

class ImagingSave : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QStringList Leftovers() const {
    // The file-system layer's temporaries are hidden files beside the target.
    return QDir(dir.path()).entryList(QStringList{QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
  }
  QTemporaryDir dir;
};

struct MagicCase {
  const char* ext;
  QByteArray magic;  // expected first bytes
  int offset = 0;    // where the magic sits
};

class ImagingSaveMapping : public ImagingSave, public ::testing::WithParamInterface<MagicCase> {};

TEST_P(ImagingSaveMapping, ExtensionChoosesTheEncoder) {
  const MagicCase c = GetParam();
  const QString path = Path(QStringLiteral("out.") + c.ext);
  tw::SaveImage(QuadrantPicture(40, 30), path, {});
  const QByteArray bytes = ReadBytes(path);
  EXPECT_EQ(bytes.mid(c.offset, c.magic.size()).toHex().toStdString(), c.magic.toHex().toStdString());
  EXPECT_TRUE(tw::CanEncode(QString::fromLatin1(c.ext)));
}

const QByteArray kTgaUncompressedTrueColour("\x02", 1);  // image type byte of a Targa header

INSTANTIATE_TEST_SUITE_P(
    Extensions, ImagingSaveMapping,
    ::testing::Values(
        MagicCase{"jpg", QByteArray("\xFF\xD8\xFF", 3)}, MagicCase{"jpeg", QByteArray("\xFF\xD8\xFF", 3)},
        MagicCase{"jpe", QByteArray("\xFF\xD8\xFF", 3)}, MagicCase{"bmp", "BM"}, MagicCase{"dib", "BM"},
        MagicCase{"rle", "BM"}, MagicCase{"gif", "GIF8"}, MagicCase{"tif", QByteArray("II*\0", 4)},
        MagicCase{"tiff", QByteArray("II*\0", 4)}, MagicCase{"ico", QByteArray("\0\0\1\0", 4)},
        MagicCase{"pcx", QByteArray("\x0A", 1)}, MagicCase{"png", "\x89PNG"},
        MagicCase{"tga", kTgaUncompressedTrueColour, 2}, MagicCase{"targa", kTgaUncompressedTrueColour, 2},
        MagicCase{"vda", kTgaUncompressedTrueColour, 2}, MagicCase{"icb", kTgaUncompressedTrueColour, 2},
        MagicCase{"vst", kTgaUncompressedTrueColour, 2}, MagicCase{"pix", kTgaUncompressedTrueColour, 2},
        MagicCase{"pxm", "P6"}, MagicCase{"ppm", "P6"}, MagicCase{"pgm", "P5"}, MagicCase{"pbm", "P4"},
        MagicCase{"jp2", QByteArray("\0\0\0\x0CjP  ", 8)}, MagicCase{"j2k", QByteArray("\xFF\x4F\xFF\x51", 4)},
        MagicCase{"jpc", QByteArray("\xFF\x4F\xFF\x51", 4)}, MagicCase{"pdf", "%PDF"}),
    [](const auto& i) { return std::string(i.param.ext); });

TEST_F(ImagingSave, PostScriptIsWrittenOrRefusedCleanly) {
  // The system's ImageMagick policy may refuse PostScript; then the error is clear and no
  // file (and no temporary) is left behind.
  for (const char* ext : {"ps", "eps"}) {
    const QString path = Path(QStringLiteral("out.") + ext);
    if (!tw::CanEncode(QString::fromLatin1(ext))) {
      EXPECT_THROW(tw::SaveImage(QuadrantPicture(20, 20), path, {}), tw::ImageError);
      EXPECT_FALSE(QFile::exists(path));
      continue;
    }
    try {
      tw::SaveImage(QuadrantPicture(20, 20), path, {});
      EXPECT_TRUE(ReadBytes(path).startsWith("%!PS")) << ext;
    } catch (const tw::ImageError& e) {
      EXPECT_FALSE(QFile::exists(path)) << e.what();
    }
  }
  EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(ImagingSave, ANewPictureNeverReplacesAFile) {
  const QImage picture = QuadrantPicture(32, 24);
  const QString taken = Path("taken.png");
  {
    QFile f(taken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the user's file");
  }
  EXPECT_THROW(tw::SaveNewImage(picture, taken, {}), tw::ImageNameTaken);
  QFile f(taken);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "the user's file");
  ASSERT_TRUE(QFile::link(Path("nowhere.png"), Path("link.png")));  // a dangling link counts
  EXPECT_THROW(tw::SaveNewImage(picture, Path("link.png"), {}), tw::ImageNameTaken);
  EXPECT_FALSE(QFileInfo::exists(Path("nowhere.png")));

  tw::SaveNewImage(picture, Path("new.png"), {});
  EXPECT_EQ(QImage(Path("new.png")).size(), picture.size());
  EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(ImagingSave, UnknownExtensionsAndEmptyPicturesAreRefused) {
  EXPECT_THROW(tw::SaveImage(QuadrantPicture(4, 4), Path("x.nef"), {}), tw::ImageError);
  EXPECT_THROW(tw::SaveImage(QImage(), Path("x.png"), {}), tw::ImageError);
  EXPECT_FALSE(tw::CanEncode("nef"));
  EXPECT_FALSE(QFile::exists(Path("x.nef")));
}

TEST_F(ImagingSave, NoColourProfileIsWritten) {
  QImage picture = GradientPicture(32, 32);
  picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  ASSERT_FALSE(picture.colorSpace().iccProfile().isEmpty());
  for (const char* ext : {"jpg", "png", "tif", "jp2"}) {
    const QString path = Path(QStringLiteral("profile.") + ext);
    tw::SaveImage(picture, path, {});
    const QByteArray bytes = ReadBytes(path);
    EXPECT_FALSE(bytes.contains("ICC_PROFILE")) << ext;
    EXPECT_FALSE(bytes.contains("iCCP")) << ext;
    EXPECT_FALSE(bytes.contains(QByteArray("colr\x02", 5))) << ext;
  }
}

TEST_F(ImagingSave, JpegParametersAreHonoured) {
  const QImage picture = GradientPicture(128, 96);
  tw::SaveParameters low;
  low.jpegQuality = 10;
  tw::SaveParameters high;
  high.jpegQuality = 95;
  high.jpegOptimalHuffman = true;
  high.dpiX = 300;
  tw::SaveImage(picture, Path("low.jpg"), low);
  tw::SaveImage(picture, Path("high.jpg"), high);
  EXPECT_LT(ReadBytes(Path("low.jpg")).size(), ReadBytes(Path("high.jpg")).size());
  EXPECT_EQ(tw::ReadImageInfo(Path("high.jpg")).dpiX, 300);
  tw::SaveParameters progressive;
  progressive.jpegProgressive = true;
  tw::SaveImage(picture, Path("prog.jpg"), progressive);
  EXPECT_TRUE(ReadBytes(Path("prog.jpg")).contains(QByteArray("\xFF\xC2", 2)));  // progressive SOF
}

// What a JPEG's header tells of how it was written, read back as a conversion takes it: the
// quality (estimated from the quantisation tables; exact for files written by libjpeg), the
// chroma subsampling and progressive coding; also for a file ImageMagick wrote.
TEST_F(ImagingSave, JpegQualitySamplingAndCodingAreReadBack) {
  const QImage picture = GradientPicture(64, 48);
  int n = 0;
  for (const int quality : {10, 50, 75, 90, 99, 100}) {
    for (const QSize sampling : {QSize(2, 2), QSize(2, 1), QSize(1, 1)}) {
      tw::SaveParameters params;
      params.jpegQuality = quality;
      params.jpegSampling = sampling;
      params.jpegProgressive = quality == 90;
      const QString path = Path(QStringLiteral("q%1.jpg").arg(n++));
      tw::SaveImage(picture, path, params);
      const tw::PictureLayout layout = tw::ReadPictureLayout(path);
      SCOPED_TRACE(path.toStdString());
      EXPECT_EQ(layout.jpegQuality, quality);
      EXPECT_EQ(layout.jpegSampling, sampling);
      EXPECT_EQ(layout.jpegProgressive, quality == 90);
    }
  }
  EXPECT_EQ(tw::ReadPictureLayout(WritePicture(Path("p.png"), picture)).jpegQuality, 0);
  if (QStandardPaths::findExecutable("convert").isEmpty()) GTEST_SKIP() << "no ImageMagick";
  QProcess convert;
  convert.start("convert", {Path("p.png"), "-quality", "95", "-sampling-factor", "1x1",
                            "-interlace", "JPEG", Path("magick.jpg")});
  ASSERT_TRUE(convert.waitForFinished(30000) && convert.exitCode() == 0);
  const tw::PictureLayout magick = tw::ReadPictureLayout(Path("magick.jpg"));
  EXPECT_EQ(magick.jpegQuality, 95);
  EXPECT_EQ(magick.jpegSampling, QSize(1, 1));
  EXPECT_TRUE(magick.jpegProgressive);
}

TEST_F(ImagingSave, AlphaIsFlattenedOntoTheBackgroundForFormatsWithoutIt) {
  tw::SaveImage(AlphaPicture(32, 32), Path("flat.jpg"), {});
  EXPECT_TRUE(Near(tw::LoadImage(Path("flat.jpg"), {}).pixelColor(1, 1), QColor(Qt::white), 6));
}

TEST_F(ImagingSave, AFailedReplacementLeavesTheOldFileWhole) {
  const QString path = WritePicture(Path("keep.png"), QuadrantPicture(16, 16));
  const QByteArray before = ReadBytes(path);
  {
    const tw::fs::ScopedFaultHook failRename(
        [](tw::fs::Operation op, const QString&) { return op == tw::fs::Operation::Rename ? EIO : 0; });
    EXPECT_THROW(tw::SaveImage(GradientPicture(64, 64), path, {}), tw::ImageError);
  }
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(ImagingSave, SavingOverAFileKeepsItsPermissions) {
  const QString path = WritePicture(Path("mode.png"), QuadrantPicture(16, 16));
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
  const QFile::Permissions before = QFile::permissions(path);
  tw::SaveImage(GradientPicture(16, 16), path, {});
  EXPECT_EQ(QFile::permissions(path), before);
}

}  // namespace
