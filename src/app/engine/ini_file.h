#pragma once
// A small reader and writer of INI files (the preset file format, ".twi"), keeping the file's
// order: sections and entries are listed as they stand in the file, so "the first section" is
// the first one written. Section and entry names compare without regard to the case of ASCII
// letters; the first match wins.
//
// Reading: a line "[name]" opens a section; a line "name=value" is an entry of the current
// section (name and value trimmed; one pair of enclosing double or single quotes is removed
// from the value). Blank lines, ";" comments, lines without "=" and lines before the first
// section are ignored. The text is UTF-8 (a byte-order mark is dropped), or UTF-16 when it
// starts with that byte-order mark; a file that is not valid UTF-8 is read as Latin-1. Text
// never holds a NUL character: a file that does is not an INI file and is refused whole.
// Look-ups go through indexes of the names, so reading a file, and then every entry of a
// section, takes time in proportion to the file's size, however many sections or entries it has.
// Writing: a new value replaces the entry in place or is appended to its section (a missing
// section is appended to the file); a value with blanks at an edge, or one that would lose
// enclosing quotes when read back, is written inside double quotes; line breaks inside a value
// become blanks. UpdateFile writes the whole file at once, atomically.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "app/helpers/status.h"

// Larger files are not read: no preset file comes near it.
inline constexpr qint64 kTW_IniFileSizeLimit = 1024 * 1024;

class TW_IniFile {
 public:
  // An empty file object for FileName; nothing is read yet.
  explicit TW_IniFile(const QString& FileName);

  // Reads FileName. A missing file gives an empty object and no error. Anything but a regular
  // file (a FIFO, a device: refused before a byte is read, so nothing waits), a file that cannot
  // be read, one larger than kTW_IniFileSizeLimit and one that is not text give a message and
  // an empty object.
  tw::Status Load();
  // The object parsed from Text (tests and Load); a text holding a NUL character gives a
  // message and an empty object.
  tw::Status SetText(const QByteArray& Text);
  QByteArray Text() const;

  QString FileName() const { return fileName_; }

  QStringList ReadSections() const;                       // file order, first spelling
  bool SectionExists(const QString& Section) const;
  QStringList ReadSection(const QString& Section) const;  // entry names, file order, no repeats
  QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;

  void WriteString(const QString& Section, const QString& Ident, const QString& Value);
  void WriteInteger(const QString& Section, const QString& Ident, int Value);

  // Writes the file (a new file appears complete or not at all; an existing one is replaced
  // atomically).
  tw::Status UpdateFile() const;

 private:
  struct Entry {
    QString Name;
    QString Raw;  // as written after the "=", untrimmed
  };
  struct Section {
    QString Name;
    QList<Entry> Entries;
    QHash<QString, qsizetype> FirstEntry;  // ASCII-lower-cased name -> first entry of that name
  };

  Section* FindSection(const QString& Name);
  const Section* FindSection(const QString& Name) const;
  Section& AddSection(const QString& Name);
  static void AddEntry(Section& S, const QString& Name, const QString& Raw);
  static qsizetype FindEntry(const Section& S, const QString& Name);  // -1: none

  QString fileName_;
  QList<Section> sections_;
  QHash<QString, qsizetype> sectionIndex_;  // ASCII-lower-cased name -> its section
};

// Whether Text is a whole 32-bit integer as the preset import accepts it: optional leading
// blanks and sign, then decimal digits (within the 32-bit range), or up to 8 hexadecimal digits
// after "$", "x" or "0x" (from 80000000 on they wrap to negative numbers). Value receives it.
bool IsIntegerText(const QString& Text, int* Value = nullptr);
