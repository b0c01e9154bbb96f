// Turning marked pictures and writing converted copies.
//
// A file is never half rewritten: a lossless JPEG turn, the EXIF thumbnail and the upright
// orientation are written in one atomic replacement by the imaging layer (with whatever
// follows the picture's data), a re-encoded picture replaces its file only once complete and
// only when everything the file held came with it (metadata, compression, every stored
// sample, read back; otherwise a turned copy is written), and new files (BMP copies,
// conversions) are written under a private name and then renamed to a free name without
// replacing anything.
// A picture whose data is damaged is never written back: the decoder may read past the damage
// and make up the rest, and that made-up picture would replace the file's own bytes (which a
// recovery tool could still use). Such a file stays as it is and gets a turned copy of what
// could be decoded.
// A mark is cleared only when the picture was really turned.
#include <QFileInfo>

#include <cerrno>

#include "platform/file_system.h"
#include "thumbs/core/extension_tables.h"
#include "thumbs/core/lumigrid_shell.h"
#include "thumbs/core/lumigrid_shell_processor.h"
#include "thumbs/core/name_building.h"
#include "thumbs/core/picture_io.h"
#include "thumbs/core/shell_job_frame.h"

namespace {

constexpr int kNameRetries = 1000;

// Saves Image as a new file: the first free name among Candidate(0), Candidate(1), ...
// Each try writes under the file layer's locked hidden temporary (which the next job into the
// folder removes if we crash) and places it without replacing, so a name taken in the meantime
// is skipped, never overwritten, and no partial file ever bears a real name.
QString SaveAsNewFile(const QImage& Image, const std::function<QString(int)>& Candidate,
                      const tw::SaveParameters& Params) {
  for (int n = 0; n < kNameRetries; ++n) {
    const QString target = Candidate(n);
    try {
      tw::SaveNewImage(Image, target, Params);
      return target;
    } catch (const tw::ImageNameTaken&) {
      continue;  // taken, or taken meanwhile: the next name
    }
  }
  throw tw::ImageError(QStringLiteral("No free name for \"%1\"").arg(Candidate(0)).toStdString());
}

// Whether the turned picture may be written over its file: only formats of the writable
// table that we can encode. Whether the rewrite keeps everything the file holds (one frame,
// every stored sample, metadata, compression) is decided by tw::RewritePicture,
// which refuses otherwise; the file then gets a turned BMP copy and stays as it is.
bool MayRewriteInPlace(const QString& FileName) {
  const QString ext = SourceExtension(FileName);
  return IsExtensionInTable(ext, WritableExtensions, int(WritableExtensions.size()) - 1) &&
         tw::CanEncode(ext);
}

// How the picture to be turned is loaded: for its own file, or for a copy beside it.
enum class TurnLoad {
  // Pixels that go back into their own file are loaded only when the decoder met no damage
  // (tw::ImageDamaged otherwise).
  InPlace,
  // What a damaged file still gives is taken.
  Copy
};

// Loads the picture to be turned: its format found from its content (falling back to the
// extension), again by its extension when that fails, with the fixed camera-RAW settings. Its
// colours are taken as the file stores them, never converted, premultiplied or laid on a
// background, for the file and for a copy alike.
QImage LoadForTurn(const QString& FileName, TurnLoad Use) {
  tw::LoadOptions options;
  SetRawLoad(options, RawLoad::Whole);
  options.asStored = true;
  options.refuseDamaged = Use == TurnLoad::InPlace;
  options.byContent = true;
  try {
    const QImage picture = tw::LoadImage(FileName, options);
    if (!picture.isNull()) return picture;
  } catch (const tw::ImageAborted&) {
    throw;
  } catch (const tw::ImageDamaged&) {
    throw;  // the decoder for its content found damage; another must not gloss over it
  } catch (const tw::ImageError&) {
  }
  options.byContent = false;
  const QImage picture = tw::LoadImage(FileName, options);
  if (picture.isNull())
    throw tw::ImageError(QStringLiteral("\"%1\" holds no picture").arg(FileName).toStdString());
  return picture;
}

tw::SaveParameters OwnSaveParameters(const QString& FileName) {
  return WriteSaveParameters(ReadSaveParameters(FileName));
}

// Writes the picture turned by Angle (counter-clockwise) as a BMP beside the file, under its
// base name with ".bmp" or the first free "_n.bmp"; returns the copy's path. The copy holds the
// colours as stored, as near as 24 bits hold them, and leaves any alpha out: every pixel keeps
// its own colour, also where the alpha hides it (laid on a background it would not).
QString WriteTurnedCopy(const QString& FileName, int Angle) {
  const QImage turned =
      tw::Rotate(LoadForTurn(FileName, TurnLoad::Copy), Angle).convertToFormat(QImage::Format_RGB32);
  const QString base = SourceFolder(FileName) + SourceBaseName(FileName);
  return SaveAsNewFile(
      turned,
      [&](int n) {
        return n == 0 ? base + QStringLiteral(".bmp") : base + QStringLiteral("_%1.bmp").arg(n);
      },
      OwnSaveParameters(FileName));
}

}  // namespace

