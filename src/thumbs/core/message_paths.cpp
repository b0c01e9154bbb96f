#include "thumbs/core/message_paths.h"

#include <QFile>

#include <sys/stat.h>

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool IsSentencePunctuation(QChar c) {
  return c == u'.' || c == u',' || c == u':' || c == u';' || c == u'!' || c == u'?';
}

// lstat: a link names something even when it dangles.
bool NamesSomething(const QString& Path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(Path).constData(), &st) == 0;
}

// Whether a path begins at At, on a line ending at LineEnd: "/" at the start of a line or after
// a blank or "(", or there a double quote before a "/" that is closed on its line.
bool PathBeginsAt(const QString& Text, qsizetype At, qsizetype LineEnd) {
  const QChar before = At > 0 ? Text.at(At - 1) : QChar(u'\n');
  if (before != u'\n' && !IsBlank(before) && before != u'(') return false;
  if (Text.at(At) == u'/') return true;
  if (Text.at(At) != u'"' || At + 1 >= LineEnd || Text.at(At + 1) != u'/') return false;
  const qsizetype close = Text.indexOf(u'"', At + 1);
  return close > At && close < LineEnd;
}

// Where the unquoted path starting at Begin ends (one past its last character), on a line
// ending at LineEnd.
qsizetype UnquotedPathEnd(const QString& Text, qsizetype Begin, qsizetype LineEnd) {
  // One word at a time: [from, wordEnd), and wordEnd less its sentence punctuation.
  const auto nextWord = [&](qsizetype from, qsizetype& wordEnd, qsizetype& stripped) {
    while (from < LineEnd && IsBlank(Text.at(from))) ++from;
    wordEnd = from;
    while (wordEnd < LineEnd && !IsBlank(Text.at(wordEnd))) ++wordEnd;
    stripped = wordEnd;
    while (stripped > from && IsSentencePunctuation(Text.at(stripped - 1))) --stripped;
    return from;
  };
  const auto names = [&](qsizetype end) { return NamesSomething(Text.mid(Begin, end - Begin)); };
  qsizetype wordEnd = 0, stripped = 0;
  nextWord(Begin, wordEnd, stripped);
  // Trailing punctuation belongs to the sentence unless the name holds it.
  qsizetype end = stripped > Begin + 1 && !names(wordEnd) ? stripped : wordEnd;
  // Over blanks, while the next word goes on into a further folder ("Holidays 2026/Summer") or
  // the longer text names something ("My Pictures"); punctuation ends the path's clause.
  qsizetype at = wordEnd;
  while (stripped == wordEnd && at < LineEnd) {
    const qsizetype from = nextWord(at, wordEnd, stripped);
    if (from >= LineEnd) break;
    // A word in which a path begins is the next path, never more of this one: "/a/x cannot be
    // used (/a/x-shm is not a regular file)" names two.
    bool beginsPath = false;
    for (qsizetype p = from; p < wordEnd && !beginsPath; ++p) beginsPath = PathBeginsAt(Text, p, LineEnd);
    if (beginsPath) break;
    if (Text.mid(from, stripped - from).contains(u'/') || names(stripped))
      end = stripped;
    else if (names(wordEnd))
      end = wordEnd;
    at = wordEnd;
  }
  return end;
}

// Where the path that begins at At ends (one past its last character, with the punctuation
// after it), or -1 when no path begins there.
qsizetype PathEnd(const QString& Text, qsizetype At, qsizetype LineEnd) {
  if (!PathBeginsAt(Text, At, LineEnd)) return -1;
  qsizetype end = Text.at(At) == u'"' ? Text.indexOf(u'"', At + 1) + 1
                                      : UnquotedPathEnd(Text, At, LineEnd);
  while (end < LineEnd && IsSentencePunctuation(Text.at(end))) ++end;
  return end;
}

}  // namespace

QList<TW_MessagePart> TW_SplitMessagePaths(const QString& Text) {
  QList<TW_MessagePart> parts;
  QString plain;
  // A path stands on a line of its own: the blanks and the one line break on each side of it
  // give way to that.
  const auto flushPlain = [&](bool PathFollows) {
    if (!parts.isEmpty() && parts.back().IsPath) {
      while (!plain.isEmpty() && IsBlank(plain.front())) plain.remove(0, 1);
      if (plain.startsWith(u'\n')) plain.remove(0, 1);
    }
    if (PathFollows) {
      while (!plain.isEmpty() && IsBlank(plain.back())) plain.chop(1);
      if (plain.endsWith(u'\n')) plain.chop(1);
    }
    if (!plain.isEmpty()) parts.append({plain, false});
    plain.clear();
  };
  qsizetype i = 0;
  while (i < Text.size()) {
    qsizetype lineEnd = Text.indexOf(u'\n', i);
    if (lineEnd < 0) lineEnd = Text.size();
    const qsizetype end = PathEnd(Text, i, lineEnd);
    if (end < 0) {
      plain += Text.at(i);
      ++i;
      continue;
    }
    flushPlain(true);
    parts.append({Text.mid(i, end - i), true});
    i = end;
  }
  flushPlain(false);
  return parts;
}
