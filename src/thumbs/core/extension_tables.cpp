/*
 * Membership tests for the fixed extension tables. Both overloads feed one template that scans
 * entries 0..High, and each typed test passes its table's last index, so the whole table is
 * searched.
 */
#include "thumbs/core/extension_tables.h"

#include "thumbs/core/ascii_text.h"

#include <algorithm>

namespace {

template <typename Entry>
bool InTable(QStringView Ext, std::span<const Entry> Table, int High) {
  // A High past the end would read beyond the table: clamp it.
  const qsizetype last = std::min<qsizetype>(High, qsizetype(Table.size()) - 1);
  const QStringView wanted = tw::TrimControlAndBlanks(Ext);
  for (qsizetype i = 0; i <= last; ++i)
    if (tw::AsciiEqualsNoCase(tw::TrimControlAndBlanks(Table[i]), wanted)) return true;
  return false;
}

}  // namespace

bool IsExtensionInTable(QStringView Ext, std::span<const QStringView> Table, int High) {
  return InTable(Ext, Table, High);
}

bool IsExtensionInTable(QStringView Ext, const QStringList& Table, int High) {
  // The list's contiguous storage is viewed in place as a span of QString.
  return InTable(Ext, std::span<const QString>(Table.constData(), Table.size()), High);
}

bool IsJpegExtension(QStringView Ext) { return IsExtensionInTable(Ext, JpegExtensions, 2); }
bool IsGifExtension(QStringView Ext) { return IsExtensionInTable(Ext, GifExtensions, 0); }
bool IsTiffExtension(QStringView Ext) { return IsExtensionInTable(Ext, TiffExtensions, 1); }
bool IsRawExtension(QStringView Ext) { return IsExtensionInTable(Ext, RawExtensions, 23); }
bool IsVideoExtension(QStringView Ext) { return IsExtensionInTable(Ext, VideoExtensions, 4); }
