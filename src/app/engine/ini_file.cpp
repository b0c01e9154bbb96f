/*
 * Keeps an INI file in memory as a list of sections, each a list of raw entries, with hash indexes
 * from ASCII-lower-cased names to list positions. Load reads the bytes and hands them to SetText,
 * which decodes them, refuses text holding a NUL and rebuilds sections_ and sectionIndex_ line by
 * line. Text writes the lists back in the same order, so a load followed by a save keeps repeated
 * names, spellings and entry order. Reads unquote the raw value, writes quote it when needed and
 * change the lists in place, and nothing reaches the disk until UpdateFile. IsIntegerText is a
 * separate parser for the integer syntax of the preset import.
 */
#include "app/engine/ini_file.h"

#include <QFile>
#include <QStringConverter>

#include <cerrno>
#include <utility>

#include "platform/file_system.h"
#include "platform/read_regular_file.h"
#include "thumbs/core/ascii_text.h"

namespace {

// Both double and single quotes count, and Unquoted only strips a pair whose two ends are the same
// character.
bool IsQuote(QChar c) { return c == u'"' || c == u'\''; }

// Trims, then drops one matching pair of quotes: " 'a b' " gives "a b", while a value opening with
// a double quote and closing with a single quote keeps both, and a lone quote stays because a pair
// needs two characters.
QString Unquoted(const QString& Raw) {
  const QString value = Raw.trimmed();
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
    return value.mid(1, value.size() - 2);
  return value;
}

// Makes Value come back unchanged through a write and Unquoted: line breaks become blanks, since a
// break would end the entry, and double quotes are added when trimming or unquoting would
// otherwise change the value, e.g. " a" is written as "\" a\"" and reads back as " a".
QString Quoted(QString Value) {
  // CRLF is replaced first so a Windows line break gives one blank, not two.
  Value.replace(QLatin1String("\r\n"), QLatin1String(" "));
  Value.replace(QLatin1Char('\r'), QLatin1Char(' '));
  Value.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // An empty value is written as nothing after "=", which reads back as empty.
  if (Value.isEmpty()) return Value;
  const bool edgeBlank = Value.front().isSpace() || Value.back().isSpace();
  const bool wouldLoseQuotes = Value.size() >= 2 && IsQuote(Value.front()) && Value.back() == Value.front();
  return edgeBlank || wouldLoseQuotes ? QLatin1Char('"') + Value + QLatin1Char('"') : Value;
}

// Tries UTF-16 by byte-order mark, then UTF-8 with its mark dropped, and last Latin-1, which maps
// every byte to a character and so always succeeds.
QString Decode(const QByteArray& Bytes) {
  // A UTF-16 file names its byte order in its first two bytes (as editors on other systems
  // write INI files).
  for (const auto& [mark, encoding] : {std::pair{QByteArrayView("\xFF\xFE"), QStringDecoder::Utf16LE},
                                       std::pair{QByteArrayView("\xFE\xFF"), QStringDecoder::Utf16BE}}) {
    if (!Bytes.startsWith(mark)) continue;
    QStringDecoder utf16(encoding, QStringDecoder::Flag::Stateless);
    const QString text = utf16.decode(QByteArrayView(Bytes).sliced(2));
    // UTF-16 text that fails to decode falls through; its first bytes 0xFF or 0xFE never occur in
    // valid UTF-8, so such a file ends up read as Latin-1.
    if (!utf16.hasError()) return text;
  }
  QByteArrayView data = Bytes;
  if (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(data);
  if (!utf8.hasError()) return text;
  // Latin-1 of the data after any UTF-8 mark, so the mark never shows up as characters.
  return QString::fromLatin1(data);
}

// The key used by both indexes, so "Main" and "MAIN" find the same section or entry.
QString NameKey(QStringView Name) { return tw::AsciiToLower(Name); }

}  // namespace

TW_IniFile::TW_IniFile(const QString& FileName) : fileName_(FileName) {}

// Both lists are emptied first, so every early return below leaves an empty object.
tw::Status TW_IniFile::Load() {
  sections_.clear();
  sectionIndex_.clear();
  const tw::fs::ReadFileResult read = tw::fs::ReadRegularFile(fileName_, kTW_IniFileSizeLimit);
  // A missing file is an empty preset, not an error.
  if (read.error == ENOENT) return tw::Status::Ok();
  if (read.error == EFBIG)
    return tw::Status::Error(QStringLiteral("The file %1 is too large for a preset file.").arg(fileName_));
  // Any other failure passes on the reader's own message.
  if (!read) return tw::Status::Error(read.message);
  return SetText(read.bytes);
}

// Clears both the list and its index so the parse replaces the old contents rather than adding to
// them.
tw::Status TW_IniFile::SetText(const QByteArray& Text) {
  sections_.clear();
  sectionIndex_.clear();
  const QString text = Decode(Text);
  // No text file holds a NUL character; a picture or other binary file almost always does.
  if (text.contains(QChar(0)))
    return tw::Status::Error(
        QStringLiteral("The file %1 is not a preset file: it is not text.").arg(fileName_));
  Section* current = nullptr;
  // Split on LF only; the CR of a CRLF line is removed by trimmed for headers and names and
  // chopped from values below.
  for (QStringView line : QStringView(text).split(u'\n')) {
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.front() == u';') continue;
    if (trimmed.front() == u'[') {
      const qsizetype close = trimmed.indexOf(u']');
      // Example: "[ Main ]" gives close 7 and mid(1, 6) " Main ", trimmed to "Main"; without "]"
      // the rest of the line after "[" is the name.
      const QString name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed().toString();
      // A repeated header reopens the earlier section, so its entries are appended there and the
      // name is listed once.
      current = FindSection(name);
      if (!current) current = &AddSection(name);
      continue;
    }
    // The first "=" of the untrimmed line splits it, so "a=b=c" is the name "a" with the value
    // "b=c".
    const qsizetype eq = line.indexOf(u'=');
    // Lines before the first section and lines without "=" are dropped.
    if (!current || eq < 0) continue;
    QStringView raw = line.mid(eq + 1);
    // The value keeps its blanks here (Unquoted trims on read), so only the CR of a CRLF line is
    // removed.
    if (raw.endsWith(u'\r')) raw.chop(1);
    const QString name = line.left(eq).trimmed().toString();
    // A line such as "=x" has no name and is dropped.
    if (name.isEmpty()) continue;
    AddEntry(*current, name, raw.toString());
  }
  return tw::Status::Ok();
}

