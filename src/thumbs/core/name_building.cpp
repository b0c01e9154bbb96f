#include "thumbs/core/name_building.h"

#include "platform/safe_name.h"
#include "thumbs/core/ascii_text.h"
#include "thumbs/core/lumigrid_shell.h"

namespace {

// A subject is a name part of its own (it becomes a whole folder in a nested tree), so it is
// made safe on its own; an empty subject stays empty because emptiness selects the rules.
QString SafeSubject(const QString& Subject) {
  return Subject.isEmpty() ? QString() : tw::SafeNameComponent(Subject);
}

qsizetype NameStart(QStringView Path) { return Path.lastIndexOf(u'/') + 1; }

// Position of the extension's dot within Path, or Path.size() when the name has none.
qsizetype ExtensionStart(QStringView Path) {
  const qsizetype dot = Path.lastIndexOf(u'.');
  return dot >= NameStart(Path) ? dot : Path.size();
}

// Case changes of generated names touch only the ASCII letters ("ü" stays "ü").
QString AsciiUpperCase(QStringView Text) {
  QString out = Text.toString();
  for (QChar& c : out) c = QChar(tw::AsciiUpper(c.unicode()));
  return out;
}

QString AsciiLowerCase(QStringView Text) { return tw::AsciiToLower(Text); }

}  // namespace

TDateTime NamingDate(bool UseExif, TDateTime FileDate, TDateTime ExifFileDate, int MinimumYear) {
  const TDateTime taken = UseExif ? ExifFileDate : FileDate;
  return IsPlausibleYear(MinimumYear, taken) ? taken : FileDate;
}

QString DateTimePart(const TLG_Shell_FileRenameFormat& Format, TDateTime Date) {
  QString part = Format.DateFormat.isEmpty() ? QString() : FormatDatePattern(Date, Format.DateFormat);
  const QString time =
      Format.TimeFormat.isEmpty() ? QString() : FormatDatePattern(Date, Format.TimeFormat);
  if (!time.isEmpty()) {
    part += u' ';  // written also when the date text is empty
    part += time;
  }
  // Zero milliseconds (EXIF and file dates carry none) are dropped: "10-22-05-000" -> "10-22-05".
  // A text rule, applied once: with an empty SepTime any trailing "000" goes.
  const QString tail = Format.SepTime + QStringLiteral("000");
  if (part.endsWith(tail, Qt::CaseSensitive)) part.chop(tail.size());
  return part;
}

QString JoinSubject(const TLG_Shell_FileRenameFormat& Format, const QString& Middle) {
  if (Format.Subject.isEmpty()) return Middle;
  switch (Format.RenameOptions) {
    case 0:
    case 3:
      return Format.Subject + Format.SepMain + Middle;
    case 1:
      return Middle + Format.SepMain + Format.Subject;
    default:
      return QString();
  }
}

QString SourceExtension(QStringView SourceFile) {
  return SourceFile.sliced(ExtensionStart(SourceFile)).toString();
}

QString SourceBaseName(QStringView SourceFile) {
  const qsizetype start = NameStart(SourceFile);
  return SourceFile.sliced(start, ExtensionStart(SourceFile) - start).toString();
}

QString SourceFolder(QStringView SourceFile) {
  return SourceFile.first(NameStart(SourceFile)).toString();
}

QString BuildFileName(const TLG_Shell_FileRenameFormat& Format, const TLG_NameFacts& Facts,
                      int MinimumYear) {
  QString name;
  if (Format.RenameOptions == 2) {
    name = SourceBaseName(Facts.SourceFile);
  } else {
    QString middle;
    if (Format.RenameOptions <= 1) {
      middle = DateTimePart(
          Format, NamingDate(Format.UseExif, Facts.FileDate, Facts.ExifFileDate, MinimumYear));
    } else if (Format.RenameOptions == 3) {
      middle = QString::number(qint64(Facts.Index) + 1);
    }
    TLG_Shell_FileRenameFormat safe = Format;
    safe.Subject = SafeSubject(Format.Subject);
    name = JoinSubject(safe, middle);
    if (name.isEmpty()) name = SourceBaseName(Facts.SourceFile);
  }
  QString ext = SourceExtension(Facts.SourceFile);
  switch (Format.CapitalizeOptions) {
    case 1:
      name = AsciiUpperCase(name);
      ext = AsciiUpperCase(ext);
      break;
    case 2:
      name = AsciiUpperCase(name);
      break;
    case 3:
      ext = AsciiUpperCase(ext);
      break;
    case 4:
      name = AsciiLowerCase(name);
      ext = AsciiLowerCase(ext);
      break;
    case 5:
      name = AsciiLowerCase(name);
      break;
    case 6:
      ext = AsciiLowerCase(ext);
      break;
    default:
      break;
  }
  // Separators and patterns are taken as typed: the whole name is made one safe component.
  return tw::SafeNameComponent(name + ext);
}

