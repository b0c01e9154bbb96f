#include "thumbs/ui/message_box_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QShortcut>

#include <algorithm>

#include "thumbs/core/message_paths.h"

void TW_SetMessageBoxText(QMessageBox& Box, const QString& Text) {
  const QList<TW_MessagePart> parts = TW_SplitMessagePaths(Text);
  const bool namesPath =
      std::any_of(parts.begin(), parts.end(), [](const TW_MessagePart& p) { return p.IsPath; });
  if (!namesPath) {
    Box.setText(Text);
    return;
  }
  QString html;
  for (const TW_MessagePart& part : parts) {
    html += QStringLiteral("<p style=\"margin-top:0; margin-bottom:0; white-space:%1\">%2</p>")
                .arg(part.IsPath ? QStringLiteral("pre") : QStringLiteral("pre-wrap"),
                     part.Text.toHtmlEscaped());
  }
  Box.setTextFormat(Qt::RichText);
  Box.setText(html);
}

QMessageBox::StandardButton TW_ShowMessageBox(QWidget* Parent, QMessageBox::Icon Icon,
                                              const QString& Title, const QString& Text,
                                              QMessageBox::StandardButtons Buttons) {
  QMessageBox box(Icon, Title, QString(), Buttons, Parent);
  TW_SetMessageBoxText(box, Text);
  // A path in a message is often wanted elsewhere (a file manager, a terminal): Ctrl+C copies
  // the whole message as plain text, as message boxes do on other desktops.
  QShortcut copy(QKeySequence::Copy, &box);
  QObject::connect(&copy, &QShortcut::activated, &box,
                   [&Text] { QGuiApplication::clipboard()->setText(Text); });
  return QMessageBox::StandardButton(box.exec());
}
