#include "app/helpers/help_commands.h"

#include <QFileInfo>

#include "app/helpers/tw_ui_services.h"

// Opens the help file through TW_UiServices after checking it exists.
void TW_ShowHelpContents(TW_UiServices& Ui, const QString& HelpFile) {
  // A folder of that name also counts as missing.
  if (!QFileInfo(HelpFile).isFile()) {
    Ui.Message(TW_UserPrompter::Kind::Warning,
               QStringLiteral("The help file \"%1\" is missing.").arg(HelpFile));
    return;
  }
  Ui.Open(HelpFile);
}

void TW_GoToWebSite(TW_UiServices& Ui) { Ui.Open(kTW_WebSiteAddress); }
