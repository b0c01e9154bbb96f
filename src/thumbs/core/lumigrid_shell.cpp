#include "thumbs/core/lumigrid_shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/path_parts.h"
#include "thumbs/core/ascii_text.h"
#include "thumbs/core/extension_tables.h"

namespace {

// A candidate name is taken by any entry except a real folder. lstat semantics: a symbolic link
// counts as taken even when it dangles or points at a folder.
bool nameIsTaken(const QString& path) {
  const QFileInfo info(path);
  if (info.isSymLink()) return true;
  return info.exists() && !info.isDir();
}

bool isDateTextSeparator(QChar c) {
  return c == u'-' || c == u'.' || c == u'/' || c == u':';
}

// Reads Count ASCII digits of Text at Pos; false when any of them is not a digit.
bool readDigits(const QString& text, qsizetype pos, qsizetype count, int& value) {
  value = 0;
  for (qsizetype i = pos; i < pos + count; ++i) {
    const char16_t c = text.at(i).unicode();
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  return true;
}

enum class DateOrder { YearFirst, DayFirst, MonthFirst };

// The order of a date text by the position of its first separator: at index 2 the day comes
// first (the month, when the next two characters are a number above 12), otherwise the year.
DateOrder detectDateOrder(const QString& text) {
  qsizetype first = -1;
  for (qsizetype i = 0; i < 10; ++i) {
    if (isDateTextSeparator(text.at(i))) {
      first = i;
      break;
    }
  }
  if (first != 2) return DateOrder::YearFirst;
  int second = 0;
  if (readDigits(text, 3, 2, second) && second > 12) return DateOrder::MonthFirst;
  return DateOrder::DayFirst;
}

}  // namespace

QString AddTrailingBackslash(const QString& Path) {
  if (Path.isEmpty() || Path.endsWith(u'/')) return Path;
  return Path + u'/';
}

QString FileExtWithoutDot(const QString& FileName, bool Upper) {
  const qsizetype dot = tw::ExtensionDot(FileName);
  if (dot < 0) return QString();
  QString ext = FileName.mid(dot + 1);
  if (Upper) {
    for (QChar& c : ext) c = QChar(tw::AsciiUpper(c.unicode()));
  }
  return ext;
}

QString UniqueFileName(const QString& Path) {
  if (!nameIsTaken(Path)) return Path;
  const qsizetype dot = tw::ExtensionDot(Path);
  const QString stem = dot < 0 ? Path : Path.left(dot);
  const QString ext = dot < 0 ? QString() : Path.mid(dot);
  for (int n = 1; n <= kUniqueFileNameMaxTries; ++n) {
    const QString candidate = stem + u'_' + QString::number(n) + ext;
    if (!nameIsTaken(candidate)) return candidate;
  }
  return QString();
}

bool ClearReadOnly(const QString& FileName) {
  const QFileInfo info(FileName);
  if (!info.exists()) return true;
  // The "user" flags describe the current process's access, not the file's mode bits: keep
  // only the owner, group and other bits so that setting them back changes nothing else.
  constexpr QFile::Permissions userFlags = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
  const QFile::Permissions mode = info.permissions() & ~userFlags;
  if (mode & QFile::WriteOwner) return false;
  QFile::setPermissions(FileName, mode | QFile::WriteOwner);
  return true;
}

bool IsPlausibleYear(int MinimumYear, TDateTime Date) {
  return Date >= 0 && tw::YearOf(Date) >= MinimumYear;
}

TDateTime ExifDateToDateTime(const QString& Text) {
  // YYYY:MM:DD HH:MM:SS - the blank must be the 11th character, the time complete.
  if (Text.size() < 19 || Text.indexOf(u' ') != 10) return tw::kNoDate;

  qsizetype yearPos = 0, monthPos = 5, dayPos = 8;
  switch (detectDateOrder(Text)) {
    case DateOrder::YearFirst: yearPos = 0; monthPos = 5; dayPos = 8; break;
    case DateOrder::DayFirst: dayPos = 0; monthPos = 3; yearPos = 6; break;
    case DateOrder::MonthFirst: monthPos = 0; dayPos = 3; yearPos = 6; break;
  }
  // The separators sit between the parts of the detected order.
  const qsizetype sep1 = yearPos == 0 ? 4 : 2;
  const qsizetype sep2 = yearPos == 0 ? 7 : 5;
  if (!isDateTextSeparator(Text.at(sep1)) || !isDateTextSeparator(Text.at(sep2)) ||
      !isDateTextSeparator(Text.at(13)) || !isDateTextSeparator(Text.at(16))) {
    return tw::kNoDate;
  }

  tw::DateTimeParts parts;
  // A non-numeric field (cameras write blanks or letters) means "no date", never an error.
  if (!readDigits(Text, yearPos, 4, parts.year) || !readDigits(Text, monthPos, 2, parts.month) ||
      !readDigits(Text, dayPos, 2, parts.day) || !readDigits(Text, 11, 2, parts.hour) ||
      !readDigits(Text, 14, 2, parts.minute) || !readDigits(Text, 17, 2, parts.second)) {
    return tw::kNoDate;
  }
  // The all-zero date of cameras without a clock; TryEncodeDateTime rejects the rest
  // (30 February, hour 24, ...).
  if (parts.year == 0 || parts.month == 0 || parts.day == 0) return tw::kNoDate;
  TDateTime out = tw::kNoDate;
  if (!tw::TryEncodeDateTime(parts, out)) return tw::kNoDate;
  return out;
}

QString GetSpecialFolderPath(int FolderId) {
  QStandardPaths::StandardLocation location;
  switch (FolderId) {
    case kFolderDesktop:
    case kFolderDesktopDirectory: location = QStandardPaths::DesktopLocation; break;
    case kFolderPersonal: location = QStandardPaths::DocumentsLocation; break;
    case kFolderMyMusic: location = QStandardPaths::MusicLocation; break;
    case kFolderMyVideo: location = QStandardPaths::MoviesLocation; break;
    case kFolderMyPictures: location = QStandardPaths::PicturesLocation; break;
    case kFolderProfile: location = QStandardPaths::HomeLocation; break;
    default: return QString();
  }
  return QStandardPaths::writableLocation(location);
}

TDateTime GetFileDate(const QString& FileName) { return tw::FileDate(FileName); }

void ListPictureFiles(QStringList& List, const QString& Folder) {
  if (Folder.isEmpty() || !QFileInfo(Folder).isDir()) return;
  const QDir dir(Folder);
  const QString prefix = AddTrailingBackslash(Folder);
  // Hidden entries and folders are listed; FIFOs, sockets and device files are not (QDir::System
  // would add them): opening a FIFO named like a picture would block the loader for good.
  const QStringList names =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QString& name : names) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) continue;
    if (IsExtensionInTable(QStringView(name).mid(dot), ReadableExtensions, 66)) List.append(prefix + name);
  }
}

QStringList BuildShellFileList(const QStringList& List) {
  QStringList out;
  for (qsizetype i = List.size() - 1; i >= 0; --i) {
    if (QFileInfo(List.at(i)).isFile()) out.append(List.at(i));
  }
  return out;
}
