#include "thumbs/core/thumb.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/rounding.h"
#include "thumbs/core/extension_tables.h"
#include "thumbs/core/lumigrid_shell.h"
#include "thumbs/core/lumigrid_utils.h"
#include "thumbs/core/picture_io.h"

namespace {

// An EXIF thumbnail stands for the picture when the two aspect ratios differ by at most this.
constexpr double kExifThumbAspectTolerance = tw::kExifThumbnailAspectTolerance;
// ThumbAspectMatches: below this difference the thumbnail is taken as not turned.
constexpr double kTurnedAspectDifference = 0.2;
// The side of the picture a custom drawer starts from.
constexpr int kDrawerCanvasSide = 50;
// The placeholder of a file that has no thumbnail: a uniform light grey.
const QColor kPlaceholderColor(208, 208, 208);

// A picture flattened onto Background and stored as 24-bit RGB: the thumbnail format.
QImage ToThumbFormat(const QImage& image, const QColor& background) {
  if (image.format() == QImage::Format_RGB888) return image;
  if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB888);
  QImage flat(image.size(), QImage::Format_RGB888);
  flat.fill(background);
  QPainter painter(&flat);
  painter.drawImage(0, 0, image);
  painter.end();
  return flat;
}

double Aspect(int w, int h) { return h == 0 ? 0.0 : double(w) / double(h); }

// How the load treats a file, by its kind: the load's dispatch, which also tells where a load
// can leave an orientation pending (TThumb::LoadMayLeavePendingOrientation).
enum class LoadKind {
  Video,    // one frame, never marked
  Raw,      // the embedded preview or a half-size decode, made upright, never marked
  Picture,  // everything else (LoadPicture): the EXIF thumbnail or a reduced decode
};

LoadKind LoadKindOf(const QString& extension) {
  if (IsVideoExtension(extension)) return LoadKind::Video;
  if (IsRawExtension(extension)) return LoadKind::Raw;
  return LoadKind::Picture;
}

// "JPG" -> ".JPG"; ".jpg" stays; "" stays empty.
QString DottedExtension(const QString& ext) {
  if (ext.isEmpty() || ext.startsWith(u'.')) return ext;
  return u'.' + ext;
}

// The last component of a device name, cut at either separator; device names become file
// names later, so "", "." and ".." give an empty name.
QString DeviceNamePart(const QString& name) {
  const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  QString part = name.mid(cut + 1);
  part.remove(QChar(0));
  if (part == u"." || part == u"..") return {};
  return part;
}

}  // namespace

// ======================================================================================
// TThumb
// ======================================================================================

TThumb::TThumb() { ResetBitmap(); }

TThumb::~TThumb() = default;

void TThumb::Assign(const TThumb& Source) {
  if (&Source == this) return;
  IDString = Source.IDString;
  ResampleMethod = Source.ResampleMethod;
  DisplayMethod = Source.DisplayMethod;
  Bitmap = Source.Bitmap.Detached();  // deep: the copy must not share pixels across threads
  ThumbOk = Source.ThumbOk;
  LoadDone = Source.LoadDone;
  Queued = Source.Queued;
  Processed = Source.Processed;
  IsDeviceItem = Source.IsDeviceItem;
  DeviceItem = Source.DeviceItem;
  FileName_Full = Source.FileName_Full;
  FileName = Source.FileName;
  Path = Source.Path;
  Extension = Source.Extension;
  FileDate = Source.FileDate;
  HasExif = Source.HasExif;
  ExifFileDate = Source.ExifFileDate;
  ExifXPTitle = Source.ExifXPTitle;
  ExifXPAuthor = Source.ExifXPAuthor;
  ExifXPComments = Source.ExifXPComments;
  FileSize = Source.FileSize;
  Picture_Width = Source.Picture_Width;
  Picture_Res = Source.Picture_Res;
  Picture_Height = Source.Picture_Height;
  ThumbSize = Source.ThumbSize;
  Buffer_ThumbSize = Source.Buffer_ThumbSize;
  BackColor = Source.BackColor;
  BackSelectedColor = Source.BackSelectedColor;
  CaptionFontColor = Source.CaptionFontColor;
  CaptionFontSelectedColor = Source.CaptionFontSelectedColor;
  FrameColor = Source.FrameColor;
  FrameSelectedColor = Source.FrameSelectedColor;
  FrameSize = Source.FrameSize;
  ItemWidth = Source.ItemWidth;
  ItemHeight = Source.ItemHeight;
  BufferWidth = Source.BufferWidth;
  BufferHeight = Source.BufferHeight;
  DrawWidth = Source.DrawWidth;
  DrawHeight = Source.DrawHeight;
}

