/*
 * Implements the custom-format helpers: clearing a record, giving an extension exactly one leading
 * dot, and finding a format by its extension.
 */
#include "thumbs/core/lumigrid_types.h"

#include "thumbs/core/ascii_text.h"

#include <algorithm>

void ClearFileFormat(TLG_Browser_FileFormat& Format) { Format = TLG_Browser_FileFormat{}; }

QString NormalizeCustomExtension(QStringView Ext) {
  if (Ext.isEmpty()) return QString();
  qsizetype dots = 0;
  while (dots < Ext.size() && Ext[dots] == u'.') ++dots;
  // "..abc" skips two dots and gives ".abc"; "..." gives "." alone.
  return u'.' + Ext.sliced(dots).toString();
}

int IndexOfFileFormat(const TLG_Browser_FileFormat& Format,
                      std::span<const TLG_Browser_FileFormat> Formats, int High) {
  // A High past the end would read beyond the array: clamp it.
  const qsizetype last = std::min<qsizetype>(High, qsizetype(Formats.size()) - 1);
  const QString wanted = NormalizeCustomExtension(Format.Extension);
  // A negative High or an empty span makes last -1, so the loop never runs and the result is -1.
  for (qsizetype i = 0; i <= last; ++i)
    if (tw::AsciiEqualsNoCase(NormalizeCustomExtension(Formats[i].Extension), wanted))
      return static_cast<int>(i);
  return -1;
}
