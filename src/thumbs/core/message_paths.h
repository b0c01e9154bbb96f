#pragma once
// Where a message names paths, so that its box can keep each one whole on a line of its own: a
// box that wraps its text at word boundaries would otherwise break "/home/ann/card2" after any
// "/" ("/ home/ann/card2"), and a reader cannot tell where the path ends.
#include <QList>
#include <QString>

struct TW_MessagePart {
  QString Text;
  bool IsPath = false;  // a path (quoted as the message quotes it), with the punctuation after it
};

// Text cut into its runs of ordinary text and its paths, in order: the parts' texts are the
// text, less the blanks and the one line break on each side of a path. A path begins with "/" at the start of a
// line or after a blank or "(":
// - after a double quote, it runs to the closing quote on its line (the quotes are part of it);
// - otherwise it runs to the first blank, and on over blanks to the last word that goes on into
//   a further folder ("/home/ann/Holidays 2026/Coast") or up to which the text names an existing
//   file or folder ("/home/ann/My Pictures" when that folder exists), but not past a word that
//   ends in sentence punctuation (". , : ; ! ?"), which is not part of a path that names nothing,
//   and never into a word in which a further path begins ("(/home/ann/b"): that is the next path.
//   A path whose last word has a blank in it and names nothing cannot be told from the sentence
//   after it, and ends at that blank.
// The punctuation right after a path stays on the path's line. Text without a path is one part.
QList<TW_MessagePart> TW_SplitMessagePaths(const QString& Text);
