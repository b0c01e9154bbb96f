#include "app/helpers/message_paths.h"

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
    if (Text.mid(from, stripped - from).contains(u'/') || names(stripped))
      end = stripped;
    else if (names(wordEnd))
      end = wordEnd;
    at = wordEnd;
  }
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
    const QChar c = Text.at(i);
    const QChar before = i > 0 ? Text.at(i - 1) : QChar(u'\n');
    const bool mayBegin = before == u'\n' || IsBlank(before) || before == u'(';
    qsizetype lineEnd = Text.indexOf(u'\n', i);
    if (lineEnd < 0) lineEnd = Text.size();
    qsizetype end = -1;
    if (mayBegin && c == u'"' && i + 1 < lineEnd && Text.at(i + 1) == u'/') {
      const qsizetype close = Text.indexOf(u'"', i + 1);
      if (close > i && close < lineEnd) end = close + 1;
    } else if (mayBegin && c == u'/') {
      end = UnquotedPathEnd(Text, i, lineEnd);
    }
    if (end < 0) {
      plain += c;
      ++i;
      continue;
    }
    while (end < lineEnd && IsSentencePunctuation(Text.at(end))) ++end;
    flushPlain(true);
    parts.append({Text.mid(i, end - i), true});
    i = end;
  }
  flushPlain(false);
  return parts;
}