// Raw values go out exactly as stored, so a reread yields the same values; the output is UTF-8
// without a byte-order mark and with LF line ends.
QByteArray TW_IniFile::Text() const {
  QString text;
  for (const Section& s : sections_) {
    text += QLatin1Char('[') + s.Name + QLatin1String("]\n");
    for (const Entry& e : s.Entries) text += e.Name + QLatin1Char('=') + e.Raw + QLatin1Char('\n');
  }
  return text.toUtf8();
}

// sectionIndex_ holds positions in sections_, and sections are never removed, so a stored position
// stays valid; the returned pointer is valid only until the next AddSection appends to the list.
TW_IniFile::Section* TW_IniFile::FindSection(const QString& Name) {
  const auto at = sectionIndex_.constFind(NameKey(Name));
  return at == sectionIndex_.cend() ? nullptr : &sections_[*at];
}

const TW_IniFile::Section* TW_IniFile::FindSection(const QString& Name) const {
  // Delegates to the non-const look-up, which changes nothing.
  return const_cast<TW_IniFile*>(this)->FindSection(Name);
}

// Callers look the name up first, so each lower-cased name has one section; a second one would
// take over the index entry.
TW_IniFile::Section& TW_IniFile::AddSection(const QString& Name) {
  // The size before the append is the position the new section gets.
  sectionIndex_.insert(NameKey(Name), sections_.size());
  sections_.append({Name, {}, {}});
  return sections_.last();
}

void TW_IniFile::AddEntry(Section& S, const QString& Name, const QString& Raw) {
  const QString key = NameKey(Name);
  // Later entries of the same name stay in Entries, so Text writes them back, but look-ups never
  // reach them.
  if (!S.FirstEntry.contains(key)) S.FirstEntry.insert(key, S.Entries.size());  // the first wins
  S.Entries.append({Name, Raw});
}

qsizetype TW_IniFile::FindEntry(const Section& S, const QString& Name) {
  // -1 when the section has no entry of that name.
  return S.FirstEntry.value(NameKey(Name), -1);
}

QStringList TW_IniFile::ReadSections() const {
  QStringList names;
  // Repeated headers were merged while parsing, so each section name appears once, spelt as it
  // first appeared.
  for (const Section& s : sections_) names.append(s.Name);
  return names;
}

bool TW_IniFile::SectionExists(const QString& Section) const { return FindSection(Section) != nullptr; }

QStringList TW_IniFile::ReadSection(const QString& SectionName) const {
  QStringList names;
  if (const Section* s = FindSection(SectionName)) {
    // Each name once, spelt as its first entry, in file order.
    for (qsizetype i = 0; i < s->Entries.size(); ++i)
      if (s->FirstEntry.value(NameKey(s->Entries[i].Name)) == i) names.append(s->Entries[i].Name);
  }
  return names;
}

