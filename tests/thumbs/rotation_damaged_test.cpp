// Turning pictures whose data is damaged: a decoder that meets the damage may still hand out a
// picture (the rest made up), which is fine to look at but must never replace the file. The file
// keeps every byte; the turned picture goes into a copy beside it, or the turn is reported as
// failed when not even that can be made.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTransform>

#include "common/damaged_pictures.h"
#include "common/fake_item_grid.h"
#include "common/file_tree_hashes.h"
#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"
#include "thumbs/core/lumigrid_shell_processor.h"

namespace {

using fixtures::Damage;
using fixtures::kDamagedHeight;
using fixtures::kDamagedWidth;
using tw::FileOutcome;

enum class Expect {
  Copy,   // the decoder reads past the damage: a turned copy of what it gives
  Failed  // nothing decodes: the turn is reported as failed and the mark stays
};

struct DamageCase {
  const char* name;
  const char* file;
  Damage damage;
  Expect expect;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedTurn : public ::testing::TestWithParam<DamageCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
  QString Path(const QString& name) const { return tmp.path() + "/" + name; }

  QTemporaryDir tmp;
  FakeItemGrid grid;
  TLumigridShellProcessor processor{&grid};
};

TEST_P(DamagedTurn, LeavesTheFileAndWritesATurnedCopyOrReportsTheFailure) {
  const DamageCase& c = GetParam();
  const QString path = Path(c.file);
  const QByteArray damaged = fixtures::WriteDamaged(path, c.damage);
  if (c.expect == Expect::Copy) {
    // The damage lets a picture through: the case this guards (and thumbnails still show).
    EXPECT_EQ(tw::LoadImage(path, tw::LoadOptions{}).size(), QSize(kDamagedWidth, kDamagedHeight));
  }
  TThumbEx* item = grid.AddFileItem(path);
  grid.Mark(item, rotClockwise);

  const tw::FileJobReport report = processor.ApplyRotations(3, 2);

  EXPECT_EQ(fixtures::ReadBytes(path), damaged) << "the damaged file was replaced";
  EXPECT_TRUE(HiddenFilesUnder(tmp.path()).isEmpty());
  if (c.expect == Expect::Failed) {
    EXPECT_EQ(report.Count(FileOutcome::Failed), 1);
    EXPECT_TRUE(report.HasProblems());
    EXPECT_EQ(item->Rotation, rotClockwise);
    EXPECT_TRUE(grid.addedFiles.isEmpty());
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{c.file});
    return;
  }
  EXPECT_EQ(report.DoneCount(), 1);
  EXPECT_FALSE(report.HasProblems());
  EXPECT_EQ(item->Rotation, rotNone);
  ASSERT_EQ(grid.addedFiles.size(), 1);
  const QString copy = grid.addedFiles.front();
  EXPECT_NE(copy, path);
  EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(path).absolutePath());
  EXPECT_TRUE(copy.endsWith(u".bmp"));
  const QImage turned = tw::LoadImage(copy, tw::LoadOptions{}).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(turned.size(), QSize(kDamagedHeight, kDamagedWidth));
  // It is what the damaged file still shows, turned clockwise as marked: compared where the
  // file's lowest quarter lands (Qt leaves the rows a cut BMP lacks, its upper ones, unwritten).
  const QImage expected = tw::LoadImage(path, tw::LoadOptions{})
                              .transformed(QTransform().rotate(90))
                              .convertToFormat(QImage::Format_RGB32);
  const QRect lowest(0, 0, kDamagedHeight / 4, kDamagedWidth);
  EXPECT_TRUE(turned.copy(lowest) == expected.copy(lowest)) << "not the picture turned clockwise";
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedTurn,
    ::testing::Values(
        DamageCase{"TiffLzwStripsZeroed", "lzw.tif", Damage::TiffLzwStripsZeroed, Expect::Copy},
        // zlib's checksum tells: libtiff alone stops once a strip's rows are filled.
        DamageCase{"TiffDeflateStripsZeroed", "deflate.tif", Damage::TiffDeflateStripsZeroed, Expect::Copy},
        DamageCase{"TiffPackBitsStripsZeroed", "packbits.tif", Damage::TiffPackBitsStripsZeroed, Expect::Copy},
        DamageCase{"TiffJpegStripsZeroed", "jpeg.tif", Damage::TiffJpegStripsZeroed, Expect::Copy},
        DamageCase{"TiffCmyk16LzwStripsZeroed", "cmyk16.tif", Damage::TiffCmyk16LzwStripsZeroed, Expect::Copy},
        // libpng drops the text chunk and reads the picture.
        DamageCase{"PngTextCrcBroken", "text.png", Damage::PngTextCrcBroken, Expect::Copy},
        // libpng reads the rows the header declares and leaves the rest: a rewrite would drop
        // them.
        DamageCase{"PngRowsPastItsHeight", "long.png", Damage::PngRowsPastItsHeight, Expect::Copy},
        DamageCase{"PngIdatZeroed", "zeroed.png", Damage::PngIdatZeroed, Expect::Failed},
        DamageCase{"PngCutInIdat", "cut.png", Damage::PngCutInIdat, Expect::Failed},
        DamageCase{"PngIdatCrcBroken", "idat.png", Damage::PngIdatCrcBroken, Expect::Failed},
        // The copy cannot take the file's own name: it is cut_1.bmp.
        DamageCase{"BmpCut", "cut.bmp", Damage::BmpCut, Expect::Copy},
        DamageCase{"PpmCut", "cut.ppm", Damage::PpmCut, Expect::Failed},
        DamageCase{"JpegScanZeroed", "zeroed.jpg", Damage::JpegScanZeroed, Expect::Copy}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
