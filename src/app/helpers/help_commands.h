#pragma once
// The Help menu's commands that leave the program: the help contents and the maker's web site,
// both opened by the desktop's default handler (TW_UiServices::Open, which takes the target
// as one argument and never runs a shell).
#include <QString>

class TW_UiServices;

// The maker's web site.
inline const QString kTW_WebSiteAddress = QStringLiteral("https://www.brindlecove.example/tarnwick/");

// Opens the help file; a missing file is told to the user instead of failing silently.
void TW_ShowHelpContents(TW_UiServices& Ui, const QString& HelpFile);
void TW_GoToWebSite(TW_UiServices& Ui);
