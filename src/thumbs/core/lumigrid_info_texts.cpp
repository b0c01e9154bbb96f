#include "thumbs/core/lumigrid_info_texts.h"

#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/path_parts.h"
#include "platform/safe_name.h"

const std::array<QString, kInfoRowCount> InfoRowLabels = {
    QStringLiteral("Author:  "),       QStringLiteral("Title:  "),
    QStringLiteral("Comment:  "),      QStringLiteral("Keywords:  "),
    QStringLiteral("Exif Date:  "),    QStringLiteral("Producer:  "),
    QStringLiteral("Model:  "),        QStringLiteral("ISO:  "),
    QStringLiteral("Focal Length:  "), QStringLiteral("FNumber:  "),
    QStringLiteral("ExposureTime:  "), QStringLiteral("Exposure Bias:"),
    QStringLiteral("Flash:  "),        QStringLiteral("Metering:  "),
    QStringLiteral("Light Source:  "), QStringLiteral("Exp. Program:")};

namespace {

// Drops trailing zeros of a fraction, and the point when nothing follows it.
QString TrimFraction(QString digits) {
  if (!digits.contains(u'.')) return digits;
  while (digits.endsWith(u'0')) digits.chop(1);
  if (digits.endsWith(u'.')) digits.chop(1);
  return digits;
}

}  // namespace

QString FormatGeneral(double Value, int Width, int Precision) {
  if (Precision < 1) Precision = 1;
  QString text;
  if (!std::isfinite(Value)) {
    text = std::isnan(Value) ? QStringLiteral("NAN") : (Value > 0 ? QStringLiteral("INF")
                                                                  : QStringLiteral("-INF"));
  } else if (Value == 0) {
    text = QStringLiteral("0");
  } else {
    // Round to Precision significant digits first; the exponent after rounding decides the
    // notation (99.6 at two digits is 1.0E2, hence scientific).
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", Precision - 1, Value);
    const QString scientific = QString::fromLatin1(buffer);
    const qsizetype e = scientific.indexOf(u'e');
    const int exponent = scientific.mid(e + 1).toInt();
    if (exponent >= Precision || std::fabs(Value) < 0.00001) {
      text = TrimFraction(scientific.left(e)) + u'E' + QString::number(exponent);
    } else {
      const int decimals = std::max(0, Precision - 1 - exponent);
      std::snprintf(buffer, sizeof buffer, "%.*f", decimals, Value);
      text = TrimFraction(QString::fromLatin1(buffer));
    }
  }
  return text.rightJustified(Width, u' ');
}

QString FloatToStr(double Value) { return FormatGeneral(Value, 0, 15); }

QString ExposureTimeText(double Seconds) {
  if (!(Seconds > 0)) return {};
  if (Seconds >= 1) return FormatGeneral(Seconds, 3, 2) + QStringLiteral(" secs");
  // Rounded half to even like every rounding of the program; printed from the double so that
  // no tiny time can overflow an integer.
  return QStringLiteral("1/") + QString::number(std::nearbyint(1 / Seconds), 'f', 0) +
         QStringLiteral(" sec");
}

QString ExposureBiasText(double Bias) {
  if (Bias == 0 || std::isnan(Bias)) return {};
  const double size = std::fabs(Bias);
  QString text = Bias > 0 ? QStringLiteral("+ ") : QStringLiteral("- ");
  const auto near = [size](double v) { return std::fabs(size - v) < 0.05; };
  if (near(0.33)) text += QStringLiteral("1/3 stop");
  else if (near(0.66)) text += QStringLiteral("2/3 stop");
  else if (near(0.5)) text += QStringLiteral("1/2 stop");
  else text += FormatGeneral(size, 3, 2) + QStringLiteral(" stops");
  return text;
}

QStringList ExifFactTexts(const tw::ExifFacts& Facts) {
  const auto integer = [](const std::optional<long>& v) {
    return v ? QString::number(*v) : QString();
  };
  QStringList rows;
  rows << Facts.dateTimeOriginal << Facts.make << Facts.model << integer(Facts.isoSpeed)
       << (Facts.focalLength ? FloatToStr(*Facts.focalLength) + QStringLiteral(" mm") : QString())
       << (Facts.fNumber ? FloatToStr(*Facts.fNumber) : QString())
       << (Facts.exposureTime ? ExposureTimeText(*Facts.exposureTime) : QString())
       << (Facts.exposureBias ? ExposureBiasText(*Facts.exposureBias) : QString())
       << integer(Facts.flash) << integer(Facts.meteringMode) << integer(Facts.lightSource)
       << integer(Facts.exposureProgram);
  return rows;
}

QString SaveButtonCaption(std::uint8_t Changes) {
  if (!(Changes & kChangedName)) return QStringLiteral("Save");
  return (Changes & kChangedExif) ? QStringLiteral("Save and Rename") : QStringLiteral("Rename");
}

bool BuildRenameTarget(const QString& FileName, const QString& TypedName, QString& NewName,
                       QString& Message) {
  NewName.clear();
  Message.clear();
  // The typed extension is cut at the last dot; the file keeps its own extension (the name
  // part's last dot, so a dot in a folder name is never taken for one).
  const qsizetype typedDot = TypedName.lastIndexOf(u'.');
  const QString stem = typedDot >= 0 ? TypedName.left(typedDot) : TypedName;
  const QString folder = tw::FolderPart(FileName);
  const QString extension = tw::ExtensionPart(FileName);
  if (stem.isEmpty()) {
    Message = QStringLiteral("Please type a file name.");
    return false;
  }
  // One name component exactly as typed: anything the safe-name rules would change ("/",
  // NUL, control characters, "." and "..") is refused rather than silently altered.
  if (tw::SafeNameComponent(stem) != stem) {
    Message = QStringLiteral("\"%1\" cannot be used as a file name: a name may not contain "
                             "\"/\" or control characters, nor be \".\" or \"..\".")
                  .arg(TypedName);
    return false;
  }
  NewName = folder + stem + extension;
  return true;
}
