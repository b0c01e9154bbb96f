#include "app/engine/ini_file.h"

#include <QFile>
#include <QStringConverter>

#include "platform/file_system.h"
#include "thumbs/core/ascii_text.h"

namespace {

bool IsQuote(QChar c) { return c == u'"' || c == u'\''; }

QString Unquoted(const QString& Raw) {
  const QString value = Raw.trimmed();
  if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
    return value.mid(1, value.size() - 2);
  return value;
}

QString Quoted(QString Value) {
  Value.replace(QLatin1String("\r\n"), QLatin1String(" "));
  Value.replace(QLatin1Char('\r'), QLatin1Char(' '));
  Value.replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (Value.isEmpty()) return Value;
  const bool edgeBlank = Value.front().isSpace() || Value.back().isSpace();
  const bool wouldLoseQuotes = Value.size() >= 2 && IsQuote(Value.front()) && Value.back() == Value.front();
  return edgeBlank || wouldLoseQuotes ? QLatin1Char('"') + Value + QLatin1Char('"') : Value;
}

QString Decode(const QByteArray& Bytes) {
  QByteArray data = Bytes;
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(data);
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(data);
}

}  // namespace

TW_IniFile::TW_IniFile(const QString& FileName) : fileName_(FileName) {}

tw::Status TW_IniFile::Load() {
  sections_.clear();
  QFile file(fileName_);
  if (!file.exists()) return tw::Status::Ok();
  if (!file.open(QIODevice::ReadOnly))
    return tw::Status::Error(QStringLiteral("Cannot read the file %1: %2").arg(fileName_, file.errorString()));
  if (file.size() > kTW_IniFileSizeLimit)
    return tw::Status::Error(QStringLiteral("The file %1 is too large for a preset file.").arg(fileName_));
  const QByteArray bytes = file.read(kTW_IniFileSizeLimit + 1);
  if (bytes.size() > kTW_IniFileSizeLimit)  // it grew while we looked
    return tw::Status::Error(QStringLiteral("The file %1 is too large for a preset file.").arg(fileName_));
  SetText(bytes);
  return tw::Status::Ok();
}

void TW_IniFile::SetText(const QByteArray& Text) {
  sections_.clear();
  const QString text = Decode(Text);
  Section* current = nullptr;
  for (QStringView line : QStringView(text).split(u'\n')) {
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.front() == u';') continue;
    if (trimmed.front() == u'[') {
      const qsizetype close = trimmed.indexOf(u']');
      const QString name = trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed().toString();
      current = FindSection(name);
      if (!current) {
        sections_.append({name, {}});
        current = &sections_.last();
      }
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (!current || eq < 0) continue;
    QStringView raw = line.mid(eq + 1);
    if (raw.endsWith(u'\r')) raw.chop(1);
    const QString name = line.left(eq).trimmed().toString();
    if (name.isEmpty()) continue;
    current->Entries.append({name, raw.toString()});
  }
}

QByteArray TW_IniFile::Text() const {
  QString text;
  for (const Section& s : sections_) {
    text += QLatin1Char('[') + s.Name + QLatin1String("]\n");
    for (const Entry& e : s.Entries) text += e.Name + QLatin1Char('=') + e.Raw + QLatin1Char('\n');
  }
  return text.toUtf8();
}

TW_IniFile::Section* TW_IniFile::FindSection(const QString& Name) {
  for (Section& s : sections_)
    if (tw::AsciiEqualsNoCase(s.Name, Name)) return &s;
  return nullptr;
}

const TW_IniFile::Section* TW_IniFile::FindSection(const QString& Name) const {
  return const_cast<TW_IniFile*>(this)->FindSection(Name);
}

QStringList TW_IniFile::ReadSections() const {
  QStringList names;
  for (const Section& s : sections_) names.append(s.Name);
  return names;
}

bool TW_IniFile::SectionExists(const QString& Section) const { return FindSection(Section) != nullptr; }

QStringList TW_IniFile::ReadSection(const QString& SectionName) const {
  QStringList names;
  if (const Section* s = FindSection(SectionName)) {
    for (const Entry& e : s->Entries) {
      bool seen = false;
      for (const QString& n : names) seen = seen || tw::AsciiEqualsNoCase(n, e.Name);
      if (!seen) names.append(e.Name);
    }
  }
  return names;
}

QString TW_IniFile::ReadString(const QString& SectionName, const QString& Ident,
                               const QString& Default) const {
  if (const Section* s = FindSection(SectionName))
    for (const Entry& e : s->Entries)
      if (tw::AsciiEqualsNoCase(e.Name, Ident)) return Unquoted(e.Raw);
  return Default;
}

void TW_IniFile::WriteString(const QString& SectionName, const QString& Ident, const QString& Value) {
  Section* s = FindSection(SectionName);
  if (!s) {
    sections_.append({SectionName, {}});
    s = &sections_.last();
  }
  for (Entry& e : s->Entries) {
    if (tw::AsciiEqualsNoCase(e.Name, Ident)) {
      e.Raw = Quoted(Value);
      return;
    }
  }
  s->Entries.append({Ident, Quoted(Value)});
}

void TW_IniFile::WriteInteger(const QString& SectionName, const QString& Ident, int Value) {
  WriteString(SectionName, Ident, QString::number(Value));
}

tw::Status TW_IniFile::UpdateFile() const {
  const QByteArray bytes = Text();
  const auto writer = [&bytes](QFile& temp) { return temp.write(bytes) == bytes.size(); };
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
  if (i < n && (Text[i] == u'$' || Text[i] == u'x' || Text[i] == u'X' ||
                (Text[i] == u'0' && i + 1 < n && (Text[i + 1] == u'x' || Text[i + 1] == u'X')))) {
    i += Text[i] == u'0' ? 2 : 1;
    const qsizetype start = i;
    for (; i < n; ++i) {
      const int digit = (Text[i] >= u'0' && Text[i] <= u'9') ? Text[i].unicode() - u'0'
                        : (Text[i] >= u'a' && Text[i] <= u'f') ? Text[i].unicode() - u'a' + 10
                        : (Text[i] >= u'A' && Text[i] <= u'F') ? Text[i].unicode() - u'A' + 10
                                                               : -1;
      if (digit < 0 || i - start >= 8) return false;
      magnitude = magnitude * 16 + quint64(digit);
    }
    if (i == start) return false;
    const qint32 wrapped = qint32(quint32(magnitude));
    if (Value) *Value = negative ? qint32(0u - quint32(wrapped)) : wrapped;
    return true;
  }
  const qsizetype start = i;
  for (; i < n; ++i) {
    if (Text[i] < u'0' || Text[i] > u'9') return false;
    magnitude = magnitude * 10 + quint64(Text[i].unicode() - u'0');
    if (magnitude > quint64(0x80000000)) return false;
  }
  if (i == start) return false;
  if (!negative && magnitude > quint64(0x7fffffff)) return false;
  if (Value) *Value = negative ? qint32(-qint64(magnitude)) : qint32(magnitude);
  return true;
}
