#include "common/shown_message_box.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

QStringList LabelLines(const QLabel& Label) {
  QTextDocument doc;
  doc.setDefaultFont(Label.font());
  doc.setDocumentMargin(0);
  if (Label.textFormat() == Qt::RichText ||
      (Label.textFormat() == Qt::AutoText && Qt::mightBeRichText(Label.text())))
    doc.setHtml(Label.text());
  else
    doc.setPlainText(Label.text());
  doc.setTextWidth(Label.contentsRect().width());
  doc.documentLayout();  // lays it out
  QStringList lines;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      lines << block.text().mid(line.textStart(), line.textLength()).trimmed();
    }
  }
  return lines;
}

ShownMessageBox ReadMessageBox(const std::function<void()>& Show) {
  ShownMessageBox read;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    read.Shown = true;
    read.Title = box->windowTitle();
    read.Icon = box->icon();
    if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      read.Lines = LabelLines(*label);
      const QFontMetrics metrics(label->font());
      for (const QString& line : read.Lines) read.LineWidths << metrics.horizontalAdvance(line);
      read.LabelWidth = label->contentsRect().width();
    }
    const QList<QAbstractButton*> buttons = box->buttons();
    if (!buttons.isEmpty())
      buttons.front()->click();
    else
      box->done(0);
  });
  Show();
  return read;
}

testing::AssertionResult ShowsPathsWhole(const ShownMessageBox& Box, const QStringList& Paths) {
  const auto shownAs = [&] { return "\nshown as:\n" + Box.Lines.join(u'\n').toStdString(); };
  if (!Box.Shown) return testing::AssertionFailure() << "no message box was shown";
  qsizetype line = 0;
  for (const QString& path : Paths) {
    while (line < Box.Lines.size() && !Box.Lines[line].startsWith(path)) ++line;
    if (line == Box.Lines.size())
      return testing::AssertionFailure() << path.toStdString() << " begins no line (in order)"
                                         << shownAs();
    for (const QChar c : Box.Lines[line].mid(path.size()))
      if (!QStringLiteral(".,:;!?)").contains(c))
        return testing::AssertionFailure()
               << path.toStdString() << " shares its line with more text" << shownAs();
    if (Box.LineWidths[line] > Box.LabelWidth)
      return testing::AssertionFailure()
             << path.toStdString() << " is " << Box.LineWidths[line] << " px wide, but the label shows "
             << Box.LabelWidth << " px" << shownAs();
    ++line;
  }
  return testing::AssertionSuccess();
}
