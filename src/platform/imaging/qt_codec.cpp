// BMP (with its RLE variants), ICO/CUR, PNM and WBMP through Qt's own readers, with the
// format fixed by the extension or signature (Qt may not guess).
#include "platform/imaging/imaging_internal.h"
#include "platform/imaging/bmp_header.h"

#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <optional>

namespace tw::imaging_detail {
namespace {

void Prepare(QImageReader& reader, const QString& path, const char* format) {
  reader.setFileName(path);
  reader.setFormat(format);
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
}

// Qt's BMP reader stops at the end of the data and hands out the rows it has read, without a
// word (ReadBmpOverBlack makes the rest black). Uncompressed BMP data has a fixed size, so a file
// cut short shows in its length, before anything is decoded; RLE data cannot be measured without
// decoding it and is not checked here.
struct BmpRows {
  qint64 width = 0;
  qint64 height = 0;       // as the picture has it
  qint64 bits = 0;         // per pixel
  qint64 available = 0;    // bytes of pixel data in the file, from where the reader reads them
  qint64 complete = 0;     // whole rows in the file
  bool topDown = false;    // the first stored row is the top one
  bool offsetIgnored = false;  // the header's data offset lies in the headers, or past 2^31
  qint64 dataStart = 0;        // where the reader takes the pixel data from
  // The reader takes the header as the format defines it, so its rows lie where this count puts
  // them. It reads the 40-byte, 64-byte (OS/2 2.x), V4 and V5 info headers, and every other
  // size as a core header; and it reads 12 bytes of bit masks after a 64-byte header with bit
  // fields, which has none: it then takes its colours and its rows from the wrong bytes.
  bool placed = true;

