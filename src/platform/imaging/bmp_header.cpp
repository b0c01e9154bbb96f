#include "platform/imaging/bmp_header.h"

#include "platform/imaging/imaging_internal.h"

#include <QtEndian>

#include <bit>

namespace tw::imaging_detail {

std::optional<BmpHeader> ReadBmpHeader(const QString& path) {
  const QByteArray head = ReadHead(path, 14 + 124 + 16 + 256 * 4);
  if (head.size() < 26 || !head.startsWith("BM")) return std::nullopt;
  const auto* h = reinterpret_cast<const uchar*>(head.constData());
  BmpHeader b;
  b.headerSize = qFromLittleEndian<quint32>(h + 14);
  const bool core = b.headerSize == 12;
  qint64 colours = 0;
  qint64 masksAfter = 0;  // bytes of masks between a 40-byte header and the colour table
  if (core) {
    b.width = qFromLittleEndian<quint16>(h + 18);
    b.height = qAbs(qint64(qFromLittleEndian<qint16>(h + 20)));
    b.bits = qFromLittleEndian<quint16>(h + 24);
  } else {
    if (b.headerSize < 40 || head.size() < 54) return std::nullopt;
    b.width = qFromLittleEndian<qint32>(h + 18);
    b.height = qAbs(qint64(qFromLittleEndian<qint32>(h + 22)));
    b.bits = qFromLittleEndian<quint16>(h + 28);
    b.compression = qFromLittleEndian<quint32>(h + 30);
    colours = qFromLittleEndian<quint32>(h + 46);
    const bool fields = b.compression == 3 || b.compression == 6;
    if (fields) {
      const int count = b.compression == 6 || b.headerSize >= 56 ? 4 : 3;
      const qint64 at = 54;  // right after the first 40 bytes of every info header
      if (head.size() < at + 4 * count) return std::nullopt;
      for (int i = 0; i < count; ++i) b.masks[size_t(i)] = qFromLittleEndian<quint32>(h + at + 4 * i);
      if (b.headerSize == 40) masksAfter = 4 * count;
    } else if (b.bits == 16) {
      b.masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else if (b.bits == 32) {
      b.masks = {0xFF0000, 0xFF00, 0xFF, 0};
    }
  }
  if (b.bits >= 1 && b.bits <= 8) {
    const qint64 entries = colours > 0 && colours <= 256 ? colours : qint64(1) << b.bits;
    const qint64 start = 14 + qint64(b.headerSize) + masksAfter;
    const int size = core ? 3 : 4;
    for (qint64 i = 0; i < entries && start + (i + 1) * size <= head.size(); ++i) {
      const uchar* e = h + start + i * size;
      b.palette.append(qRgb(e[2], e[1], e[0]));
    }
  }
  return b;
}

bool BmpFieldsNeedScaling(const BmpHeader& header) {
  if (header.bits != 16 && header.bits != 32) return false;
  if (header.compression != 0 && header.compression != 3) return false;
  for (const quint32 mask : header.masks) {
    if (mask == 0) continue;
    const quint32 run = mask >> std::countr_zero(mask);
    if (run != 0xFF) return true;  // not 8 bits, or not one run of bits
  }
  return false;
}

}  // namespace tw::imaging_detail
