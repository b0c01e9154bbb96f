// The program's prompter with real message boxes, offscreen: a question asked with OK and Cancel
// shows exactly those two buttons and reports the one pressed; a path in a message is laid out
// whole on a line of its own.
#include "app/widgets/message_box_prompter.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

namespace {

using Answer = TW_UserPrompter::Answer;

TEST(MessageBoxPrompter, AnOkCancelQuestionShowsOkAndCancel) {
  MessageBoxPrompter prompter;
  const std::pair<QMessageBox::StandardButton, Answer> presses[] = {
      {QMessageBox::Ok, Answer::Ok}, {QMessageBox::Cancel, Answer::Cancel}};
  for (auto [press, expected] : presses) {
    QMessageBox::StandardButtons shown = QMessageBox::NoButton;
    QString text;
    QTimer::singleShot(0, [&, press = press] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      shown = box->standardButtons();
      text = box->text();
      if (QAbstractButton* button = box->button(press))
        button->click();
      else
        box->done(QMessageBox::Cancel);  // ends the box; the buttons' check fails
    });
    EXPECT_EQ(prompter.OkCancelQuestion(QStringLiteral("Reset?")), expected);
    EXPECT_EQ(shown, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(text, "Reset?");
  }
}

// The lines the box's label shows: its text laid out as the label lays it out, in its font and
// at its width, wrapping at word boundaries.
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

TEST(MessageBoxPrompter, APathInAMessageStaysWholeOnALineOfItsOwn) {
  const QString path =
      "/home/someone-with-a-long-name/Pictures/Holidays 2026/Summer on the coast/card2";
  const QString quotedMessage =
      "Tarnwick is already running but does not answer, so it did not open \"" + path +
      "\". Close it and start Tarnwick again.";
  struct Case {
    QString message, pathLine;
  };
  const Case cases[] = {
      {quotedMessage, "\"" + path + "\"."},
      {"Path " + path + "/x does not exist!", path + "/x"},
      {"Cannot copy \"" + path + "/IMG_0001.JPG\" to \"" + path + "/b/IMG_0001.JPG\": No space",
       "\"" + path + "/b/IMG_0001.JPG\":"},
  };
  MessageBoxPrompter prompter;
  for (const Case& c : cases) {
    QStringList lines;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      ASSERT_NE(label, nullptr);
      lines = LabelLines(*label);
      box->done(QMessageBox::Ok);
    });
    prompter.Message(TW_UserPrompter::Kind::Error, c.message);
    EXPECT_TRUE(lines.contains(c.pathLine))
        << c.message.toStdString() << "\nshown as:\n" << lines.join('\n').toStdString();
    // Nothing of the message is lost on the way.
    QString shown = lines.join(' ');
    EXPECT_EQ(shown.remove(' '), QString(c.message).remove(' ').remove('\n'));
  }
}

}  // namespace
