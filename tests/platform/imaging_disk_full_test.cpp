// A full disk while a picture is rewritten. The fault hook cannot reach the encoders' own
// writes, so these tests lower the process's file-size limit (RLIMIT_FSIZE) to just below the
// size the new file needs: the last bytes then fail to reach the disk as they would on a full
// one. A rewrite must then fail and leave the original byte for byte as it was; it must never
// report success over a truncated file.
#include "common/file_size_limit.h"
#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace fixtures;

class ImagingDiskFull : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QStringList Leftovers() const {
    return QDir(dir.path()).entryList(QStringList{QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
  }
  // Runs `rewrite` on `path` with room for all but the last byte of what it writes when it
  // has room (measured on `probe`, a copy of the same file): it must throw and leave `path`
  // unchanged.
  void ExpectFailsWhole(const QString& path, const QString& probe,
                        const std::function<void(const QString&)>& rewrite) {
    ASSERT_TRUE(QFile::copy(path, probe));
    rewrite(probe);
    const qint64 needed = QFileInfo(probe).size();
    const QByteArray before = ReadBytes(path);
    bool threw = false;
    {
      ScopedFileSizeLimit limit(needed - 1);
      ASSERT_TRUE(limit.ok());
      try {
        rewrite(path);
      } catch (const tw::ImageError&) {
        threw = true;
      }
    }
    EXPECT_TRUE(threw) << "a rewrite that could not write its last byte was reported as done";
    EXPECT_EQ(ReadBytes(path), before) << "the original was replaced by a truncated file";
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u',').toStdString();
  }
  QTemporaryDir dir;
};

class ImagingDiskFullFormats : public ImagingDiskFull,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(ImagingDiskFullFormats, SavingOverAPictureFailsWhole) {
  const QString ext = QString::fromLatin1(GetParam());
  if (!tw::CanEncode(ext)) GTEST_SKIP() << "no encoder for " << GetParam();
  const QString path = WritePicture(Path(QStringLiteral("photo.") + ext), QuadrantPicture(64, 48));
  const QImage turned = GradientPicture(48, 64);
  ExpectFailsWhole(path, Path(QStringLiteral("probe.") + ext),
                   [&](const QString& p) { tw::SaveImage(turned, p, {}); });
}

INSTANTIATE_TEST_SUITE_P(Encoders, ImagingDiskFullFormats,
                         ::testing::Values("jpg", "png", "tif", "bmp", "ico", "ppm", "pgm", "pbm",
                                           "jp2", "j2k", "gif", "tga", "pcx", "pdf"),
                         [](const auto& i) { return std::string(i.param); });

TEST_F(ImagingDiskFull, ExifWriteAndLosslessTurnFailWhole) {
  JpegRecipe recipe = Sized(64, 48);
  recipe.thumbnail = QuadrantPicture(16, 12);
  recipe.orientation = 6;
  const QString path = WriteJpeg(Path("photo.jpg"), recipe);
  tw::ExifEdit edit;
  edit.xpTitle = QString(300, u'T');
  ExpectFailsWhole(path, Path("probe1.jpg"), [&](const QString& p) { tw::WriteExif(p, edit); });
  ExpectFailsWhole(path, Path("probe2.jpg"), [&](const QString& p) {
    tw::LosslessJpegTransform(p, tw::JpegTransform::Rotate90Clockwise, true);
  });
}

}  // namespace