void TThumb::SetFileName(const QString& FileName_) {
  FileName_Full = FileName_;
  const qsizetype slash = FileName_.lastIndexOf(u'/');
  FileName = FileName_.mid(slash + 1);
  Path = slash < 0 ? QString() : AddTrailingBackslash(FileName_.left(slash + 1));
  const qsizetype dot = FileName.lastIndexOf(u'.');
  Extension = dot < 0 ? QString() : FileName.mid(dot);
}

void TThumb::LoadFromFile(const QString& FileName_) {
  TLG_Browser_FileFormat format;
  ClearFileFormat(format);
  LoadFromFileFormat(FileName_, format);
}

void TThumb::LoadFromFileWithDrawer(const QString& FileName_,
                                    TLG_Browser_DrawThumbnailFunc Drawer) {
  TLG_Browser_FileFormat format;
  ClearFileFormat(format);
  format.DrawThumbnail = Drawer;
  LoadFromFileFormat(FileName_, format);
}

void TThumb::ResetBitmap() { Bitmap = QImage(); }

TDateTime TThumb::ReadExifDate(const tw::ImageInfo& Info) {
  if (!Info.hasExif) return tw::kNoExifBlock;
  // A date field that is empty or not a date gives the missing date, never an error.
  return ExifDateToDateTime(Info.exifDateTimeOriginal);
}

void TThumb::OfferPreparedLoad(std::unique_ptr<TThumb> Loaded, TLG_Browser_DrawThumbnailFunc Drawer,
                               std::exception_ptr Error) {
  preparedLoad_ = std::move(Loaded);
  preparedDrawer_ = Drawer;
  preparedError_ = std::move(Error);
}

bool TThumb::TakePreparedLoad(const QString& FileName_, TLG_Browser_DrawThumbnailFunc Drawer) {
  std::unique_ptr<TThumb> loaded = std::move(preparedLoad_);
  const std::exception_ptr error = std::move(preparedError_);
  preparedError_ = nullptr;
  // Only a load of the same file with the same inputs gives the same item.
  if (!loaded || loaded->FileName_Full != FileName_ || preparedDrawer_ != Drawer ||
      loaded->Buffer_ThumbSize != Buffer_ThumbSize || loaded->ThumbSize != ThumbSize ||
      loaded->ResampleMethod != ResampleMethod || loaded->BackColor != BackColor)
    return false;
  TThumb& l = *loaded;
  SetFileName(FileName_);
  IsDeviceItem = l.IsDeviceItem;
  DeviceItem = l.DeviceItem;
  FileDate = l.FileDate;
  FileSize = l.FileSize;
  IDString = l.IDString;
  Picture_Width = l.Picture_Width;
  Picture_Height = l.Picture_Height;
  Picture_Res = l.Picture_Res;
  HasExif = l.HasExif;
  ExifFileDate = l.ExifFileDate;
  ExifXPTitle = l.ExifXPTitle;
  ExifXPAuthor = l.ExifXPAuthor;
  ExifXPComments = l.ExifXPComments;
  Bitmap = std::move(l.Bitmap);
  ThumbOk = l.ThumbOk;
  BufferWidth = l.BufferWidth;
  BufferHeight = l.BufferHeight;
  PendingOrientation = l.PendingOrientation;
  CalcSize();
  if (error) std::rethrow_exception(error);
  return true;
}

