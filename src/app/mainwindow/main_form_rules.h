#pragma once
// The main window's arithmetic and start-up decisions, free of widgets so that tables of cases
// test them: the height at creation, where a saved window may go, the source the program starts
// on, and the path texts shortened to fit an edit.
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

#include "app/settings/settings_types.h"

// The window height at creation: 90 % of the screen height (ties to even), kept between 580
// and 800 pixels.
int TW_MainFormStartHeight(int ScreenHeight);

// The window's saved bounds when the layout may be restored on a screen of ScreenSize with the
// available area Available (TW_ShouldRestoreLayout), brought onto that area: a saved position
// from which less than 80 x 40 pixels of the window would be visible puts the window in the
// centre. No value when the layout is not restored.
std::optional<QRect> TW_RestoredMainFormBounds(const TTW_FormLayout& Layout, QSize ScreenSize,
                                               const QRect& Available);

// The folder a command-line or handed-over argument asks to browse (BrowseFolderOfArgument: the
// argument itself when it is an existing folder, the folder holding it when it is an existing
// file), spelt as the disk spells it, and within it the camera folder ("DCIM") when there is one.
// Empty, with "Path <the argument as a full path> does not exist!" in *Error, when the argument
// names nothing: never its parent folder; empty, with a message that says so, when a name along
// it is not valid text (it exists, but cannot be opened through its text).
QString TW_SourceFolderOfArgument(const QString& Argument, QString* Error = nullptr);

// What the program starts on.
struct TW_StartSource {
  QString SrcPath;          // unchanged when the argument does not name a usable folder
  bool AutoBrowse = false;  // browse the whole folder tree at start
};

// The source after the settings were loaded: SrcPath the stored source; Arguments the command
// line without the program. An argument that is an existing folder is that folder, an existing
// file its folder (auto-browse); an argument naming nothing is ignored: the stored source stays,
// without auto-browse. Without
// an argument, a source on removable media (IsRemovable) is auto-browsed. An auto-browsed source
// with a camera folder ("DCIM") starts in that folder.
TW_StartSource TW_ResolveStartSource(const QString& SrcPath, const QStringList& Arguments,
                                     const std::function<bool(const QString&)>& IsRemovable);

// Path shortened to fit Width pixels in Metrics by dropping whole middle folders ("/a/…/d/e/"),
// keeping the first folder and the last part; when even that does not fit, the middle of the
// text gives way to an ellipsis.
QString TW_CompactPath(const QString& Path, const QFontMetrics& Metrics, int Width);