std::uint8_t TLumigridShellProcessor::RotateJpegLossless(const QString& FileName, int Angle,
                                                         QString* Detail) {
  try {
    try {
      // The turned data, the turned EXIF thumbnail and orientation 1 replace the file together.
      tw::LosslessJpegTransform(FileName,
                                Angle == 90 ? tw::JpegTransform::Rotate90Clockwise
                                            : tw::JpegTransform::Rotate90CounterClockwise,
                                true);
      return 0;
    } catch (const tw::ImageDamaged&) {
      // The file stays as it is; what of its picture decodes goes turned into a copy.
    }
    const QString copy = WriteTurnedCopy(FileName, Angle == 90 ? 270 : 90);
    if (Browser) Browser->AddFile(copy);
    if (Detail) *Detail = copy;
    return 2;
  } catch (const std::exception& e) {
    if (Detail) *Detail = QString::fromStdString(e.what());
    return 1;
  }
}

std::uint8_t TLumigridShellProcessor::RotateByDecoding(const QString& FileName, int Angle,
                                                       QString* Detail) {
  try {
    if (MayRewriteInPlace(FileName)) {
      try {
        // The file as it is decoded: one another program changes from here on is not replaced.
        const tw::fs::FileVersion readAs = tw::fs::VersionOf(FileName);
        const QImage turned = tw::Rotate(LoadForTurn(FileName, TurnLoad::InPlace), Angle);
        // Saved over the file with the parameters read from it, its metadata carried over, and
        // read back before it replaces the file (atomic).
        tw::RewritePicture(turned, FileName, OwnSaveParameters(FileName),
                           tw::TurnCounterClockwise(Angle), &readAs);
        return 0;
      } catch (const tw::ImageContentNotKept&) {
        // Something would be lost: the file stays as it is and gets a turned copy.
      } catch (const tw::ImageDamaged&) {
        // Its data is damaged: the file stays as it is and gets a turned copy.
      }
    }
    const QString copy = WriteTurnedCopy(FileName, Angle);
    if (Browser) Browser->AddFile(copy);
    if (Detail) *Detail = copy;
    return 2;
  } catch (const std::exception& e) {
    if (Detail) *Detail = QString::fromStdString(e.what());
    return 1;
  }
}

