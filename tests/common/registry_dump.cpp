/*
 * Datum renders one value as text. DumpKey walks depth first: a key's header, then its values,
 * then each subkey in turn, with names joined by backslashes. DumpRegistry opens the current
 * user's root without creating it, gives the root no header, and returns no lines when the root is
 * absent.
 */
#include "common/registry_dump.h"

#include <QtEndian>

namespace {

QString Datum(const tw::RegistryValue& Value) {
  const QByteArray& data = Value.Data;
  switch (Value.Type) {
    case tw::RegistryType::Integer:
      // Only exactly 4 bytes count as an integer; other sizes fall to the generic hex form.
      if (data.size() == 4)
        return QStringLiteral("integer ") + QString::number(qFromLittleEndian<qint32>(data.constData()));
      break;
    case tw::RegistryType::String:
    case tw::RegistryType::ExpandString: {
      const qsizetype end = data.indexOf('\0');
      QString text = QStringLiteral("\"") + QString::fromUtf8(end < 0 ? data : data.left(end)) + "\"";
      // Data "ab\0cd" gives "ab"\0 +6364; a single closing zero gives just "ab"\0.
      if (end >= 0) text += QStringLiteral("\\0") + (end + 1 < data.size() ? " +" + data.mid(end + 1).toHex() : "");
      return (Value.Type == tw::RegistryType::String ? QStringLiteral("string ") : QStringLiteral("expand ")) + text;
    }
    case tw::RegistryType::Binary:
      // Exactly 8 binary bytes are read as a little-endian double; 17 significant digits are
      // enough to tell any two doubles apart.
      if (data.size() == 8)
        return QStringLiteral("float %1 (%2)")
            .arg(QString::number(qFromLittleEndian<double>(data.constData()), 'g', 17),
                 QString::fromLatin1(data.toHex()));
      break;
    case tw::RegistryType::None:
      break;
  }
  // Reached by every case that breaks out, with the numeric type and the raw bytes in hex.
  return QStringLiteral("type%1 %2").arg(int(Value.Type)).arg(QString::fromLatin1(data.toHex()));
}

void DumpKey(tw::RegistryStore& Store, tw::RegistryKeyId Key, const QString& Path, QStringList& Lines) {
  if (!Path.isEmpty()) Lines.append("[" + Path + "]");
  for (const tw::RegistryEntry& entry : Store.Values(Key)) Lines.append(entry.Name + " = " + Datum(entry.Value));
  for (const auto& [id, name] : Store.SubKeys(Key))
    DumpKey(Store, id, Path.isEmpty() ? name : Path + "\\" + name, Lines);
}

}  // namespace

QStringList DumpRegistry(tw::RegistryStore& Store) {
  QStringList lines;
  if (const auto root = Store.OpenKey(tw::RegistryRoot::CurrentUser, u"", false))
    DumpKey(Store, *root, QString(), lines);
  return lines;
}
