#include "common/stored_value_pictures.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

namespace fixtures {

QByteArray BmpBytes(const BmpRecipe& r) {
  const bool fieldsAfter = r.headerSize == 40 && r.compression == 3;
  const int tableBytes = int(r.palette.size()) * 4 + (fieldsAfter ? 12 : 0);
  const int rowBytes = (r.width * r.bits + 31) / 32 * 4;
  const int dataStart = 14 + int(r.headerSize) + tableBytes;
  QByteArray b(dataStart, '\0');
  auto* p = reinterpret_cast<uchar*>(b.data());
  p[0] = 'B';
  p[1] = 'M';
  qToLittleEndian<quint32>(quint32(dataStart + rowBytes * r.height), p + 2);
  qToLittleEndian<quint32>(quint32(dataStart), p + 10);
  qToLittleEndian<quint32>(r.headerSize, p + 14);
  qToLittleEndian<qint32>(r.width, p + 18);
  qToLittleEndian<qint32>(r.height, p + 22);
  qToLittleEndian<quint16>(1, p + 26);
  qToLittleEndian<quint16>(quint16(r.bits), p + 28);
  qToLittleEndian<quint32>(r.compression, p + 30);
  qToLittleEndian<quint32>(quint32(rowBytes * r.height), p + 34);
  qToLittleEndian<quint32>(2835, p + 38);
  qToLittleEndian<quint32>(2835, p + 42);
  qToLittleEndian<quint32>(quint32(r.palette.size()), p + 46);
  const int maskCount = r.headerSize > 40 ? 4 : fieldsAfter ? 3 : 0;
  for (int i = 0; i < maskCount; ++i) qToLittleEndian<quint32>(r.masks[size_t(i)], p + 54 + 4 * i);
  if (r.headerSize > 40) qToLittleEndian<quint32>(0x73524742, p + 70);  // 'sRGB'
  uchar* table = p + 14 + r.headerSize + (fieldsAfter ? 12 : 0);
  for (int i = 0; i < r.palette.size(); ++i) {
    table[4 * i] = uchar(qBlue(r.palette[i]));
    table[4 * i + 1] = uchar(qGreen(r.palette[i]));
    table[4 * i + 2] = uchar(qRed(r.palette[i]));
  }
  for (int y = r.height - 1; y >= 0; --y) {  // bottom row first
    QByteArray row(rowBytes, '\0');
    auto* out = reinterpret_cast<uchar*>(row.data());
    for (int x = 0; x < r.width; ++x) {
      const quint32 v = r.value(x, y);
      switch (r.bits) {
        case 1: out[x / 8] |= uchar((v & 1) << (7 - x % 8)); break;
        case 8: out[x] = uchar(v); break;
        case 16: qToLittleEndian<quint16>(quint16(v), out + 2 * x); break;
        case 24:
          out[3 * x] = uchar(v), out[3 * x + 1] = uchar(v >> 8), out[3 * x + 2] = uchar(v >> 16);
          break;
        case 32: qToLittleEndian<quint32>(v, out + 4 * x); break;
      }
    }
    b.append(row);
  }
  return b;
}

QByteArray PpmBytes(int width, int height, int maxval, const std::vector<int>& samples) {
  QByteArray b = QStringLiteral("P6\n%1 %2\n%3\n").arg(width).arg(height).arg(maxval).toLatin1();
  for (const int v : samples) {
    if (maxval > 255) b.append(char(v >> 8));
    b.append(char(v & 0xff));
  }
  return b;
}

QString ImageMagickConvert() {
  // The Debian binary itself where it is there: a wrapper of the same name may stand first on
  // the path.
  for (const char* name : {"convert-im6.q16", "convert"}) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty()) return found;
  }
  return {};
}

namespace {

QByteArray RunConvert(const QStringList& arguments) {
  const QString convert = ImageMagickConvert();
  if (convert.isEmpty()) return {};
  QProcess process;
  process.start(convert, arguments);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0)
    return {};
  return process.readAllStandardOutput();
}

}  // namespace

QString ImageMagickLayout(const QString& path) {
  return QString::fromLatin1(RunConvert({path, QStringLiteral("-format"), QStringLiteral("%z %[channels]"),
                                         QStringLiteral("info:")}));
}

Rgba16 ReadWithImageMagick(const QString& path) {
  const QStringList size =
      QString::fromLatin1(RunConvert({path, QStringLiteral("-format"), QStringLiteral("%w %h"), QStringLiteral("info:")}))
          .split(u' ');
  const QByteArray raw = RunConvert({path, QStringLiteral("-depth"), QStringLiteral("16"), QStringLiteral("-endian"),
                                     QStringLiteral("MSB"), QStringLiteral("rgba:-")});
  Rgba16 out;
  if (size.size() != 2) return out;
  out.width = size[0].toInt();
  out.height = size[1].toInt();
  if (raw.size() != qsizetype(out.width) * out.height * 8) return Rgba16{};
  const auto* p = reinterpret_cast<const uchar*>(raw.constData());
  for (qsizetype i = 0; i < raw.size(); i += 8)
    out.pixels.push_back({qFromBigEndian<quint16>(p + i), qFromBigEndian<quint16>(p + i + 2),
                          qFromBigEndian<quint16>(p + i + 4), qFromBigEndian<quint16>(p + i + 6)});
  return out;
}

void PrintTo(const Rgba16& picture, std::ostream* os) {
  *os << picture.width << " x " << picture.height << ":";
  for (int y = 0; y < picture.height; ++y) {
    *os << "\n ";
    for (int x = 0; x < picture.width; ++x) {
      const auto& p = picture.At(x, y);
      *os << " (" << p[0] << "," << p[1] << "," << p[2] << "," << p[3] << ")";
    }
  }
}

Rgba16 TurnedClockwise(const Rgba16& picture) {
  Rgba16 out;
  out.width = picture.height;
  out.height = picture.width;
  out.pixels.resize(picture.pixels.size());
  // The top row becomes the right column: new (x, y) comes from old (y, height - 1 - x).
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = picture.At(y, picture.height - 1 - x);
  return out;
}

}  // namespace fixtures
