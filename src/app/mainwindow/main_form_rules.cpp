#include "app/mainwindow/main_form_rules.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>

#include "app/helpers/tw_utils.h"
#include "platform/rounding.h"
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

TW_StartSource TW_ResolveStartSource(const QString& SrcPath, const QStringList& Arguments,
                                     const std::function<bool(const QString&)>& IsRemovable) {
  TW_StartSource start{SrcPath, false};
  if (!Arguments.isEmpty()) {
    const QString folder = BrowseFolderOfArgument(Arguments.first());
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
      try {
        start.SrcPath = GetTruePath(folder);
        start.AutoBrowse = true;
      } catch (const tw::PathError&) {
        // vanished between the look and the walk: the stored source stays
      }
    }
  } else {
    start.AutoBrowse = !SrcPath.isEmpty() && IsRemovable && IsRemovable(SrcPath);
  }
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
