#include "app/widgets/message_box_prompter.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QShortcut>
#include <QMessageBox>

#include <algorithm>

#include "app/helpers/message_paths.h"

namespace {

// The box's text: as given when it names no path; otherwise rich text in which every path is a
// paragraph that never wraps, so the box grows to show it whole on its line (only a path wider
// than the box's largest width is cut, by the box itself) instead of breaking it after a "/".
// The rest keeps its line breaks and wraps at word boundaries as before.
void SetBoxText(QMessageBox& Box, const QString& Text) {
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

QMessageBox::StandardButton Show(QWidget* Parent, QMessageBox::Icon Icon, const QString& Text,
                                 QMessageBox::StandardButtons Buttons) {
  QMessageBox box(Icon, QApplication::applicationName(), QString(), Buttons, Parent);
  SetBoxText(box, Text);
  // A path in a message is often wanted elsewhere (a file manager, a terminal): Ctrl+C copies
  // the whole message as plain text, as message boxes do on other desktops.
  QShortcut copy(QKeySequence::Copy, &box);
  QObject::connect(&copy, &QShortcut::activated, &box,
                   [&Text] { QGuiApplication::clipboard()->setText(Text); });
  return QMessageBox::StandardButton(box.exec());
}

}  // namespace

void MessageBoxPrompter::Message(Kind kind, const QString& Text) {
  switch (kind) {
    case Kind::Information: Show(parent_, QMessageBox::Information, Text, QMessageBox::Ok); break;
    case Kind::Warning: Show(parent_, QMessageBox::Warning, Text, QMessageBox::Ok); break;
    case Kind::Error: Show(parent_, QMessageBox::Critical, Text, QMessageBox::Ok); break;
  }
}

TW_UserPrompter::Answer MessageBoxPrompter::Question(const QString& Text, bool WithCancel) {
  auto buttons = QMessageBox::Yes | QMessageBox::No;
  if (WithCancel) buttons |= QMessageBox::Cancel;
  switch (Show(parent_, QMessageBox::Question, Text, buttons)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
  }
}

TW_UserPrompter::Answer MessageBoxPrompter::OkCancelQuestion(const QString& Text) {
  const auto answer = Show(parent_, QMessageBox::Question, Text, QMessageBox::Ok | QMessageBox::Cancel);
  return answer == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}