  // The size of a stored row of `columns` pixels: below 2^45 (columns < 2^31, bits < 2^16).
  qint64 RowBytes(qint64 columns) const { return (columns * bits + 31) / 32 * 4; }
};

// The header is outside input: every value is bounded before it is computed with, and the size
// the rows need is compared by division, since width x bits x height can pass 2^63. The header
// is read as Qt's reader reads it: heights are signed in both header kinds, a negative one
// meaning the rows are stored top-down (the OS/2 core header's 16-bit height too); the pixel
// data starts at the header's offset only where that lies past the headers, the bit masks and
// the colour table and below 2^31, and else right after them. Nothing for what the reader
// judges itself (no BMP, compressed data, no pixels, a negative width).
std::optional<BmpRows> UncompressedBmpRows(const QString& path) {
  const QByteArray head = ReadHead(path, 50);
  if (head.size() < 26 || !head.startsWith("BM")) return std::nullopt;
  const auto* h = reinterpret_cast<const uchar*>(head.constData());
  const qint64 dataStart = qFromLittleEndian<quint32>(h + 10);  // below 2^32
  const quint32 infoSize = qFromLittleEndian<quint32>(h + 14);
  const bool core = infoSize == 12;  // OS/2 core header: no compression, sizes of 16 bits
  BmpRows rows;
  if (!core && infoSize != 40 && infoSize != 64 && infoSize != 108 && infoSize != 124) {
    rows.placed = false;
    return rows;
  }
  qint64 colours = 0, masks = 0;
  if (core) {
    rows.width = qFromLittleEndian<quint16>(h + 18);
    rows.height = qFromLittleEndian<qint16>(h + 20);
    rows.bits = qFromLittleEndian<quint16>(h + 24);
  } else if (head.size() >= 50) {
    const quint32 compression = qFromLittleEndian<quint32>(h + 30);
    if (compression != 0 && compression != 3 && compression != 6) return std::nullopt;  // RLE...
    rows.width = qFromLittleEndian<qint32>(h + 18);
    rows.height = qFromLittleEndian<qint32>(h + 22);
    rows.bits = qFromLittleEndian<quint16>(h + 28);
    colours = qFromLittleEndian<quint32>(h + 46);  // below 2^32
    if (infoSize == 40 && compression != 0) masks = compression == 3 ? 12 : 16;
    rows.placed = infoSize != 64 || compression == 0;
  } else {
    return std::nullopt;
  }
  rows.topDown = rows.height < 0;
  if (rows.topDown) rows.height = -rows.height;  // in 64 bits, so -2^31 turns too
  if (rows.width <= 0 || rows.height == 0 || rows.bits == 0) return std::nullopt;
  // A colour table only below 9 bits, of its stated count or else one entry for each value.
  if (rows.bits > 8) colours = 0;
  else if (colours == 0) colours = qint64(1) << rows.bits;
  const qint64 tablesEnd = 14 + qint64(infoSize) + masks + colours * (core ? 3 : 4);  // below 2^35
  rows.offsetIgnored = dataStart < tablesEnd || dataStart >= (qint64(1) << 31);
  // A data offset past the file's end leaves no data at all (never a negative count of rows).
  rows.dataStart = rows.offsetIgnored ? tablesEnd : dataStart;
  rows.available = std::max<qint64>(0, QFileInfo(path).size() - rows.dataStart);
  rows.complete = std::min(rows.height, rows.available / rows.RowBytes(rows.width));
  return rows;
}

// The rows a cut-short BMP does not hold are cleared (black, or transparent with alpha): left as
// they are, they would show, and a turned copy would store, whatever that memory held before.
// Where the reader gave a picture of another size than the header read above, it took the header
// otherwise, and which of its rows it filled is not known: unless the file holds data for all of
// them, every row is cleared. True when any row was cleared.
bool ClearMissingRows(QImage& image, const BmpRows& rows) {
  qint64 first = 0, missing = 0;
  if (image.width() == rows.width && image.height() == rows.height) {
    missing = rows.height - rows.complete;
    first = rows.topDown ? rows.height - missing : 0;
  } else if (rows.available / rows.RowBytes(image.width()) < image.height()) {
    missing = image.height();
  }
  for (qint64 y = first; y < first + missing; ++y)
    std::memset(image.scanLine(int(y)), 0, size_t(image.bytesPerLine()));
  return missing > 0;
}

// One read of a BMP into a picture made beforehand with every byte `fill`: the reader keeps a
// picture of the size and format it makes, and writes only the pixels its data reaches. Null
// when the read fails; `kept` is false when the reader made a picture of its own instead.
QImage ReadInto(QImageReader& reader, QSize size, QImage::Format pixels, uchar fill, bool& kept) {
  QImage image(size, pixels);
  kept = false;
  if (image.isNull()) return {};
  std::memset(image.bits(), fill, size_t(image.sizeInBytes()));
  const uchar* made = image.constBits();
  if (!reader.read(&image)) return {};
  kept = image.constBits() == made && image.size() == size && image.format() == pixels;
  return image;
}

// Qt's BMP reader writes the rows its data reaches and leaves the others as the memory it was
// given held them (a file cut short, a header it reads otherwise than its format defines). Where
// those rows lie is never predicted from the header here: the reader decodes into a picture made
// beforehand, and the pixels it did not write are black (transparent with alpha) by
// construction. It writes every pixel of a 32-bit picture without alpha opaque, so one read into
// zeroed memory tells them; in the other formats any value is a pixel, so a second read into
// memory filled with ones tells them where the two reads differ. The picture is returned
// canonical; `unwritten` counts the pixels the reader did not write.
QImage ReadBmpOverBlack(const QString& path, const char* format, QImageReader& reader,
                        qint64& unwritten) {
  unwritten = 0;
  const QSize stated = reader.size();  // a core header's rows stored top-down: a negative height
  if (!stated.isValid() && !reader.canRead()) return {};
  QSize size(stated.width(), stated.height() == INT_MIN ? 0 : qAbs(stated.height()));
  QImage::Format pixels = reader.imageFormat();
  std::optional<QImageReader> again;
  // Should the reader make a picture of another size or format than it announced, the read is
  // made again with what it made; should it still not keep the picture, nothing is shown.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) {
      again.emplace();
      Prepare(*again, path, format);
    }
    QImageReader& first = attempt == 0 ? reader : *again;
    // Before the picture is made: a core header's size is never valid to the reader, which
    // would otherwise check it, and a picture made here is not held to the reader's own limit.
    CheckPixelCount(path, size.width(), size.height());
    bool kept = false;
    QImage image = ReadInto(first, size, pixels, 0x00, kept);
    if (image.isNull()) {
      if (attempt > 0) Fail(path, first.errorString());
      return {};
    }
    if (!kept) {
      size = image.size();
      pixels = image.format();
      continue;
    }
    if (pixels == QImage::Format_RGB32) {
      for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
          if (qAlpha(row[x]) == 0) {
            row[x] = qRgb(0, 0, 0);
            ++unwritten;
          }
      }
      return image;
    }
    QImageReader other;
    Prepare(other, path, format);
    bool otherKept = false;
    const QImage filled = ReadInto(other, size, pixels, 0xff, otherKept);
    if (filled.isNull() || !otherKept)
      Fail(path, QStringLiteral("its reader's pixels cannot be told from memory it did not write"));
    QImage canonical = ToCanonical(image);
    const QRgb black = canonical.hasAlphaChannel() ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0);
    const bool indexed = image.depth() <= 8;
    const int rowBytes = (image.width() * image.depth() + 7) / 8;
    for (int y = 0; y < image.height(); ++y) {
      if (std::memcmp(image.constScanLine(y), filled.constScanLine(y), size_t(rowBytes)) == 0)
        continue;
      for (int x = 0; x < image.width(); ++x) {
        const bool differs = indexed ? image.pixelIndex(x, y) != filled.pixelIndex(x, y)
                                     : image.pixel(x, y) != filled.pixel(x, y);
        if (differs) {
          canonical.setPixel(x, y, black);
          ++unwritten;
        }
      }
    }
    return canonical;
  }
  Fail(path, QStringLiteral("its reader's pixels cannot be told from memory it did not write"));
}

