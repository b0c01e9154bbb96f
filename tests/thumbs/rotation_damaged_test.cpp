// Turning pictures whose data is damaged: a decoder that meets the damage may still hand out a
// picture (the rest made up), which is fine to look at but must never replace the file. The file
// keeps every byte; the turned picture goes into a copy beside it, or the turn is reported as
// failed when not even that can be made.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTransform>
#include <QtEndian>

#include <malloc.h>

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

// An OS/2 BMP (12-byte core header) of 4 x 100 24-bit pixels stored top-down, its 16-bit height
// 0xff9c (-100), cut short after its first 50 rows. Its turned copy holds the 50 rows, and black
// where the file holds nothing: never what the memory held before, which glibc's allocator is
// told to fill with a pattern here.
TEST(DamagedTurnBmp, ACutTopDownCoreHeaderBmpsCopyStoresNoUnwrittenMemory) {
  QTemporaryDir tmp;
  const QString path = tmp.path() + "/cut.bmp";
  QByteArray bmp(26, '\0');
  auto* p = reinterpret_cast<uchar*>(bmp.data());
  p[0] = 'B';
  p[1] = 'M';
  qToLittleEndian<quint32>(26 + 50 * 12, p + 2);
  qToLittleEndian<quint32>(26, p + 10);  // the data follows the headers
  qToLittleEndian<quint32>(12, p + 14);
  qToLittleEndian<quint16>(4, p + 18);
  qToLittleEndian<quint16>(0xff9c, p + 20);
  qToLittleEndian<quint16>(1, p + 22);
  qToLittleEndian<quint16>(24, p + 24);
  for (int row = 0; row < 50; ++row) bmp.append(QByteArray(12, char(0x40 + row)));
  fixtures::WriteBytes(path, bmp);
  FakeItemGrid grid;
  TLumigridShellProcessor processor{&grid};
  grid.Mark(grid.AddFileItem(path), rotClockwise);

  ::mallopt(M_PERTURB, 0x5a);
  const tw::FileJobReport report = processor.ApplyRotations(3, 2);
  ::mallopt(M_PERTURB, 0);

  EXPECT_EQ(fixtures::ReadBytes(path), bmp) << "the cut file was replaced";
  EXPECT_EQ(report.DoneCount(), 1);
  ASSERT_EQ(grid.addedFiles.size(), 1);
  const QImage turned = tw::LoadImage(grid.addedFiles.front(), tw::LoadOptions{});
  ASSERT_EQ(turned.size(), QSize(100, 4));
  // Turned clockwise, the file's top row (its first) is the rightmost column.
  int wrong = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 100; ++x) {
      const QRgb expected = x < 50 ? qRgb(0, 0, 0) : qRgb(0x40 + 99 - x, 0x40 + 99 - x, 0x40 + 99 - x);
      wrong += (turned.pixel(x, y) & 0xffffff) != (expected & 0xffffff);
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