void TThumb::LoadFromFileFormat(const QString& FileName_, const TLG_Browser_FileFormat& Format) {
  PendingOrientation = 0;
  if (FileName_.isEmpty() || !QFileInfo(FileName_).isFile()) {
    preparedLoad_.reset();
    return;
  }
  if (TakePreparedLoad(FileName_, Format.DrawThumbnail)) return;

  SetFileName(FileName_);
  // Every file is stat-ed, dot-files included, with the one file-date function of the program.
  IsDeviceItem = false;
  DeviceItem = {};
  FileDate = tw::FileDate(FileName_Full);
  FileSize = QFileInfo(FileName_Full).size();
  IDString = MakeIDString(FileName_Full, FileSize, FileDate);

  // Facts from the file's header only. A clean slate: nothing of an earlier file survives.
  const tw::ImageInfo info = tw::ReadImageInfo(FileName_Full);
  Picture_Width = info.width;
  Picture_Height = info.height;
  Picture_Res = info.dpiX > 0 ? info.dpiX : 150;
  HasExif = info.hasExif;
  ExifFileDate = HasExif ? ReadExifDate(info) : tw::kNoDate;
  ExifXPTitle = HasExif ? ReadXPTitle(info) : QString();
  ExifXPAuthor = HasExif ? ReadXPAuthor(info) : QString();
  ExifXPComments = HasExif ? ReadXPComments(info) : QString();
  ResetBitmap();

  if (Format.DrawThumbnail) {
    Bitmap = QImage(kDrawerCanvasSide, kDrawerCanvasSide, QImage::Format_RGB888);
    Bitmap.fill(BackColor);
    bool ok = true;
    if (Format.DrawThumbnail(ok, Bitmap.Edit(), FileName_Full, 0)) {
      FinishLoading(true, ok);
      return;
    }
    ResetBitmap();  // the drawer declined: load the file as usual
  }

  switch (LoadKindOf(Extension)) {
    case LoadKind::Video:
      try {
        Bitmap = tw::LoadVideoFrame(FileName_Full);
      } catch (const tw::ImageError&) {
        ResetBitmap();  // an unreadable video shows the placeholder
      }
      FinishLoading(true, true);
      return;
    case LoadKind::Raw:
      LoadRaw(info);
      return;
    case LoadKind::Picture:
      break;
  }

  if (Picture_Width == 0 || Picture_Height == 0) {
    FinishLoading(true, true);  // no decoder can read it: the placeholder
    return;
  }

  LoadPicture(info);
}

namespace {
// Runs FinishLoading when the decode leaves, also by an exception (which then continues).
struct FinishGuard {
  TThumb& item;
  ~FinishGuard() {
    try {
      item.FinishLoading(true, true);
    } catch (...) {
    }
  }
};
}  // namespace

void TThumb::LoadRaw(const tw::ImageInfo& Info) {
  FinishGuard finish{*this};
  if (Info.hasExif && !Info.exifThumbnail.isNull() && Info.exifThumbnail.width() > 0 &&
      Info.exifThumbnail.height() > 0) {
    TakeExifThumbnail(Info);
  } else {
    tw::LoadOptions options;
    options.targetWidth = options.targetHeight = Buffer_ThumbSize;
    SetRawLoad(options, RawLoad::EmbeddedPreview);
    Bitmap = LoadWithRawParameters(options, FileName_Full);
  }
  // Embedded previews are stored as the sensor saw them. DNG previews are stored upright.
  if (Info.orientation > 1 && Extension.compare(u".dng", Qt::CaseInsensitive) != 0 &&
      !Bitmap.isNull()) {
    MakeUpright(Bitmap.Edit(), Info.orientation);
    PendingOrientation = 0;
  }
  if (Bitmap.isNull()) {
    tw::LoadOptions options;
    options.targetWidth = options.targetHeight = Buffer_ThumbSize;
    SetRawLoad(options, RawLoad::HalfSize);
    Bitmap = LoadWithRawParameters(options, FileName_Full);  // developed upright
  }
}

void TThumb::ReducedDecode() {
  tw::LoadOptions options;
  options.targetWidth = options.targetHeight = Buffer_ThumbSize;
  options.jpegScale = 0;
  SetRawLoad(options, RawLoad::HalfSize);
  Bitmap = LoadWithRawParameters(options, FileName_Full);
}

namespace {
bool UsableExifThumbnail(const tw::ImageInfo& Info) {
  const QImage& thumb = Info.exifThumbnail;
  return Info.hasExif && !thumb.isNull() && thumb.width() > 0 && thumb.height() > 0;
}
}  // namespace

bool TThumb::LoadCanLeavePendingOrientation(int Value) {
  // LoadPicture leaves the EXIF orientation it read (0..8) only when it is above 1.
  return Value == 0 || (Value >= 2 && Value <= 8);
}

