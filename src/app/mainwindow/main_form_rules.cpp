#include "app/mainwindow/main_form_rules.h"

#include <QDir>
#include <algorithm>
#include <optional>

#include "app/helpers/tw_utils.h"
#include "platform/rounding.h"
#include "platform/safe_name.h"
#include "thumbs/core/folder_walk.h"

int TW_MainFormStartHeight(int ScreenHeight) {
  return std::max(580, std::min(800, tw::Round(0.9 * ScreenHeight)));
}

std::optional<QRect> TW_RestoredMainFormBounds(const TTW_FormLayout& Layout, QSize ScreenSize,
                                               const QRect& Available) {
  if (!TW_ShouldRestoreLayout(Layout, ScreenSize)) return std::nullopt;
  QRect bounds(Layout.L, Layout.T, std::max(Layout.W, 200), std::max(Layout.H, 150));
  bounds.setWidth(std::min(bounds.width(), Available.width()));
  bounds.setHeight(std::min(bounds.height(), Available.height()));
  const QRect seen = bounds.intersected(Available);
  if (seen.width() < 80 || seen.height() < 40) bounds.moveCenter(Available.center());
  return bounds;
}

namespace {

// The argument as the user meant it, for a message.
QString AbsolutePathOf(const QString& Argument) {
  return QDir::isAbsolutePath(Argument) ? Argument : QDir::currentPath() + u'/' + Argument;
}

}  // namespace

QString TW_SourceFolderOfArgument(const QString& Argument, QString* Error) {
  if (Argument.isEmpty()) return {};
  bool notText = false;
  const QString folder = BrowseFolderOfArgument(Argument, &notText);
  if (folder.isEmpty()) {
    // A name that is not valid text (written with another character set) exists but cannot be
    // opened through its text, which stands for more than one name: it is not called missing.
    // The reason is the one the argument was refused for, and its path is said as given, since
    // taking away a ".." step could take away the very name ("<bad>/.." from a later start run
    // in that folder). A missing path is said without "." and ".." steps or a trailing "/".
    const QString full = AbsolutePathOf(Argument);
    if (Error)
      *Error = notText ? QStringLiteral("Path %1 cannot be opened: a name in it is not valid text "
                                        "(it was written with another character set).")
                             .arg(full)
                       : QStringLiteral("Path %1 does not exist!").arg(tw::LexicalCleanPath(full));
    return {};
  }
  QString source;
  try {
    source = GetTruePath(folder);
  } catch (const tw::PathError& error) {
    if (Error) *Error = error.message();
    return {};
  }
  const QString dcim = FindDcim(source);
  return dcim.isEmpty() ? source : EnsureTrailingBackslash(dcim);
}

TW_StartSource TW_ResolveStartSource(const QString& SrcPath, const QStringList& Arguments,
                                     const std::function<bool(const QString&)>& IsRemovable) {
  if (!Arguments.isEmpty()) {
    // An argument naming nothing is ignored without a message; the stored source stays.
    const QString source = TW_SourceFolderOfArgument(Arguments.first());
    if (source.isEmpty()) return {SrcPath, false};
    return {source, true};
  }
  TW_StartSource start{SrcPath, !SrcPath.isEmpty() && IsRemovable && IsRemovable(SrcPath)};
  if (start.AutoBrowse) {
    const QString dcim = FindDcim(start.SrcPath);
    if (!dcim.isEmpty()) start.SrcPath = EnsureTrailingBackslash(dcim);
  }
  return start;
}

QString TW_CompactPath(const QString& Path, const QFontMetrics& Metrics, int Width) {
  if (Metrics.horizontalAdvance(Path) <= Width) return Path;
  const bool trailing = Path.endsWith(u'/');
  QStringList parts = Path.split(u'/');
  if (trailing) parts.removeLast();
  const QString ellipsis = QStringLiteral("\u2026");
  // parts[0] is "" for an absolute path; keep it and the first folder, drop folders after it.
  const int keepHead = parts.size() > 2 && parts.first().isEmpty() ? 2 : 1;
  for (int drop = 1; keepHead + drop < parts.size(); ++drop) {
    QStringList shown = parts.mid(0, keepHead);
    shown << ellipsis;
    shown << parts.mid(keepHead + drop);
    QString text = shown.join(u'/');
    if (trailing) text += u'/';
    if (Metrics.horizontalAdvance(text) <= Width) return text;
  }
  return Metrics.elidedText(Path, Qt::ElideMiddle, Width);
}
