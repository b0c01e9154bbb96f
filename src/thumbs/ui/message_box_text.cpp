#include "thumbs/ui/message_box_text.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QShortcut>
#include <QTextBoundaryFinder>

#include <algorithm>

#include "thumbs/core/message_paths.h"

namespace {

// Path cut into lines that are each at most Width wide in Metrics: after a "/" where the next
// name would not fit on the line, and inside a name (between characters as the reader sees
// them) only where that name alone is wider than a line. Joined, the lines are Path.
QStringList BreakPath(const QString& Path, const QFontMetricsF& Metrics, qreal Width) {
  const auto fits = [&](const QString& Line) { return Metrics.horizontalAdvance(Line) <= Width; };
  QStringList lines;
  QString line;
  const auto addPiece = [&](const QString& Piece) {
    if (fits(line + Piece)) {
      line += Piece;
      return;
    }
    if (!line.isEmpty()) lines << line;
    line.clear();
    if (fits(Piece)) {
      line = Piece;
      return;
    }
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, Piece);
    for (qsizetype from = 0; from < Piece.size();) {
      const qsizetype to = characters.toNextBoundary();
      const QString character = Piece.mid(from, to - from);
      // A line holds at least one character, however narrow the label.
      if (!line.isEmpty() && !fits(line + character)) {
        lines << line;
        line.clear();
      }
      line += character;
      from = to;
    }
  };
  qsizetype from = 0;
  while (from < Path.size()) {
    const qsizetype slash = Path.indexOf(u'/', from);
    const qsizetype to = slash < 0 ? Path.size() : slash + 1;
    addPiece(Path.mid(from, to - from));
    from = to;
  }
  if (!line.isEmpty()) lines << line;
  return lines;
}

// Rich text of Parts in which each path is one line that never wraps, or, with a
// positive PathWidth, as many such lines as it takes for it to fit that width in Metrics.
QString MessageHtml(const QList<TW_MessagePart>& Parts, const QFontMetricsF& Metrics,
                    qreal PathWidth) {
  const auto paragraph = [](const QString& Text, bool Wraps) {
    return QStringLiteral("<p style=\"margin-top:0; margin-bottom:0; white-space:%1\">%2</p>")
        .arg(Wraps ? QStringLiteral("pre-wrap") : QStringLiteral("pre"), Text.toHtmlEscaped());
  };
  QString html;
  for (const TW_MessagePart& part : Parts) {
    if (!part.IsPath)
      html += paragraph(part.Text, true);
    else if (PathWidth <= 0)
      html += paragraph(part.Text, false);
    else
      for (const QString& line : BreakPath(part.Text, Metrics, PathWidth)) html += paragraph(line, false);
  }
  return html;
}

QLabel* TextLabel(const QMessageBox& Box) {
  return Box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
}

// A box whose paths are broken to fit its label when it is shown. QMessageBox fixes its own
// size as it is shown and never makes itself wider than its screen's available width less
// 480 px, nor than 1000 px (on a screen at most 1024 px wide, the screen's width): maximising
// it changes nothing. A line that does not break (a path's) is cut at that edge, and the box
// then wraps the rest of its text anywhere, even inside words. So the box is laid out once with
// the paths whole; if one is wider than the label got, the paths are broken to the label's width
// and the box laid out again. This happens before the window is mapped, and before QDialog
// centres it on its parent at its final size.
class PathMessageBox final : public QMessageBox {
 public:
  PathMessageBox(Icon BoxIcon, const QString& Title, StandardButtons Buttons, QWidget* Parent,
                 const QString& Text)
      : QMessageBox(BoxIcon, Title, QString(), Buttons, Parent),
        parts_(TW_SplitMessagePaths(Text)) {
    TW_SetMessageBoxText(*this, Text);
  }

 protected:
  void showEvent(QShowEvent* Event) override {
    FitPaths();
    QMessageBox::showEvent(Event);
  }

 private:
  void FitPaths() {
    QLabel* label = TextLabel(*this);
    if (!label || label->textFormat() != Qt::RichText) return;  // no path
    setText(text());  // lays the box out as it is to be shown (it is visible now)
    // The label's own font (polished as the box is shown): a style sheet may give the label
    // another font than the box's, and the lines must fit in the font they are shown in.
    const QFontMetricsF metrics(label->font());
    const int width = label->contentsRect().width();
    const bool allFit = std::all_of(parts_.begin(), parts_.end(), [&](const TW_MessagePart& p) {
      return !p.IsPath || metrics.horizontalAdvance(p.Text) <= width;
    });
    if (!allFit) setText(MessageHtml(parts_, metrics, width));
  }

  const QList<TW_MessagePart> parts_;
};

}  // namespace

void TW_SetMessageBoxText(QMessageBox& Box, const QString& Text) {
  const QList<TW_MessagePart> parts = TW_SplitMessagePaths(Text);
  const bool namesPath =
      std::any_of(parts.begin(), parts.end(), [](const TW_MessagePart& p) { return p.IsPath; });
  if (!namesPath) {
    Box.setText(Text);
    return;
  }
  Box.setTextFormat(Qt::RichText);
  Box.setText(MessageHtml(parts, QFontMetricsF(Box.font()), 0));
}

QMessageBox::StandardButton TW_ShowMessageBox(QWidget* Parent, QMessageBox::Icon Icon,
                                              const QString& Title, const QString& Text,
                                              QMessageBox::StandardButtons Buttons) {
  PathMessageBox box(Icon, Title, Buttons, Parent, Text);
  // A path in a message is often wanted elsewhere (a file manager, a terminal): Ctrl+C copies
  // the whole message as plain text, as message boxes do on other desktops; the text as given,
  // so a path broken over lines to fit the box is copied whole, on one line.
  QShortcut copy(QKeySequence::Copy, &box);
  QObject::connect(&copy, &QShortcut::activated, &box,
                   [&Text] { QGuiApplication::clipboard()->setText(Text); });
  return QMessageBox::StandardButton(box.exec());
}