bool TThumb::LoadMayLeavePendingOrientation() const {
  // Only a picture's load (LoadPicture) leaves an orientation pending, and only where it may
  // take the EXIF thumbnail as upright: a tag above 1, a usable EXIF thumbnail, and a decode
  // that does not follow the tag already. LoadPicture's branches and this test change together.
  if (FileName_Full.isEmpty() || LoadKindOf(Extension) != LoadKind::Picture ||
      tw::DecodeFollowsOrientation(Extension))
    return false;
  const tw::ImageInfo info = tw::ReadImageInfo(FileName_Full);
  return info.orientation > 1 && UsableExifThumbnail(info);
}

bool TThumb::FileOrientationTagIs(int Orientation) const {
  // The very tag LoadPicture read (ImageInfo::orientation of a file with EXIF), without the
  // rest of the header and without decoding the EXIF thumbnail.
  return !FileName_Full.isEmpty() && tw::ReadExifOrientation(FileName_Full) == Orientation;
}

// The orientation a picture's load leaves pending is what LoadMayLeavePendingOrientation and
// LoadCanLeavePendingOrientation describe: keep them in step with the branches below.
void TThumb::LoadPicture(const tw::ImageInfo& Info) {
  FinishGuard finish{*this};
  PendingOrientation = 0;
  const QImage& thumb = Info.exifThumbnail;
  const bool usable = UsableExifThumbnail(Info);
  const int o = Info.orientation;
  const double pictureAspect = Aspect(Picture_Width, Picture_Height);
  if (!usable) {
    ReducedDecode();
  } else if (o > 1 && tw::DecodeFollowsOrientation(Extension)) {
    // The decode of such a file (TIFF) already shows it as the tag says it stands: the tag asks
    // for no turn mark, and an EXIF thumbnail, of which nobody can tell whether it is stored
    // upright or as the pixels are, is not taken.
    ReducedDecode();
  } else if (o == 0 || o == 1) {
    if (std::abs(Aspect(thumb.width(), thumb.height()) - pictureAspect) <=
        kExifThumbAspectTolerance)
      TakeExifThumbnail(Info);
    else
      ReducedDecode();
  } else {
    Bitmap = thumb;
    if (tw::ExifThumbnailStoredUpright(o, thumb.size(), QSize(Picture_Width, Picture_Height))) {
      // The camera stored the thumbnail as the tag stands the picture: turn it back to the way
      // the picture is stored and remember the turn as a pending rotation mark. A lossless turn
      // asks this very question, with the same tag and sizes, to know what the thumbnail shows.
      ApplyExifOrientation(Bitmap.Edit(), o);
      PendingOrientation = o;
    } else {
      ReducedDecode();
      PendingOrientation = 0;
    }
  }
}

void TThumb::TakeExifThumbnail(const tw::ImageInfo& Info) {
  if (Info.exifThumbnailJpeg.isEmpty())
    Bitmap = Info.exifThumbnail;
  else
    Bitmap.Set(Info.exifThumbnail, Info.exifThumbnailJpeg);
}

void TThumb::FinishLoading(bool Scale, bool Ok) {
  ThumbOk = Ok;
  if (!Bitmap.isNull() && Bitmap.width() > 0 && Bitmap.height() > 0) {
    if (!Scale) return;
    // The bytes the picture was taken from whole (an EXIF thumbnail, see TakeExifThumbnail).
    const QByteArray asStored = Bitmap.Compressed();
    const QSize storedSize = Bitmap.size();
    Bitmap = ToThumbFormat(Bitmap, BackColor);
    CalcBufferSize(BufferWidth, BufferHeight, Bitmap.width(), Bitmap.height());
    CalcSize();
    try {
      Bitmap = ToThumbFormat(tw::Resample(Bitmap, BufferWidth, BufferHeight, ResampleMethod),
                             BackColor);
    } catch (...) {
      // A failed scaling keeps the unscaled thumbnail.
    }
    // Resampling to its own size leaves a picture unchanged: then the stored bytes are this
    // very picture, and they become its compressed form (what the cache stores) instead of an
    // encoding of their decode. Only bytes that every reader of the cache decodes to these
    // pixels qualify.
    if (!asStored.isEmpty() && Bitmap.size() == storedSize &&
        std::max(storedSize.width(), storedSize.height()) <= kCacheThumbMaxSide &&
        tw::IsBaselineJpeg(asStored))
      Bitmap.Set(Bitmap.Image(), asStored);
  } else {
    const int side = std::max(1, ThumbSize);
    Bitmap = QImage(side, side, QImage::Format_RGB888);
    Bitmap.fill(kPlaceholderColor);
    CalcSize();
  }
}

