// The EXIF block of a JPEG holds at most 64 KiB. When an edit makes it larger, Exiv2 drops
// large tags on its own (the file's and the edited ones alike) and still writes: such a write
// must fail and leave the file as it was, never be reported as saved.
#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using namespace fixtures;

class ImagingExifLimits : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

TEST_F(ImagingExifLimits, AnEditThatOverflowsTheExifBlockFailsAndKeepsTheFile) {
  // 34 000 bytes of keywords fit on their own; a comment as long does not fit beside them.
  JpegRecipe recipe = Sized(64, 48);
  recipe.xpKeywords = QString(17000, u'k');
  const QString path = WriteJpeg(Path("full.jpg"), recipe);
  ASSERT_EQ(tw::ReadImageInfo(path).xpKeywords, recipe.xpKeywords);
  const QByteArray before = ReadBytes(path);

  tw::ExifEdit edit;
  edit.xpComment = QString(17000, u'c');
  EXPECT_THROW(tw::WriteExif(path, edit), tw::ImageError);
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(tw::ReadImageInfo(path).xpKeywords, recipe.xpKeywords);
  EXPECT_TRUE(QDir(dir.path())
                  .entryList(QStringList{QStringLiteral(".*")}, QDir::Files | QDir::Hidden)
                  .isEmpty());

  // What fits is written as before.
  edit.xpComment = QStringLiteral("short");
  tw::WriteExif(path, edit);
  const tw::ImageInfo info = tw::ReadImageInfo(path);
  EXPECT_EQ(info.xpComment, QStringLiteral("short"));
  EXPECT_EQ(info.xpKeywords, recipe.xpKeywords);
}

}  // namespace
