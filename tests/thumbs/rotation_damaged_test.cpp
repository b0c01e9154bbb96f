// Turning pictures whose data is damaged: a decoder that meets the damage may still hand out a
// picture (the rest made up), which is fine to look at but must never replace the file. The file
// keeps every byte; the turned picture goes into a copy beside it, or the turn is reported as
// failed when not even that can be made.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTransform>
#include <QtEndian>

#include <malloc.h>

#include "common/damaged_pictures.h"
#include "common/fake_item_grid.h"
#include "common/file_tree_hashes.h"
#include "common/grid_folder.h"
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

class DamagedTurn : public ::testing::TestWithParam<DamageCase>, protected GridFolder {
 protected:
  void SetUp() override { ASSERT_TRUE(FolderMade()); }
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

// The BMP turns below, each in a folder of its own.
class DamagedTurnBmp : public ::testing::Test, protected GridFolder {
 protected:
  void SetUp() override { ASSERT_TRUE(FolderMade()); }
};

// An OS/2 BMP (12-byte core header) of 4 x 100 24-bit pixels stored top-down, its 16-bit height
// 0xff9c (-100), cut short after its first 50 rows. Its turned copy holds the 50 rows, and black
// where the file holds nothing: never what the memory held before, which glibc's allocator is
// told to fill with a pattern here.
TEST_F(DamagedTurnBmp, ACutTopDownCoreHeaderBmpsCopyStoresNoUnwrittenMemory) {
  const QString path = Path("cut.bmp");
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

// A 7 x 10 BMP with a 64-byte (OS/2 2.x) info header, bit fields as its compression and 16 or 32
// bits a pixel, its rows right after the header as that header defines them, holding DataBytes
// bytes of them (all 10 rows: 160 or 280), or Gap bytes after the header. Its reader takes 12
// bytes of bit masks after the header, which it has none of, so it reads its colours from them
// and, without a gap, its rows 12 bytes off, never reaching its last row.
QByteArray Os2BitFieldBmp(quint16 bits, int dataBytes, int gap = 0) {
  QByteArray bmp(14 + 64, '\0');
  auto* p = reinterpret_cast<uchar*>(bmp.data());
  p[0] = 'B';
  p[1] = 'M';
  qToLittleEndian<quint32>(quint32(bmp.size() + gap + dataBytes), p + 2);
  qToLittleEndian<quint32>(quint32(14 + 64 + gap), p + 10);
  qToLittleEndian<quint32>(64, p + 14);
  qToLittleEndian<qint32>(7, p + 18);
  qToLittleEndian<qint32>(10, p + 22);
  qToLittleEndian<quint16>(1, p + 26);
  qToLittleEndian<quint16>(bits, p + 28);
  qToLittleEndian<quint32>(3, p + 30);
  for (int i = 0; i < gap + dataBytes; ++i) bmp.append(char(0x31 + i * 13));
  return bmp;
}

// The rows its reader never writes are black whatever the memory under them held, so the picture
// and its turned copy are the same under any pattern the allocator fills new memory with; and
// since the reader takes the header otherwise than its format does, the file is never rewritten
// from what it reads: it keeps every byte and gets a turned copy. Each turn runs in a child
// process, this test program again, with glibc's MALLOC_PERTURB_ set, as a user's process would
// have it (AddressSanitizer's allocator ignores it: there the check is weaker).
TEST_F(DamagedTurnBmp, AHeaderItsReaderTakesOtherwiseTurnsAlikeUnderEveryMemoryPattern) {
  struct File {
    const char* name;
    QByteArray bytes;
  };
  const File files[] = {
      {"whole16", Os2BitFieldBmp(16, 10 * 16)},
      {"whole32", Os2BitFieldBmp(32, 10 * 28)},
      {"cut16", Os2BitFieldBmp(16, 4 * 16 + 5)},
      {"cut32", Os2BitFieldBmp(32, 6 * 28 + 9)},
      // Every row read where it lies, its colours still taken from bytes that are no masks.
      {"gap32", Os2BitFieldBmp(32, 10 * 28, 12)},
  };
  const QStringList patterns = {QStringLiteral("90"), QStringLiteral("165")};  // 0x5a, 0xa5
  for (const QString& pattern : patterns) {
    const QString folder = tmp.path() + "/" + pattern;
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const File& f : files) fixtures::WriteBytes(folder + "/" + f.name + ".bmp", f.bytes);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MALLOC_PERTURB_"), pattern);
    env.insert(QStringLiteral("TW_TURN_FOLDER"), folder);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DamagedTurnBmpChild.DISABLED_TurnEveryPicture")});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(child.exitCode(), 0);
  }
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    QByteArray shown, copy;
    for (const QString& pattern : patterns) {
      const QString base = tmp.path() + "/" + pattern + "/" + f.name;
      EXPECT_EQ(fixtures::ReadBytes(base + ".bmp"), f.bytes) << "the file was rewritten";
      if (!QFileInfo::exists(base + "_1.bmp")) {
        ADD_FAILURE() << "no turned copy";
        continue;
      }
      const QByteArray thisShown = fixtures::ReadBytes(base + ".shown");
      const QByteArray thisCopy = fixtures::ReadBytes(base + "_1.bmp");
      if (shown.isNull()) {
        shown = thisShown;
        copy = thisCopy;
        continue;
      }
      EXPECT_TRUE(thisShown == shown) << "the picture shows what the memory held";
      EXPECT_TRUE(thisCopy == copy) << "the turned copy stores what the memory held";
    }
  }
}

// The child side of the test above; runs only when started by it. Every picture in the folder is
// loaded as the grid shows it (its pixels stored beside it as NAME.shown) and turned clockwise.
TEST(DamagedTurnBmpChild, DISABLED_TurnEveryPicture) {
  const QString folder = qEnvironmentVariable("TW_TURN_FOLDER");
  ASSERT_FALSE(folder.isEmpty());
  FakeItemGrid grid;
  TLumigridShellProcessor processor{&grid};
  const QStringList names = QDir(folder).entryList({QStringLiteral("*.bmp")}, QDir::Files);
  for (const QString& name : names) {
    const QString path = folder + "/" + name;
    const QImage shown =
        tw::LoadImage(path, tw::LoadOptions{}).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(shown.isNull());
    QByteArray pixels;
    for (int y = 0; y < shown.height(); ++y)
      pixels.append(reinterpret_cast<const char*>(shown.constScanLine(y)), shown.width() * 4);
    fixtures::WriteBytes(folder + "/" + QFileInfo(name).completeBaseName() + ".shown", pixels);
    grid.Mark(grid.AddFileItem(path), rotClockwise);
  }
  const tw::FileJobReport report = processor.ApplyRotations(3, 2);
  EXPECT_EQ(report.DoneCount(), names.size());
}

}  // namespace