// A BMP whose bit fields Qt's reader does not scale (BmpFieldsNeedScaling) goes to ImageMagick,
// with the guarantees of ReadBmpOverBlack: its data is taken from where Qt's reader takes it,
// and the pixels a file cut short lacks are zeros (black, transparent with an alpha mask) by
// construction, never what memory held. Such data is uncompressed, so its size is known.
QImage DecodeBmpFieldsScaled(const QString& path, const BmpRows& rows, const BmpHeader& header,
                             bool refuseDamaged) {
  CheckPixelCount(path, rows.width, rows.height);  // before anything is read or padded
  QByteArray bytes = ReadWholeFile(path);
  if (rows.offsetIgnored) qToLittleEndian<quint32>(quint32(rows.dataStart), bytes.data() + 10);
  const qint64 end = rows.dataStart + rows.height * rows.RowBytes(rows.width);  // below 2^41
  if (bytes.size() < end) bytes.append(QByteArray(qsizetype(end - bytes.size()), '\0'));
  const Magick16 read = DecodeMagick16(bytes, path, "BMP", refuseDamaged);
  // ImageMagick holds a field's value in the top bits of its 16 (shifted up, or repeated below
  // itself): taken back to the field's own bits, it is scaled to 8 bits with rounding.
  int widths[4] = {};
  for (int c = 0; c < 4; ++c)
    widths[c] = header.masks[size_t(c)] ? std::min(16, std::popcount(header.masks[size_t(c)])) : 16;
  auto to8 = [&](std::uint16_t q, int c) {
    const quint32 max = (quint32(1) << widths[c]) - 1;
    return int(((quint32(q) >> (16 - widths[c])) * 255 + max / 2) / max);
  };
  QImage image(read.width, read.height, read.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) Fail(path, QStringLiteral("out of memory"));
  for (int y = 0; y < read.height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const std::uint16_t* in = read.rgba.data() + size_t(y) * size_t(read.width) * 4;
    for (int x = 0; x < read.width; ++x, in += 4)
      row[x] = qRgba(to8(in[0], 0), to8(in[1], 1), to8(in[2], 2), read.alpha ? to8(in[3], 3) : 255);
  }
  return image;
}

// A 32-bit BMP without bit fields keeps its fourth bytes unused, as its format defines: they are
// no alpha, even where a V4 or V5 header names an alpha mask (many writers leave them 0, which
// taken as alpha would hide the whole picture).
QImage OpaqueUnlessFields(QImage image, const BmpHeader& header) {
  if (header.bits != 32 || header.compression != 0 || !image.hasAlphaChannel()) return image;
  image = ToCanonical(image);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) row[x] |= 0xFF000000u;
  }
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

HeaderFacts QtHeader(const QString& path, const char* format) {
  QImageReader reader;
  Prepare(reader, path, format);
  const QSize size = reader.size();
  if (!size.isValid() && !reader.canRead()) Fail(path, reader.errorString());
  return {size.width(), size.height(), 0};
}

QImage DecodeQt(const QString& path, const char* format, bool refuseDamaged) {
  const bool isBmp = qstrcmp(format, "bmp") == 0;
  const std::optional<BmpRows> bmp = isBmp ? UncompressedBmpRows(path) : std::nullopt;
  if (refuseDamaged && bmp && !bmp->placed)
    FailDamaged(path, QStringLiteral("its reader takes the header otherwise than its format does"));
  if (refuseDamaged && bmp && bmp->complete < bmp->height)
    FailDamaged(path, QStringLiteral("the picture data is cut short"));
  // The reader takes the data from right after the colour table then, which may be anything.
  if (refuseDamaged && bmp && bmp->offsetIgnored)
    FailDamaged(path, QStringLiteral("the picture data's offset is damaged"));
  const std::optional<BmpHeader> header = isBmp ? ReadBmpHeader(path) : std::nullopt;
  if (bmp && bmp->placed && header && BmpFieldsNeedScaling(*header))
    return DecodeBmpFieldsScaled(path, *bmp, *header, refuseDamaged);
  QImageReader reader;
  Prepare(reader, path, format);
  const QSize size = reader.size();
  if (size.isValid()) CheckPixelCount(path, size.width(), size.height());
  qint64 unwritten = 0;
  QImage image = isBmp ? ReadBmpOverBlack(path, format, reader, unwritten) : ToCanonical(reader.read());
  if (image.isNull()) Fail(path, reader.errorString());
  CheckPixelCount(path, image.width(), image.height());
  if (refuseDamaged && unwritten > 0)
    FailDamaged(path, QStringLiteral("the reader left parts of the picture unwritten"));
  // Where the count above places the rows exactly, the rows the file lacks are cleared too: a
  // 4-bit reader fills them with the first colour of the table.
  if (bmp && bmp->placed && ClearMissingRows(image, *bmp) && refuseDamaged)
    FailDamaged(path, QStringLiteral("the picture data is cut short"));
  return header ? OpaqueUnlessFields(image, *header) : image;
}

}  // namespace tw::imaging_detail
