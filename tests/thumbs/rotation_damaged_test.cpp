// Turning pictures whose data is damaged: a decoder that meets the damage may still hand out a
// picture (the rest made up), which is fine to look at but must never replace the file. The file
// keeps every byte; the turned picture goes into a copy beside it, or the turn is reported as
// failed when not even that can be made.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include "common/fake_item_grid.h"
#include "common/file_tree_hashes.h"
#include "common/image_fixtures.h"
#include "platform/imaging/imaging.h"
#include "platform/testing/picture_byte_ranges.h"
#include "platform/testing/test_pictures.h"
#include "thumbs/core/lumigrid_shell_processor.h"

namespace {

using tw::ByteRange;
using tw::FileOutcome;
using tw::TiffCompression;

// Zeroes the middle half of every range (40 to 60 % of the picture data goes).
void ZeroMiddles(QByteArray& bytes, const QList<ByteRange>& ranges) {
  for (const ByteRange& r : ranges)
    std::fill(bytes.begin() + r.offset + r.length / 4, bytes.begin() + r.offset + 3 * r.length / 4, '\0');
}

constexpr int kWidth = 64, kHeight = 48;

QByteArray TiffStripsZeroed(const QString& path, TiffCompression compression) {
  tw::TestPictureRecipe recipe;
  recipe.picture = fixtures::GradientPicture(kWidth, kHeight);
  recipe.compression = compression;
  recipe.tiffRowsPerStrip = 8;
  tw::WriteTestPicture(path, recipe);
  QByteArray bytes = fixtures::ReadBytes(path);
  ZeroMiddles(bytes, tw::TiffPixelDataRanges(path));
  return bytes;
}

QByteArray Png(const QString& path) {
  tw::TestPictureRecipe recipe;
  recipe.picture = fixtures::GradientPicture(kWidth, kHeight);
  recipe.texts = {{"Title", "Harbour at dawn"}, {"Author", "K. Marsh"}};
  tw::WriteTestPicture(path, recipe);
  return fixtures::ReadBytes(path);
}

// Breaks the CRC of the first chunk of `type`.
QByteArray CrcBroken(QByteArray bytes, const char* type) {
  const ByteRange chunk = tw::PngChunkDataRanges(bytes, type).value(0);
  bytes[chunk.offset + chunk.length] = char(bytes[chunk.offset + chunk.length] ^ 0x5A);
  return bytes;
}

enum class Expect {
  Copy,   // the decoder reads past the damage: a turned copy of what it gives
  Failed  // nothing decodes: the turn is reported as failed and the mark stays
};

struct DamageCase {
  const char* name;
  const char* file;
  // Writes the intact file at the path and returns its bytes damaged.
  std::function<QByteArray(const QString& path)> damage;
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
  const QByteArray damaged = c.damage(path);
  fixtures::WriteBytes(path, damaged);
  if (c.expect == Expect::Copy) {
    // The damage lets a picture through: the case this guards (and thumbnails still show).
    EXPECT_EQ(tw::LoadImage(path, tw::LoadOptions{}).size(), QSize(kWidth, kHeight));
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
  EXPECT_EQ(tw::LoadImage(copy, tw::LoadOptions{}).size(), QSize(kHeight, kWidth));
}

// The first half of a file that `write` makes at `path`.
QByteArray FirstHalf(const QString& path, const std::function<void(const QString&)>& write) {
  write(path);
  const QByteArray bytes = fixtures::ReadBytes(path);
  return bytes.left(bytes.size() / 2);
}

void WriteGradient(const QString& path) {
  fixtures::WritePicture(path, fixtures::GradientPicture(kWidth, kHeight));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedTurn,
    ::testing::Values(
        DamageCase{"TiffLzwStripsZeroed", "lzw.tif",
                   [](const QString& p) { return TiffStripsZeroed(p, TiffCompression::Lzw); },
                   Expect::Copy},
        DamageCase{"TiffPackBitsStripsZeroed", "packbits.tif",
                   [](const QString& p) { return TiffStripsZeroed(p, TiffCompression::PackBits); },
                   Expect::Copy},
        DamageCase{"TiffJpegStripsZeroed", "jpeg.tif",
                   [](const QString& p) { return TiffStripsZeroed(p, TiffCompression::Jpeg); },
                   Expect::Copy},
        // A text chunk whose checksum is broken: libpng drops it and reads the picture.
        DamageCase{"PngTextCrcBroken", "text.png",
                   [](const QString& p) { return CrcBroken(Png(p), "tEXt"); }, Expect::Copy},
        DamageCase{"PngIdatZeroed", "zeroed.png",
                   [](const QString& p) {
                     QByteArray bytes = Png(p);
                     ZeroMiddles(bytes, tw::PngChunkDataRanges(bytes, "IDAT"));
                     return bytes;
                   },
                   Expect::Failed},
        DamageCase{"PngCutInIdat", "cut.png",
                   [](const QString& p) {
                     const QByteArray bytes = Png(p);
                     const ByteRange idat = tw::PngChunkDataRanges(bytes, "IDAT").value(0);
                     return bytes.left(idat.offset + idat.length / 2);
                   },
                   Expect::Failed},
        DamageCase{"PngIdatCrcBroken", "idat.png",
                   [](const QString& p) { return CrcBroken(Png(p), "IDAT"); }, Expect::Failed},
        // The copy cannot take the file's own name: it is cut_1.bmp.
        DamageCase{"BmpCut", "cut.bmp", [](const QString& p) { return FirstHalf(p, WriteGradient); },
                   Expect::Copy},
        DamageCase{"PpmCut", "cut.ppm", [](const QString& p) { return FirstHalf(p, WriteGradient); },
                   Expect::Failed},
        DamageCase{"JpegScanZeroed", "zeroed.jpg",
                   [](const QString& p) {
                     QByteArray bytes = fixtures::ReadBytes(fixtures::WriteJpeg(p, fixtures::Sized(kWidth, kHeight)));
                     // The middle half of the entropy-coded data, between the scan's header
                     // and the end marker.
                     const qsizetype sos = bytes.lastIndexOf("\xFF\xDA");
                     const qsizetype start = sos + 2 + ((uchar(bytes[sos + 2]) << 8) | uchar(bytes[sos + 3]));
                     ZeroMiddles(bytes, {ByteRange{start, bytes.size() - 2 - start}});
                     return bytes;
                   },
                   Expect::Copy}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
