// Stored layouts and samples of BMP, PNG, PNM and TIFF files, and the check that a rewritten
// file holds its original's samples turned.
#include "platform/imaging/stored_samples.h"

#include "platform/imaging/bmp_header.h"
#include "platform/imaging/imaging_internal.h"

#include <QFileInfo>

#include <algorithm>
#include <bit>

namespace tw::imaging_detail {

bool StoredLayout::SameStorage(const StoredLayout& o) const {
  return format == o.format && bitsPerSample == o.bitsPerSample && channels == o.channels &&
         maxValue == o.maxValue && coding == o.coding && palette == o.palette && lossy == o.lossy;
}

void BmpStoredLayout(const QString& path, StoredLayout& layout) {
  const std::optional<BmpHeader> b = ReadBmpHeader(path);
  if (!b) Fail(path, QStringLiteral("not a readable BMP file"));
  layout.format = QStringLiteral("bmp");
  layout.size = QSize(int(std::clamp<qint64>(b->width, 0, INT32_MAX)), int(qMin<qint64>(b->height, INT32_MAX)));
  layout.bitsPerSample = b->bits;
  layout.channels = b->bits <= 8 ? 1 : b->masks[3] != 0 ? 4 : 3;
  layout.maxValue = b->bits <= 8 ? (1 << b->bits) - 1 : 255;
  // The header's kind counts: a V4 or V5 header states a colour space that a 40-byte one lacks.
  layout.coding = QStringLiteral("header %1, compression %2, masks %3 %4 %5 %6")
                      .arg(b->headerSize)
                      .arg(b->compression)
                      .arg(b->masks[0], 0, 16)
                      .arg(b->masks[1], 0, 16)
                      .arg(b->masks[2], 0, 16)
                      .arg(b->masks[3], 0, 16);
  for (const QRgb c : b->palette) layout.palette.append(QRgba64::fromArgb32(c));
}

void PnmStoredLayout(const QString& path, StoredLayout& layout) {
  const QByteArray head = ReadHead(path, 1024);
  // The magic number, then width, height and (but for bitmaps) maxval, separated by white space
  // and comments that run from "#" to the end of their line.
  QList<qint64> numbers;
  int at = 2;
  const int wanted = head.size() >= 2 && (head[1] == '1' || head[1] == '4') ? 2 : 3;
  while (numbers.size() < wanted && at < head.size()) {
    const char c = head[at];
    if (c == '#') {
      while (at < head.size() && head[at] != '\n' && head[at] != '\r') ++at;
    } else if (c >= '0' && c <= '9') {
      qint64 v = 0;
      while (at < head.size() && head[at] >= '0' && head[at] <= '9' && v < (qint64(1) << 40))
        v = v * 10 + (head[at++] - '0');
      numbers.append(v);
      continue;
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      break;
    }
    ++at;
  }
  if (head.size() < 2 || head[0] != 'P' || head[1] < '1' || head[1] > '6' || numbers.size() < wanted)
    Fail(path, QStringLiteral("not a readable PNM file"));
  const char kind = head[1];
  layout.format = QStringLiteral("pnm");
  layout.size = QSize(int(qMin<qint64>(numbers[0], INT32_MAX)), int(qMin<qint64>(numbers[1], INT32_MAX)));
  const bool bitmap = kind == '1' || kind == '4';
  const bool grey = kind == '2' || kind == '5';
  layout.maxValue = bitmap ? 1 : int(std::clamp<qint64>(numbers[2], 0, 65535));
  layout.bitsPerSample = layout.maxValue > 0 ? int(std::bit_width(unsigned(layout.maxValue))) : 0;
  layout.channels = bitmap || grey ? 1 : 3;
  // Plain (text) and raw (binary) coding store the same values.
  layout.coding = bitmap ? QStringLiteral("bitmap") : grey ? QStringLiteral("grey") : QStringLiteral("colour");
}

StoredLayout ReadStoredLayout(const QString& path) {
  StoredLayout layout;
  const CodecChoice sniffed = CodecForSignature(ReadHead(path, 16));
  const QByteArray coder(sniffed.coder);
  if (sniffed.codec == Codec::Tiff) TiffStored(path, layout, nullptr);
  else if (sniffed.codec == Codec::Png) PngStored(path, layout, nullptr);
  else if (coder == "bmp") BmpStoredLayout(path, layout);
  else if (coder == "ppm") PnmStoredLayout(path, layout);
  else Fail(path, QStringLiteral("its samples cannot be read as stored"));
  return layout;
}

StoredSamples ReadStoredSamples(const QString& path) {
  StoredSamples samples;
  const CodecChoice sniffed = CodecForSignature(ReadHead(path, 16));
  const QByteArray coder(sniffed.coder);
  if (sniffed.codec == Codec::Tiff) {
    TiffStored(path, samples.layout, &samples);
  } else if (sniffed.codec == Codec::Png) {
    PngStored(path, samples.layout, &samples);
  } else if (coder == "bmp" || coder == "ppm") {
    coder == "bmp" ? BmpStoredLayout(path, samples.layout) : PnmStoredLayout(path, samples.layout);
    // A BMP's colours come out of its palette or bit fields at 8 bits; a PNM's at its maxval.
    const int max = coder == "bmp" ? 255 : samples.layout.maxValue;
    MagickStoredColours(path, coder == "bmp" ? "BMP" : "PNM", max, samples);
  } else {
    Fail(path, QStringLiteral("its samples cannot be read as stored"));
  }
  return samples;
}

void NotKept(const QString& path, const QString& why) {
  throw ImageContentNotKept(QStringLiteral("Cannot rewrite picture \"%1\": %2")
                                .arg(QFileInfo(path).fileName(), why)
                                .toStdString());
}

void CheckRewriteHolds(const QString& original, const QString& rewritten, Orientation turn) {
  StoredSamples before, after;
  try {
    if (ReadStoredLayout(original).lossy) return;  // re-encoded by every write, as its coding says
    before = ReadStoredSamples(original);
    after = ReadStoredSamples(rewritten);
  } catch (const ImageError& e) {
    NotKept(original, QStringLiteral("the rewritten file could not be checked (%1)").arg(QString::fromUtf8(e.what())));
  }
  if (!before.layout.SameStorage(after.layout))
    NotKept(original, QStringLiteral("it would be stored otherwise (%1, %2 bits; now %3, %4 bits)")
                          .arg(before.layout.coding)
                          .arg(before.layout.bitsPerSample)
                          .arg(after.layout.coding)
                          .arg(after.layout.bitsPerSample));
  // Where each stored sample of the original must stand in the rewritten file: shown as its
  // Orientation tag says, turned, and stored as the new file's tag says.
  const Orientation move = Then(Then(ExifDisplay(before.layout.orientation), turn),
                                Inverse(ExifDisplay(after.layout.orientation)));
  const QSize size = before.layout.size;
  const QSize moved = move.SwapsSides() ? size.transposed() : size;
  if (after.layout.size != moved || after.channels != before.channels ||
      after.maxValue != before.maxValue || after.Count() != before.Count())
    NotKept(original, QStringLiteral("its rewritten picture has another size"));
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      const QPoint to = Map(move, size, QPoint(x, y));
      for (int c = 0; c < before.channels; ++c)
        if (before.At(x, y, c) != after.At(to.x(), to.y(), c))
          NotKept(original, QStringLiteral("its rewritten samples differ from its own, turned"));
    }
}

}  // namespace tw::imaging_detail
