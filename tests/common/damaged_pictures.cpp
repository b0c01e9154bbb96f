#include "common/damaged_pictures.h"

#include <QList>

#include <algorithm>

#include "common/image_fixtures.h"
#include "platform/testing/picture_byte_ranges.h"
#include "platform/testing/test_pictures.h"

namespace fixtures {
namespace {

using tw::ByteRange;
using tw::TiffCompression;

// Zeroes the middle half of every range.
void ZeroMiddles(QByteArray& bytes, const QList<ByteRange>& ranges) {
  for (const ByteRange& r : ranges)
    std::fill(bytes.begin() + r.offset + r.length / 4, bytes.begin() + r.offset + 3 * r.length / 4, '\0');
}

// Breaks the CRC of the first chunk of `type`.
void BreakCrc(QByteArray& bytes, const char* type) {
  const ByteRange chunk = tw::PngChunkDataRanges(bytes, type).value(0);
  bytes[chunk.offset + chunk.length] = char(bytes[chunk.offset + chunk.length] ^ 0x5A);
}

void WriteTiff(const QString& path, TiffCompression compression,
               tw::PixelKind pixels = tw::PixelKind::Rgb8, int bits = 8) {
  tw::TestPictureRecipe recipe;
  recipe.picture = GradientPicture(kDamagedWidth, kDamagedHeight);
  recipe.pixels = pixels;
  recipe.tiffBitsPerSample = bits;
  recipe.compression = compression;
  recipe.tiffRowsPerStrip = 8;
  tw::WriteTestPicture(path, recipe);
}

// The picture of the PNG damages, `height` rows tall.
void WritePng(const QString& path, int height) {
  tw::TestPictureRecipe recipe;
  recipe.picture = GradientPicture(kDamagedWidth, height);
  recipe.texts = {{"Title", "Harbour at dawn"}, {"Author", "K. Marsh"}};
  tw::WriteTestPicture(path, recipe);
}

}  // namespace

void WriteIntact(const QString& path, Damage damage) {
  switch (damage) {
    case Damage::TiffLzwStripsZeroed: WriteTiff(path, TiffCompression::Lzw); return;
    case Damage::TiffDeflateStripsZeroed: WriteTiff(path, TiffCompression::Deflate); return;
    case Damage::TiffPackBitsStripsZeroed: WriteTiff(path, TiffCompression::PackBits); return;
    case Damage::TiffJpegStripsZeroed: WriteTiff(path, TiffCompression::Jpeg); return;
    case Damage::TiffCmyk16LzwStripsZeroed:
      WriteTiff(path, TiffCompression::Lzw, tw::PixelKind::Cmyk, 16);
      return;
    case Damage::PngTextCrcBroken:
    case Damage::PngIdatZeroed:
    case Damage::PngCutInIdat:
    case Damage::PngIdatCrcBroken:
    case Damage::PngRowsPastItsHeight: WritePng(path, kDamagedHeight); return;
    case Damage::BmpCut:
    case Damage::PpmCut: WritePicture(path, GradientPicture(kDamagedWidth, kDamagedHeight)); return;
    case Damage::JpegScanZeroed: WriteJpeg(path, Sized(kDamagedWidth, kDamagedHeight)); return;
  }
}

QByteArray WriteDamaged(const QString& path, Damage damage) {
  WriteIntact(path, damage);
  QByteArray bytes = ReadBytes(path);
  switch (damage) {
    case Damage::TiffLzwStripsZeroed:
    case Damage::TiffDeflateStripsZeroed:
    case Damage::TiffPackBitsStripsZeroed:
    case Damage::TiffJpegStripsZeroed:
    case Damage::TiffCmyk16LzwStripsZeroed: ZeroMiddles(bytes, tw::TiffPixelDataRanges(path)); break;
    case Damage::PngTextCrcBroken: BreakCrc(bytes, "tEXt"); break;
    case Damage::PngIdatZeroed: ZeroMiddles(bytes, tw::PngChunkDataRanges(bytes, "IDAT")); break;
    case Damage::PngCutInIdat: {
      const ByteRange idat = tw::PngChunkDataRanges(bytes, "IDAT").value(0);
      bytes.truncate(idat.offset + idat.length / 2);
      break;
    }
    case Damage::PngIdatCrcBroken: BreakCrc(bytes, "IDAT"); break;
    case Damage::PngRowsPastItsHeight:
      // Every checksum holds: only the header's height and the data disagree.
      WritePng(path, kDamagedHeight + 8);
      bytes = tw::PngWithDeclaredHeight(ReadBytes(path), kDamagedHeight);
      break;
    case Damage::BmpCut:
    case Damage::PpmCut: bytes.truncate(bytes.size() / 2); break;
    case Damage::JpegScanZeroed: {
      // Between the scan's header and the end marker.
      const qsizetype sos = bytes.lastIndexOf("\xFF\xDA");
      const qsizetype start = sos + 2 + ((uchar(bytes[sos + 2]) << 8) | uchar(bytes[sos + 3]));
      ZeroMiddles(bytes, {ByteRange{start, bytes.size() - 2 - start}});
      break;
    }
  }
  WriteBytes(path, bytes);
  return bytes;
}

}  // namespace fixtures