QString TW_IniFile::ReadString(const QString& SectionName, const QString& Ident,
                               const QString& Default) const {
  if (const Section* s = FindSection(SectionName))
    if (const qsizetype at = FindEntry(*s, Ident); at >= 0) return Unquoted(s->Entries[at].Raw);
  return Default;
}

void TW_IniFile::WriteString(const QString& SectionName, const QString& Ident, const QString& Value) {
  Section* s = FindSection(SectionName);
  if (!s) s = &AddSection(SectionName);
  // Replaces the first entry's value, keeping its spelling and place in the file; a new name is
  // appended at the end of the section.
  if (const qsizetype at = FindEntry(*s, Ident); at >= 0) {
    s->Entries[at].Raw = Quoted(Value);
    return;
  }
  AddEntry(*s, Ident, Quoted(Value));
}

void TW_IniFile::WriteInteger(const QString& SectionName, const QString& Ident, int Value) {
  // Written as decimal text, which IsIntegerText accepts on the way back.
  WriteString(SectionName, Ident, QString::number(Value));
}

tw::Status TW_IniFile::UpdateFile() const {
  const QByteArray bytes = Text();
  // The writer reports success only when every byte went into the temporary file.
  const auto writer = [&bytes](QFile& temp) { return temp.write(bytes) == bytes.size(); };
  // Chosen by whether the file exists at the time of the call.
  const tw::fs::Result result = QFile::exists(fileName_) ? tw::fs::ReplaceInPlace(fileName_, writer)
                                                         : tw::fs::WriteNewFile(fileName_, writer);
  return result ? tw::Status::Ok() : tw::Status::Error(result.message);
}

bool IsIntegerText(const QString& Text, int* Value) {
  qsizetype i = 0;
  const qsizetype n = Text.size();
  while (i < n && Text[i] == u' ') ++i;
  bool negative = false;
  if (i < n && (Text[i] == u'+' || Text[i] == u'-')) {
    negative = Text[i] == u'-';
    ++i;
  }
  quint64 magnitude = 0;
  // Hexadecimal after "$", "x", "X", "0x" or "0X"; a "0" not followed by x takes the decimal path,
  // so "0" and "010" are decimal.
  if (i < n && (Text[i] == u'$' || Text[i] == u'x' || Text[i] == u'X' ||
                (Text[i] == u'0' && i + 1 < n && (Text[i + 1] == u'x' || Text[i + 1] == u'X')))) {
    // Two characters are skipped for "0x", one for "$" or "x".
    i += Text[i] == u'0' ? 2 : 1;
    const qsizetype start = i;
    for (; i < n; ++i) {
      const int digit = (Text[i] >= u'0' && Text[i] <= u'9') ? Text[i].unicode() - u'0'
                        : (Text[i] >= u'a' && Text[i] <= u'f') ? Text[i].unicode() - u'a' + 10
                        : (Text[i] >= u'A' && Text[i] <= u'F') ? Text[i].unicode() - u'A' + 10
                                                               : -1;
      // A ninth digit or any character that is not a hexadecimal digit makes the text invalid, so
      // the magnitude never exceeds 0xFFFFFFFF.
      if (digit < 0 || i - start >= 8) return false;
      magnitude = magnitude * 16 + quint64(digit);
    }
    // A prefix without digits, such as "$", is not a number.
    if (i == start) return false;
    // The 32 bits are taken as signed: "$FFFFFFFF" gives -1 and "$80000000" gives -2147483648.
    const qint32 wrapped = qint32(quint32(magnitude));
    // Negation is done on unsigned values so it cannot overflow: "-$1" gives -1, and "-$80000000"
    // stays -2147483648.
    if (Value) *Value = negative ? qint32(0u - quint32(wrapped)) : wrapped;
    return true;
  }
  const qsizetype start = i;
  for (; i < n; ++i) {
    if (Text[i] < u'0' || Text[i] > u'9') return false;
    magnitude = magnitude * 10 + quint64(Text[i].unicode() - u'0');
    // Stops as soon as the value passes 2^31, so a long run of digits cannot overflow the 64-bit
    // sum; 2147483648 itself survives for the negative case.
    if (magnitude > quint64(0x80000000)) return false;
  }
  if (i == start) return false;
  if (!negative && magnitude > quint64(0x7fffffff)) return false;
  // "-2147483648" is negated in 64 bits and fits in 32; a positive 2147483648 was refused just
  // above.
  if (Value) *Value = negative ? qint32(-qint64(magnitude)) : qint32(magnitude);
  return true;
}