tw::FileJobReport TLumigridShellProcessor::ApplyRotations(std::uint8_t ListType,
                                                          std::uint8_t Pick) {
  tw::FileJobReport report;
  TShellJobFrame frame(*this, true);
  if (frame.Refused(report)) return report;
  QStringList entries;
  CollectFiles(entries, ListType, Pick);
  frame.Run(entries, report, [&](int, const QString& entry) {
    TThumbEx* item = ExactVisibleItem(*this, entry);
    if (!item || item->IsDeviceItem || IsVideoExtension(SourceExtension(entry)) ||
        item->Rotation == rotNone) {
      report.Add(entry, {}, tw::FileOutcome::Skipped, QStringLiteral("Not turned"));
      return true;
    }
    // A picture marked for a turn is one its user wants turned, even one a camera wrote
    // protected: the owner's write bit goes on first. A file the user cannot write (another
    // user's) stays as it is, and the rewrite refuses it.
    ClearReadOnly(entry);
    // JPEG data is turned losslessly whatever the file is called; the extension decides only
    // when the content has no signature we know.
    const QString format = tw::ReadPictureLayout(entry).format;
    const bool jpeg = format.isEmpty() ? IsJpegExtension(SourceExtension(entry)) : format == u"jpeg";
    const bool clockwise = item->Rotation == rotClockwise;
    QString detail;
    std::uint8_t result = 1;
    if (item->Rotation == rotClockwise || item->Rotation == rotCounterClockwise) {
      result = jpeg ? RotateJpegLossless(entry, clockwise ? 90 : 270, &detail)
                    : RotateByDecoding(entry, clockwise ? 270 : 90, &detail);
    } else {
      detail = QStringLiteral("Unknown rotation mark of \"%1\"").arg(entry);
    }
    if (result == 1) {
      report.AddFailed(entry, {}, detail);  // the file is unchanged: the mark stays
      return true;
    }
    item->SetRotation(rotNone);
    if (result == 0) {
      if (Browser) Browser->PictureRewritten(item);
      if (OnFileRewritten) OnFileRewritten(entry);
    }
    report.AddDone(entry, result == 2 ? detail : entry);
    return true;
  });
  return report;
}

tw::FileJobReport TLumigridShellProcessor::ConvertFiles(const QString& Folder, const QString& Ext,
                                                        std::uint8_t ListType, std::uint8_t Pick) {
  tw::FileJobReport report;
  TShellJobFrame frame(*this, false);
  if (frame.Refused(report)) return report;
  const QString ext = Ext.startsWith(u'.') ? Ext : u'.' + Ext;
  if (ext.size() < 2 || ext.contains(u'/') || !tw::CanEncode(ext)) {
    report.AddFailed(Ext, {}, QStringLiteral("Cannot write pictures as \"%1\"").arg(Ext));
    return report;
  }
  const QFileInfo folderInfo(Folder);
  const bool useFolder = !Folder.isEmpty() && folderInfo.isAbsolute() && folderInfo.isDir();
  QStringList entries;
  CollectFiles(entries, ListType, Pick);
  frame.Run(entries, report, [&](int, const QString& entry) {
    if (!ExactVisibleItem(*this, entry)) {
      report.Add(entry, {}, tw::FileOutcome::Skipped, QStringLiteral("No picture file"));
      return true;
    }
    const QString base =
        (useFolder ? AddTrailingBackslash(Folder) : SourceFolder(entry)) + SourceBaseName(entry);
    try {
      tw::LoadOptions options;
      const QImage picture = LoadWithRawParameters(options, entry);
      // Each picture starts from the same parameters; those left at their defaults take the
      // picture's own values (its resolution).
      TLG_Shell_SaveParameters params = SaveParameters;
      MergeSaveParameters(ReadSaveParameters(entry), DefaultSaveParameters, params);
      const QString target = SaveAsNewFile(
          picture, [&](int n) { return n == 0 ? base + ext : base + QString::number(n) + ext; },
          WriteSaveParameters(params));
      report.AddDone(entry, target);
      return true;
    } catch (const std::exception& e) {
      // The first error ends the conversion; the copies written before it stay.
      report.AddFailed(entry, {}, QString::fromStdString(e.what()));
      return false;
    }
  });
  return report;
}