void TThumb::CalcBufferSize(int& W, int& H, int Width, int Height) const {
  if (Width > Buffer_ThumbSize || Height > Buffer_ThumbSize) {
    if (Height < Width) {
      W = Buffer_ThumbSize;
      H = tw::Round(double(Buffer_ThumbSize) * Height / Width);
    } else {
      H = Buffer_ThumbSize;
      W = tw::Round(double(Buffer_ThumbSize) * Width / Height);
    }
    // A very long, thin picture still keeps one pixel on its short side.
    W = std::max(1, W);
    H = std::max(1, H);
  } else {
    W = Width;
    H = Height;
  }
}

void TThumb::ReadInfoFromFile(const QString& FileName_) {
  if (FileName_.isEmpty()) return;
  const tw::ImageInfo info = tw::ReadImageInfo(FileName_);
  Picture_Width = info.width;
  Picture_Height = info.height;
  Picture_Res = info.dpiX > 0 ? info.dpiX : 150;
  ExifFileDate = ReadExifDate(info);
  HasExif = info.hasExif;
  ExifXPTitle = HasExif ? ReadXPTitle(info) : QString();
  ExifXPAuthor = HasExif ? ReadXPAuthor(info) : QString();
  ExifXPComments = HasExif ? ReadXPComments(info) : QString();
}

void TThumb::LoadFromBitmap(const QImage& Bitmap_) {
  if (Bitmap_.isNull()) return;
  Bitmap = Bitmap_.copy();
  FinishLoading(true, true);
}

void TThumb::ReadDeviceInfo(tw::CameraDevice& Device, const tw::CameraItemRef& Item) {
  if (Item.IsNull()) return;
  PendingOrientation = 0;
  IsDeviceItem = true;
  DeviceItem = Item;
  Path.clear();
  const tw::CameraItemFacts facts = Device.Facts(Item);
  Extension = DottedExtension(facts.extension);
  FileName = DeviceNamePart(facts.name) + Extension;
  FileName_Full = DeviceNamePart(facts.fullName) + Extension;
  FileSize = std::max<qint64>(0, facts.size);
  // The device's time of the item; the current time when it gives none.
  FileDate = facts.time > 0 ? facts.time : tw::Now();
  IDString = MakeIDString(FileName_Full, FileSize, FileDate);
  Picture_Width = facts.width;
  Picture_Height = facts.height;
  ExifFileDate = FileDate;
  HasExif = false;
  ExifXPTitle.clear();
  ExifXPAuthor.clear();
  ExifXPComments.clear();
}

void TThumb::LoadFromDevice(tw::CameraDevice& Device, const tw::CameraItemRef& Item) {
  if (Item.IsNull()) return;
  ReadDeviceInfo(Device, Item);
  ResetBitmap();
  Bitmap = Device.Thumbnail(Item);
  FinishLoading(true, true);
}

// ======================================================================================
// TThumbEx
// ======================================================================================

TThumbEx::TThumbEx() = default;

TThumbEx::~TThumbEx() {  // tells nobody
  if (keptDecoded_) DropDecodedPlace(this);
}

void TThumbEx::Assign(const TThumb& Source) {
  if (&Source == this) return;
  TThumb::Assign(Source);
  const auto* ex = dynamic_cast<const TThumbEx*>(&Source);
  if (!ex) return;
  HitPoint = ex->HitPoint;
  ButtonBitmaps = ex->ButtonBitmaps;
  ShowFlags = ex->ShowFlags;
  Captions = ex->Captions;
  CaptionFont = ex->CaptionFont;
  CaptionSettings = ex->CaptionSettings;
  CaptionHeight = ex->CaptionHeight;
  Visible = ex->Visible;
  Selected = ex->Selected;
  Checked = ex->Checked;
  Rotation = ex->Rotation;
  Owner = ex->Owner;
  CalcSize();
}

void TThumbEx::AssignKeepingOwner(const TThumbEx& Source) {
  TThumbOwner* const own = Owner;
  Assign(Source);
  Owner = own;
}

