#include "thumbs/core/shell_rename_formats.h"

#include "thumbs/core/ascii_text.h"

namespace {

// The decimal digits of value, padded with leading zeros to width.
void AppendNumber(QString& out, int value, int width) {
  char16_t digits[12];
  int n = 0;
  unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
  do {
    digits[n++] = char16_t(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (value < 0) out += u'-';
  for (int k = n; k < width; ++k) out += u'0';
  while (n > 0) out += QChar(digits[--n]);
}

// Tokens match ASCII letters only: Unicode case folding would read U+017F (long s) as "s" and
// turn it into the seconds, so any non-ASCII character is always a literal.
bool StartsWithToken(QStringView text, qsizetype pos, QStringView token) {
  return text.size() - pos >= token.size() &&
         tw::AsciiEqualsNoCase(text.sliced(pos, token.size()), token);
}

}  // namespace

TLG_Shell_FileRenameFormat FactoryFileRenameFormat() {
  TLG_Shell_FileRenameFormat f;
  f.SepMain = QStringLiteral("_");
  f.SepDate = QStringLiteral("-");
  f.SepTime = QStringLiteral("-");
  f.SepAuthor = QStringLiteral("-");
  f.DateFormat = QStringLiteral("YYYY?MM?DD");
  f.TimeFormat = QStringLiteral("HH?NN?SS?ZZZ");
  f.RenameOptions = 2;
  f.CapitalizeOptions = 0;
  f.UseExif = true;
  return f;
}

TLG_Shell_FolderRenameFormat FactoryFolderRenameFormat() {
  TLG_Shell_FolderRenameFormat f;
  f.SepMain = QStringLiteral("_");
  f.SepDate = QStringLiteral("-");
  f.SepTime = QStringLiteral("-");
  f.DateFormat = QStringLiteral("YYYY?MM?DD");
  f.RenameOptions = 1;
  f.UseExif = true;
  f.AddFileTypeFolder = false;
  f.CapitalizeTypeFolder = true;
  return f;
}

QString ReplacePlaceholders(QStringView Pattern, QStringView Separator) {
  QString out;
  out.reserve(Pattern.size());
  for (const QChar c : Pattern) {
    if (c == u'?')
      out += Separator;
    else
      out += c;
  }
  return out;
}

TLG_Shell_FileRenameFormat ResolveFileFormat(const TLG_Shell_FileRenameFormat& Format) {
  TLG_Shell_FileRenameFormat f = Format;
  f.DateFormat = ReplacePlaceholders(Format.DateFormat, Format.SepDate);
  f.TimeFormat = ReplacePlaceholders(Format.TimeFormat, Format.SepTime);
  return f;
}

TLG_Shell_FolderRenameFormat ResolveFolderFormat(const TLG_Shell_FolderRenameFormat& Format) {
  TLG_Shell_FolderRenameFormat f = Format;
  f.DateFormat = ReplacePlaceholders(Format.DateFormat, Format.SepDate);
  return f;
}

QString FormatDatePattern(TDateTime Date, QStringView Pattern) {
  const tw::DateTimeParts p = tw::DecodeDateTime(Date);
  QString out;
  out.reserve(Pattern.size() + 8);
  qsizetype i = 0;
  while (i < Pattern.size()) {
    if (StartsWithToken(Pattern, i, u"YYYY")) {
      AppendNumber(out, p.year, 4);
      i += 4;
    } else if (StartsWithToken(Pattern, i, u"YY")) {
      AppendNumber(out, p.year % 100, 2);
      i += 2;
    } else if (StartsWithToken(Pattern, i, u"MM")) {
      AppendNumber(out, p.month, 2);
      i += 2;
    } else if (StartsWithToken(Pattern, i, u"DD")) {
      AppendNumber(out, p.day, 2);
      i += 2;
    } else if (StartsWithToken(Pattern, i, u"HH")) {
      AppendNumber(out, p.hour, 2);
      i += 2;
    } else if (StartsWithToken(Pattern, i, u"NN")) {
      AppendNumber(out, p.minute, 2);
      i += 2;
    } else if (StartsWithToken(Pattern, i, u"SS")) {
      AppendNumber(out, p.second, 2);
      i += 2;
    } else if (StartsWithToken(Pattern, i, u"ZZZ")) {
      AppendNumber(out, p.msec, 3);
      i += 3;
    } else {
      out += Pattern[i];
      ++i;
    }
  }
  return out;
}
