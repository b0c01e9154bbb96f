#include "platform/autostart.h"

#include <QDir>

#include <cerrno>
#include <QFile>
#include <QFileInfo>

namespace tw {

namespace {

bool needsQuotes(const QString& argument) {
  if (argument.isEmpty()) return true;
  static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
  for (QChar c : argument) {
    if (reserved.contains(c)) return true;
  }
  return false;
}

// The [Desktop Entry] lines of an entry, or nothing when unreadable.
QStringList readEntryLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split(u'\n');
}

// The value of Key in the [Desktop Entry] group; null when absent.
QString entryValue(const QStringList& lines, const QString& key) {
  bool inGroup = false;
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (line.startsWith(u'[')) {
      inGroup = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inGroup) continue;
    const qsizetype eq = line.indexOf(u'=');
    if (eq > 0 && line.left(eq).trimmed() == key) return line.mid(eq + 1).trimmed();
  }
  return QString();
}

fs::Result writeEntry(const QString& path, const QByteArray& content) {
  // The entry is ours and lives in the user's folder: a symbolic link put in its place (to a
  // system-wide entry, say) is not followed into another file.
  if (QFileInfo(path).isSymLink()) {
    return fs::Result::Failure(ELOOP, QStringLiteral("The autostart entry \"%1\" is a link and "
                                                     "was left as it is").arg(path));
  }
  const auto writer = [&content](QFile& temp) { return temp.write(content) == content.size(); };
  if (QFileInfo::exists(path)) return fs::ReplaceInPlace(path, writer);
  return fs::WriteNewFile(path, writer, content.size());
}

}  // namespace

QString DesktopExecArgument(const QString& Argument) {
  for (QChar c : Argument) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return QString();
  }
  QString arg = Argument;
  arg.replace(u'%', QStringLiteral("%%"));
  if (needsQuotes(Argument)) {
    QString quoted;
    for (QChar c : arg) {
      if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
      quoted += c;
    }
    arg = u'"' + quoted + u'"';
  }
  // The value-level escape of every desktop-entry string comes on top of the quoting.
  arg.replace(u'\\', QStringLiteral("\\\\"));
  return arg;
}

QString DesktopExecValue(const QStringList& Arguments) {
  if (Arguments.isEmpty()) return QString();
  QStringList parts;
  for (const QString& a : Arguments) {
    const QString part = DesktopExecArgument(a);
    if (part.isNull()) return QString();
    parts << part;
  }
  return parts.join(u' ');
}

QString AutostartEntryPath(const QString& ConfigHome) {
  return ConfigHome + QStringLiteral("/autostart/tarnwick-drivesense.desktop");
}

fs::Result WriteAutostartEntry(const QString& Path, const QStringList& Arguments) {
  const QString exec = DesktopExecValue(Arguments);
  if (exec.isNull()) {
    return fs::Result::Failure(EINVAL, QStringLiteral("The drive-watch program's path cannot be "
                                                      "written into an autostart entry"));
  }
  const QString text = QStringLiteral(
                           "[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=Tarnwick drive watch\n"
                           "Comment=Opens Tarnwick on a memory card or camera drive when it is "
                           "mounted\n"
                           "Exec=%1\n"
                           "Terminal=false\n"
                           "NoDisplay=true\n"
                           "X-GNOME-Autostart-enabled=true\n")
                           .arg(exec);
  QDir().mkpath(QFileInfo(Path).path());
  return writeEntry(Path, text.toUtf8());
}

fs::Result DisableAutostartEntry(const QString& Path) {
  if (!QFileInfo::exists(Path)) return fs::Result::Success();
  QStringList lines = readEntryLines(Path);
  bool inGroup = false, done = false;
  for (qsizetype i = 0; i < lines.size() && !done; ++i) {
    const QString line = lines[i].trimmed();
    if (line.startsWith(u'[')) {
      if (inGroup) {  // the group ends without a Hidden key: add one at its end
        lines.insert(i, QStringLiteral("Hidden=true"));
        done = true;
      }
      inGroup = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (inGroup && line.section(u'=', 0, 0).trimmed() == QLatin1String("Hidden")) {
      lines[i] = QStringLiteral("Hidden=true");
      done = true;
    }
  }
  if (!done) {
    if (!inGroup) lines << QStringLiteral("[Desktop Entry]");
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    lines << QStringLiteral("Hidden=true") << QString();
  }
  return writeEntry(Path, lines.join(u'\n').toUtf8());
}

bool AutostartEntryEnabled(const QString& Path) {
  const QStringList lines = readEntryLines(Path);
  if (lines.isEmpty()) return false;
  // Booleans as desktop sessions read them ("1" and "0" too); GNOME's own switch counts, so
  // that an entry switched off there by hand does not show as on here.
  const auto isTrue = [](const QString& v) { return v == u"true" || v == u"1"; };
  const auto isFalse = [](const QString& v) { return v == u"false" || v == u"0"; };
  return !isTrue(entryValue(lines, QStringLiteral("Hidden"))) &&
         !isFalse(entryValue(lines, QStringLiteral("X-GNOME-Autostart-enabled"))) &&
         !entryValue(lines, QStringLiteral("Exec")).isEmpty();
}

QString AutostartEntryExec(const QString& Path) {
  return entryValue(readEntryLines(Path), QStringLiteral("Exec"));
}

}  // namespace tw