void TThumbEx::AssignLoadResult(const TThumbEx& Loaded) {
  const bool selected = Selected, checked = Checked, visible = Visible;
  AssignKeepingOwner(Loaded);
  Selected = selected;
  Checked = checked;
  Visible = visible;
}

namespace {

// The grid items kept decoded, most recently used first. Main thread (drawing and copy back);
// the lock only guards the list itself.
struct DecodedItems {
  std::mutex lock;
  std::list<TThumbEx*> items;
  int budget = 512;
};
DecodedItems& Decoded() {
  static DecodedItems d;
  return d;
}

}  // namespace

void TThumbEx::SetDecodedBudget(int Items) {
  std::lock_guard guard(Decoded().lock);
  Decoded().budget = std::max(1, Items);
}

int TThumbEx::DecodedBudget() {
  std::lock_guard guard(Decoded().lock);
  return Decoded().budget;
}

void TThumbEx::DropDecodedPlace(TThumbEx* Item) {
  std::lock_guard guard(Decoded().lock);
  if (!Item->keptDecoded_) return;
  Decoded().items.erase(Item->decodedPos_);
  Item->keptDecoded_ = false;
}

void TThumbEx::KeepDecoded() {
  if (Bitmap.Compressed().isEmpty()) return;  // nothing to decode it again from
  std::vector<TThumbEx*> drop;
  {
    std::lock_guard guard(Decoded().lock);
    auto& d = Decoded();
    if (keptDecoded_) {
      d.items.splice(d.items.begin(), d.items, decodedPos_);
    } else {
      d.items.push_front(this);
      decodedPos_ = d.items.begin();
      keptDecoded_ = true;
    }
    while (int(d.items.size()) > d.budget) {
      TThumbEx* oldest = d.items.back();
      d.items.pop_back();
      oldest->keptDecoded_ = false;
      drop.push_back(oldest);
    }
  }
  for (TThumbEx* item : drop) item->DropDecoded();
}

void TThumbEx::DropDecoded() {
  if (!Bitmap.Compact()) return;
  displayCache_ = DisplayCache{};
}

void TThumbEx::SetSelected(bool Value) {
  Selected = Value;
  if (Owner) Owner->OnSelectedChanged(this);
}

void TThumbEx::SetChecked(bool Value) {
  Checked = Value;
  if (Owner) Owner->OnCheckedChanged(this);
}

void TThumbEx::SetRotation(std::uint8_t Value) {
  Rotation = Value;
  if (Owner) Owner->OnRotationChanged(this);
}

void TThumbEx::SetVisible(bool Value) {
  Visible = Value;
  if (Owner) Owner->OnVisibleChanged(this);
}

void TThumbEx::SetThumbSize(int Value) {
  ThumbSize = Value;
  CalcSize();
}

void TThumbEx::SetBuffer_ThumbSize(int Value) {
  Buffer_ThumbSize = Value;
  CalcSize();
}

void TThumbEx::SetFrameSize(int Value) {
  FrameSize = Value;
  CalcSize();
}

void TThumbEx::SetShowFlags(std::uint8_t Value) {
  ShowFlags = Value;
  CalcSize();
}

void TThumbEx::SetCaptionFont(const std::optional<QFont>& Value) {
  CaptionFont = Value;
  CalcSize();
}

void TThumbEx::SetButtonBitmaps(const TThumbButtonBitmaps& Value) {
  ButtonBitmaps = Value;
  CalcSize();
}

void TThumbEx::SetCaptionSettings(TLG_Thumb_CaptionsSettings Value) {
  CaptionSettings = Value;
  BuildCaptions();
  CalcSize();
}

void TThumbEx::LoadFromFile(const QString& FileName_) {
  TLG_Browser_FileFormat format;
  ClearFileFormat(format);
  LoadFromFileFormat(FileName_, format);
}

void TThumbEx::ApplyPendingRotation() {
  // PendingOrientation stays: the cache stores it, and a load made ahead hands it on. Every
  // load sets it anew before it is applied again.
  if (Shows(sfRotateButtons)) {
    switch (PendingOrientation) {
      case 0: SetRotation(rotNone); break;
      case 6: SetRotation(rotClockwise); break;
      case 8: SetRotation(rotCounterClockwise); break;
      default: break;
    }
  } else {
    SetRotation(rotNone);
  }
}