QString BuildTargetFileName(const TLG_Shell_FileRenameFormat& Format, const TLG_NameFacts& Facts,
                            const QString& TargetFolder, int MinimumYear, bool MakeUnique) {
  const QString folder =
      TargetFolder.isEmpty() ? SourceFolder(Facts.SourceFile) : AddTrailingBackslash(TargetFolder);
  // A relative folder would land wherever the program happens to run: refuse it.
  if (!folder.startsWith(u'/')) return QString();
  QString target = folder + BuildFileName(Format, Facts, MinimumYear);
  if (!tw::IsInsideFolder(folder, target)) return QString();
  // UniqueFileName gives an empty string when no free name is left: that refuses the target.
  if (MakeUnique) target = UniqueFileName(target);
  return target;
}

bool BuildFolderName(const TLG_Shell_FolderRenameFormat& Format, TDateTime Date,
                     const QString& BaseFolder, QString& Folder, QStringList& PathParts) {
  Folder.clear();
  PathParts.clear();
  if (!BaseFolder.isEmpty() && !BaseFolder.startsWith(u'/')) return false;

  const QString subject = SafeSubject(Format.Subject);
  const bool dated = Format.RenameOptions == 0 || Format.RenameOptions == 1;
  QString name;
  QStringList parts;
  if (!subject.isEmpty()) parts << subject;
  if (Format.RenameOptions == 2) {
    name = subject;
  } else if (dated) {
    const QString d = FormatDatePattern(Date, Format.DateFormat);
    if (subject.isEmpty())
      name = d;
    else if (Format.RenameOptions == 0)
      name = subject + Format.SepMain + d;
    else
      name = d + Format.SepMain + subject;

    const QStringList pieces =
        Format.SepDate.isEmpty() ? QStringList{d} : d.split(Format.SepDate, Qt::KeepEmptyParts);
    qsizetype insertAt = 0;
    for (const QString& piece : pieces) {
      if (piece.isEmpty()) continue;  // "a//b" names no folder between a and b
      if (Format.RenameOptions == 0)
        parts.append(tw::SafeNameComponent(piece));
      else
        parts.insert(insertAt++, tw::SafeNameComponent(piece));
    }
  }
  if (!name.isEmpty()) name = tw::SafeNameComponent(name);

  const QString base = AddTrailingBackslash(BaseFolder);
  const QString folder = base + name;
  if (!base.isEmpty() && !name.isEmpty() && !tw::IsInsideFolder(base, folder)) return false;
  Folder = folder;
  PathParts = parts;
  return true;
}

QString PreviewFileNameOf(const TLG_Shell_FileRenameFormat& Format) {
  switch (Format.RenameOptions) {
    case 2:
      return QStringLiteral("ORIGINALNAME");
    case 0:
    case 1:
      return JoinSubject(Format, Format.DateFormat + u' ' + Format.TimeFormat);
    case 3:
      return JoinSubject(Format, QStringLiteral("SERIAL"));
    default:
      return JoinSubject(Format, QString());
  }
}

QString PreviewFolderNameOf(const TLG_Shell_FolderRenameFormat& Format) {
  switch (Format.RenameOptions) {
    case 0:
      return Format.Subject + Format.SepMain + Format.DateFormat;
    case 1:
      return Format.DateFormat + Format.SepMain + Format.Subject;
    case 2:
      return Format.Subject;
    default:
      return QString();
  }
}