void TThumbEx::LoadFromFileFormat(const QString& FileName_, const TLG_Browser_FileFormat& Format) {
  // A missing file leaves the item as it was, its rotation mark included.
  if (FileName_.isEmpty() || !QFileInfo(FileName_).isFile()) return;
  try {
    TThumb::LoadFromFileFormat(FileName_, Format);
  } catch (...) {
    PendingOrientation = 0;
    throw;
  }
  ApplyPendingRotation();
}

void TThumbEx::TakePendingOrientation(int Value) {
  PendingOrientation = Value;
  ApplyPendingRotation();
}

void TThumbEx::ReadDeviceInfo(tw::CameraDevice& Device, const tw::CameraItemRef& Item) {
  TThumb::ReadDeviceInfo(Device, Item);
  BuildCaptions();
}

void TThumbEx::BuildCaptions() {
  static const QString kUnknownDate = QStringLiteral("????/??/?? ??:??");
  static const QString kUnknownText = QStringLiteral("????");
  const auto orUnknown = [](const QString& s) { return s.isEmpty() ? kUnknownText : s; };
  Captions.clear();
  // A fixed order that differs from the bit order of the set.
  if (CaptionSettings.contains(cap_ShowFileName)) Captions << FileName;
  if (CaptionSettings.contains(cap_ShowDateTime)) Captions << DateTimeCaption(FileDate);
  if (CaptionSettings.contains(cap_ShowEXIFDateTime))
    Captions << (ExifFileDate > 0 ? DateTimeCaption(ExifFileDate) : kUnknownDate);
  if (CaptionSettings.contains(cap_ShowEXIF_XPAuthor)) Captions << orUnknown(ExifXPAuthor);
  if (CaptionSettings.contains(cap_ShowEXIF_XPTitle)) Captions << orUnknown(ExifXPTitle);
  if (CaptionSettings.contains(cap_ShowEXIF_XPComment)) Captions << orUnknown(ExifXPComments);
  if (CaptionSettings.contains(cap_ShowFileSize)) Captions << FileSizeCaption(FileSize);
  if (CaptionSettings.contains(cap_ShowDimensions))
    Captions << QString::number(Picture_Width) + QStringLiteral(" X ") +
                    QString::number(Picture_Height);
}

// ======================================================================================
// Free functions
// ======================================================================================

bool ThumbAspectMatches(const TThumb& Item) {
  if (Item.Picture_Width == 0 || Item.Picture_Height == 0 || Item.BufferWidth == 0 ||
      Item.BufferHeight == 0)
    return true;
  return std::abs(Aspect(Item.Picture_Width, Item.Picture_Height) -
                  Aspect(Item.BufferWidth, Item.BufferHeight)) < kTurnedAspectDifference;
}

bool ItemMatchesKind(const TThumbEx& Item, std::uint8_t Kind) {
  switch (Kind) {
    case 0: return Item.Selected;
    case 1: return Item.Checked;
    default: return true;
  }
}

QString FormatOneDecimal(qint64 Numerator, qint64 Denominator) {
  if (Denominator <= 0) return QStringLiteral("0");
  const bool negative = Numerator < 0;
  const qint64 n = negative ? -Numerator : Numerator;
  // Tenths rounded half up, in integers so that no binary fraction shifts a tie.
  const qint64 tenths = (n * 20 + Denominator) / (2 * Denominator);
  QString text = QString::number(tenths / 10);
  if (tenths % 10 != 0) text += tw::Formats().decimalSeparator + QString::number(tenths % 10);
  return negative && tenths != 0 ? u'-' + text : text;
}

QString FileSizeCaption(qint64 FileSize) {
  constexpr qint64 kMebibyte = 1048576, kKibibyte = 1024;
  if (FileSize > kMebibyte) return FormatOneDecimal(FileSize, kMebibyte) + QStringLiteral(" Mb");
  return FormatOneDecimal(FileSize, kKibibyte) + QStringLiteral(" Kb");
}

QString DateTimeCaption(TDateTime Value) {
  const tw::DateTimeParts parts = tw::DecodeDateTime(Value);
  const QChar sep = tw::Formats().timeSeparator;
  return tw::DateToStr(Value) + u' ' + QStringLiteral("%1").arg(parts.hour, 2, 10, QChar(u'0')) +
         sep + QStringLiteral("%1").arg(parts.minute, 2, 10, QChar(u'0'));
}
