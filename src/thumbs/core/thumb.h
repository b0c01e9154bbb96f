#pragma once
// One picture of the thumbnail grid: the file's identity and facts, its thumbnail, the display
// settings copied from the grid, the state flags and the caption lines.
//
// TThumb holds the data and the loading; TThumbEx adds the grid's controls (check box, rotate
// buttons, info button, captions) with their layout (thumb_layout.cpp) and drawing
// (thumb_painter.cpp).
//
// Threads: an item has no lock. The grid's items are touched on the main thread only; the
// background loader loads into a private work item (which must have no owner, see
// AssignKeepingOwner) and copies the result back on the main thread.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "platform/camera/camera_device.h"
#include "platform/datetime.h"
#include "platform/imaging/imaging.h"
#include "thumbs/core/lumigrid_types.h"
#include "thumbs/core/thumb_picture.h"

class QPainter;
class TThumbEx;

// What an item tells the grid that owns it. The grid implements this; an item without an owner
// (a template, the loader's work item) tells nobody.
class TThumbOwner {
 public:
  virtual ~TThumbOwner() = default;

  // Called by the item's setters after the field was written (also when the value did not
  // change), so that the grid keeps its lists of visible, selected, checked and
  // rotation-marked items up to date.
  virtual void OnVisibleChanged(TThumbEx* Item) = 0;
  virtual void OnSelectedChanged(TThumbEx* Item) = 0;
  virtual void OnCheckedChanged(TThumbEx* Item) = 0;
  virtual void OnRotationChanged(TThumbEx* Item) = 0;

  // Custom drawing while the item draws itself into its off-screen picture. Canvas paints in
  // item coordinates; R is inclusive (QRect's right()/bottom() are the last pixels).
  virtual void OnDrawFrame(TThumbEx* Item, QPainter& Canvas, QRect R) {}
  virtual void OnDrawPicture(TThumbEx* Item, QPainter& Canvas, QRect R) {}
  virtual void OnDrawCaption(TThumbEx* Item, QPainter& Canvas, QRect R) {}
};

// The pictures of the item's controls, owned by the grid (an item keeps shared copies). A null
// image is "not assigned".
struct TThumbButtonBitmaps {
  QImage CheckYes;       // 13 x 13
  QImage CheckNo;        // 13 x 13
  QImage InfoBox;        // 12 x 15
  QImage RotateButtons;  // 120 x 20: six square images (see thumb_painter.h)
};

// Bits of TThumbEx::ShowFlags.
enum TThumbShowFlag : std::uint8_t {
  sfCaptions = 1,
  sfCheckBox = 2,
  sfRotateButtons = 4,
  sfInfoButton = 8,
};

// Rotation marks (TThumbEx::Rotation).
enum TThumbRotation : std::uint8_t {
  rotClockwise = 0,
  rotNone = 1,
  rotCounterClockwise = 2,
};

// Part codes returned by TThumbEx::HitTest.
enum TThumbHitCode : std::uint8_t {
  htNothing = 0,
  htItem = 1,
  htCheckBox = 2,
  htRotateCounterClockwise = 3,
  htRotateNone = 4,
  htRotateClockwise = 5,
  htInfoButton = 6,
  htCaption = 7,
};

// An inclusive rectangle from its four edges, as the layout writes them.
inline QRect LRect(int Left, int Top, int Right, int Bottom) {
  return QRect(QPoint(Left, Top), QPoint(Right, Bottom));
}

class TThumb {
 public:
  TThumb();
  virtual ~TThumb();
  TThumb(const TThumb&) = delete;
  TThumb& operator=(const TThumb&) = delete;

  // ---- Loader flags
  bool ThumbOk = true;     // set by every load; only an Ok thumbnail is stored in the cache
  bool LoadDone = false;   // the loader finished this item
  bool Queued = false;     // the item waits in the loader's queue
  bool Processed = false;  // the item had its turn in the current loader run

  tw::ResampleFilter ResampleMethod = tw::ResampleFilter::Nearest;  // decode -> buffer size
  tw::ResampleFilter DisplayMethod = tw::ResampleFilter::Nearest;   // buffer -> screen

  // The thumbnail, RGB888; null (0 x 0) when empty. Held compactly (its JPEG bytes only) while
  // the item is off screen: see TThumbEx::KeepDecoded.
  TThumbPicture Bitmap;

  // A picture on a camera device instead of a file.
  tw::CameraItemRef DeviceItem;
  bool IsDeviceItem = false;

  // ---- Facts of the file
  bool HasExif = false;
  QString Path;           // folder with its trailing "/"
  QString Extension;      // with its dot; empty when the name has none
  QString FileName_Full;  // full path
  QString FileName;       // name with extension
  TDateTime FileDate = 0;                 // modification time (device items: the item's time)
  TDateTime ExifFileDate = tw::kNoDate;   // capture date; -1 missing, -2 after ReadInfoFromFile
                                          // of a file without EXIF
  QString ExifXPTitle;
  QString ExifXPAuthor;
  QString ExifXPComments;
  qint64 FileSize = 0;
  int Picture_Width = 0;
  int Picture_Height = 0;
  int Picture_Res = 150;  // dots per inch

  // ---- Display settings (the grid overwrites them with its own)
  int ThumbSize = 100;         // side of the square the picture is shown in
  int Buffer_ThumbSize = 100;  // longest side of the stored thumbnail
  QColor BackColor{255, 255, 255};
  QColor BackSelectedColor{255, 255, 255};
  QColor CaptionFontColor{0, 0, 0};
  QColor CaptionFontSelectedColor{0, 0, 0};
  QColor FrameColor{0, 128, 255};
  QColor FrameSelectedColor{255, 127, 0};  // InvertColor(FrameColor)
  int FrameSize = 10;

  // ---- Sizes (thumb_layout.cpp)
  int BufferWidth = 100, BufferHeight = 100;  // the stored thumbnail
  int DrawWidth = 100, DrawHeight = 100;      // the picture as drawn
  int ItemWidth = 120, ItemHeight = 120;      // the whole item

  bool Selected = false;  // change through TThumbEx::SetSelected
  QString IDString;       // cache key (MakeIDString)

  // Copies the identity, facts, thumbnail (deep), loader flags and display settings; not
  // Selected and not PendingOrientation.
  virtual void Assign(const TThumb& Source);

  // ---- Layout (thumb_layout.cpp)
  virtual void CalcSize();

  // ---- Facts and loading
  void SetFileName(const QString& FileName_);
  virtual void LoadFromFile(const QString& FileName_);
  // The loader's entry point: a load with Drawer as the custom drawer (may be null).
  void LoadFromFileWithDrawer(const QString& FileName_, TLG_Browser_DrawThumbnailFunc Drawer);
  // The full load. A missing file or an empty name changes nothing. Otherwise every fact and
  // the thumbnail are replaced (a file without EXIF gets the missing date and empty texts).
  // Errors of the decode reach the caller as tw::ImageError after the item was finished with
  // a placeholder thumbnail.
  virtual void LoadFromFileFormat(const QString& FileName_, const TLG_Browser_FileFormat& Format);
  // Picture size, resolution and EXIF facts only; file identity, date, size, key and thumbnail
  // untouched. A file without EXIF gets ExifFileDate -2 and empty texts.
  void ReadInfoFromFile(const QString& FileName_);
  // A copy of Bitmap_ becomes the thumbnail; a null image does nothing.
  virtual void LoadFromBitmap(const QImage& Bitmap_);
  // A picture on a camera device: its facts, then the device's own thumbnail.
  virtual void LoadFromDevice(tw::CameraDevice& Device, const tw::CameraItemRef& Item);
  virtual void ReadDeviceInfo(tw::CameraDevice& Device, const tw::CameraItemRef& Item);

  // -2 when the file has no EXIF block, else the capture date (-1 when absent or unreadable).
  static TDateTime ReadExifDate(const tw::ImageInfo& Info);
  static QString ReadXPTitle(const tw::ImageInfo& Info) { return Info.xpTitle; }
  static QString ReadXPAuthor(const tw::ImageInfo& Info) { return Info.xpAuthor; }
  static QString ReadXPComments(const tw::ImageInfo& Info) { return Info.xpComment; }

  // The common end of every load: ThumbOk := Ok; the thumbnail is scaled to the buffer size
  // (when Scale), or becomes a ThumbSize square placeholder when the load left it empty.
  void FinishLoading(bool Scale, bool Ok);
  // The size the stored thumbnail of a Width x Height picture gets (longer side at most
  // Buffer_ThumbSize, never below 1).
  void CalcBufferSize(int& W, int& H, int Width, int Height) const;
  void ResetBitmap();

  // ---- Drawing (thumb_painter.cpp): plain frame and picture.
  virtual void DrawTo(QPainter& Canvas, int X, int Y);

  // ---- Loads made ahead (the loader's worker pool)
  // Loaded is a copy of this item that another thread loaded from its file with Drawer (Error:
  // what that load threw, after it had finished the copy). The next LoadFromFileFormat of the
  // same file with the same drawer and the same load settings takes that outcome instead of
  // loading again, so the item ends exactly as if it had loaded itself; any other load drops it.
  void OfferPreparedLoad(std::unique_ptr<TThumb> Loaded, TLG_Browser_DrawThumbnailFunc Drawer,
                         std::exception_ptr Error);
  bool HasPreparedLoad() const { return preparedLoad_ != nullptr; }

  // ---- The turn mark: the pending orientation
  // The EXIF orientation the last load left pending, which TThumbEx turns into a rotation mark
  // (6 clockwise, 8 counter-clockwise; 0 when the load left none). Every load from the file
  // sets it (reset first, so that no earlier file's orientation leaks into this one), a load
  // made ahead hands it on, and the item keeps it after the mark was given: the thumbnail
  // cache stores it in the record's field of the same name, and an item read from the cache
  // takes it back from there (TThumbEx::TakePendingOrientation). Set only by the loads.
  int PendingOrientation = 0;
  // The values a load can leave pending: 0, or an EXIF orientation 2 to 8 (LoadPicture's). A
  // cache record holding any other value holds none that a load of its file gave.
  static bool LoadCanLeavePendingOrientation(int Value);
  // True when a load from this item's file could leave an orientation pending (a picture whose
  // EXIF orientation asks for a turn and that carries an EXIF thumbnail): a cached thumbnail
  // stored without its pending orientation can then not stand for that load. Reads the file's
  // header.
  bool LoadMayLeavePendingOrientation() const;
  // True when the file's own EXIF orientation tag, read from its header now (nothing decoded,
  // not even the EXIF thumbnail), is Orientation: a cached pending orientation above 0 stands
  // for a load of the file only while the file still carries the tag it came from.
  bool FileOrientationTagIs(int Orientation) const;

 private:
  void LoadRaw(const tw::ImageInfo& Info);
  void LoadPicture(const tw::ImageInfo& Info);
  void ReducedDecode();
  // The EXIF thumbnail becomes the picture, with its bytes as stored in the file as its
  // compressed form: FinishLoading keeps them when the picture stays as it is (no scaling);
  // any change of the pixels (a turn) drops them.
  void TakeExifThumbnail(const tw::ImageInfo& Info);
  // True when a prepared load of FileName_ with Drawer was taken (it may rethrow its error).
  bool TakePreparedLoad(const QString& FileName_, TLG_Browser_DrawThumbnailFunc Drawer);

  std::unique_ptr<TThumb> preparedLoad_;
  TLG_Browser_DrawThumbnailFunc preparedDrawer_ = nullptr;
  std::exception_ptr preparedError_;
};

class TThumbEx : public TThumb {
 public:
  TThumbEx();
  ~TThumbEx() override;

  QPoint HitPoint{-1, -1};  // the last click in item coordinates, set by the grid
  QRect InfoRect = LRect(0, 0, 13, 13);
  QRect CheckRect = LRect(0, 0, 13, 13);
  QRect RotateLeftRect = LRect(0, 0, 0, 0);
  QRect RotateRightRect = LRect(0, 0, 0, 0);
  QRect RotateNoneRect = LRect(0, 0, 0, 0);
  QRect CellRect = LRect(0, 0, 0, 0);
  QRect PictureArea = LRect(0, 0, 0, 0);
  QRect PictureRect = LRect(0, 0, 0, 0);
  QRect CaptionRect = LRect(0, 0, 0, 0);
  QRect ItemRect = LRect(0, 0, 0, 0);
  TThumbButtonBitmaps ButtonBitmaps;
  bool Checked = true;                  // change through SetChecked
  std::uint8_t Rotation = rotNone;      // change through SetRotation
  std::uint8_t ShowFlags = 0;           // TThumbShowFlag bits
  QStringList Captions;
  std::optional<QFont> CaptionFont;     // the grid's font; none = no captions drawn
  int CaptionHeight = 0;
  TLG_Thumb_CaptionsSettings CaptionSettings = kDefaultThumbCaptionSettings;
  int RotateButtonHeight = 0;
  int RotateButtonWidth = 16;
  bool Visible = true;                  // change through SetVisible
  TThumbOwner* Owner = nullptr;         // the grid; told by the setters and while drawing

  // Everything of TThumb::Assign, then the controls, captions, flags (silently: no owner is
  // told) and the owner, then CalcSize. A plain TThumb source copies only the TThumb part.
  void Assign(const TThumb& Source) override;
  // Assign, but this item keeps its own Owner: the loader's work item must never reach the grid.
  void AssignKeepingOwner(const TThumbEx& Source);
  // The loader's copy-back into a grid item: AssignKeepingOwner, but the user's Selected,
  // Checked and Visible (clicked while the item loaded) are kept too. Rotation is copied; the
  // caller then calls SetRotation so that the grid's lists follow.
  void AssignLoadResult(const TThumbEx& Loaded);

  // ---- Setters that tell the owner
  void SetSelected(bool Value);
  void SetChecked(bool Value);
  void SetRotation(std::uint8_t Value);
  void SetVisible(bool Value);
  // ---- Setters that re-lay the item out
  void SetThumbSize(int Value);
  void SetBuffer_ThumbSize(int Value);
  void SetFrameSize(int Value);
  void SetShowFlags(std::uint8_t Value);
  void SetCaptionFont(const std::optional<QFont>& Value);
  void SetButtonBitmaps(const TThumbButtonBitmaps& Value);
  void SetCaptionSettings(TLG_Thumb_CaptionsSettings Value);

  bool Shows(TThumbShowFlag Flag) const { return (ShowFlags & Flag) != 0; }

  // ---- Loading: the inherited loads, then the rotation mark from the pending orientation.
  // A thumbnail read from the cache takes the mark the same way, from the pending orientation
  // its record kept (TakePendingOrientation).
  void LoadFromFile(const QString& FileName_) override;
  void LoadFromFileFormat(const QString& FileName_, const TLG_Browser_FileFormat& Format) override;
  void ReadDeviceInfo(tw::CameraDevice& Device, const tw::CameraItemRef& Item) override;
  // The thumbnail came from a cache record whose pending orientation is Value (what the load of
  // the file that made it left): the item takes it and the rotation mark it gives, as
  // LoadFromFileFormat gives it (rotate buttons shown: 0 no turn, 6 clockwise, 8
  // counter-clockwise, others leave the mark; hidden: no turn).
  void TakePendingOrientation(int Value);

  // One caption line per member of CaptionSettings, in a fixed order (see thumb.cpp).
  void BuildCaptions();

  // ---- Decoded pictures (main thread: the grid's items only)
  // The item's picture was just shown or loaded: it stays decoded. Of all items kept so, the
  // least recently used beyond the budget (the cells in view and a few pages around them) keep
  // only their compressed form, decoded again when next drawn. An item whose picture has no
  // compressed form stays decoded.
  void KeepDecoded();
  // The budget, in items (tests and benchmarks change it).
  static void SetDecodedBudget(int Items);
  static int DecodedBudget();
  // The picture's pixels and the item's drawn copy are dropped (the compressed form stays).
  void DropDecoded();
  // True when drawing the item would first have to decode its picture again.
  bool NeedsDecodeToDraw() const;
  // Everything DrawItem would do before it paints, without painting: the picture decoded and
  // kept (KeepDecoded), turned and scaled as it will be drawn. The grid calls it while idle for
  // the items just outside the view, so that scrolling to them draws without decoding.
  void PrepareDrawing(bool Fast);

  // ---- Layout and hot zones (thumb_layout.cpp)
  void CalcSize() override;
  void FitPicture(std::uint32_t W, std::uint32_t H);
  std::uint8_t HitTest(Qt::MouseButton Button, int X, int Y) const;

  // ---- Drawing (thumb_painter.cpp)
  // Draws the whole item, top-left at (X, Y) of Canvas, in one copy. Fast: scale the picture
  // with the cheaper bilinear filter (the grid sets it while the loader runs). Null Canvas:
  // nothing.
  void DrawItem(QPainter* Canvas, int X, int Y, bool Fast);
  // The item as a picture of ItemWidth x ItemHeight (what DrawItem copies).
  QImage RenderItem(bool Fast);
  // Text shortened to fit MaxWidth, measured with Font.
  static QString FitCaptionText(const QString& Text, int MaxWidth, const QFont& Font);

 private:
  void ApplyPendingRotation();
  static void DropDecodedPlace(TThumbEx* Item);
  int CaptionFontPoints() const;
  // The thumbnail turned by the mark and scaled to W x H for drawing.
  QImage PictureForDisplay(int W, int H, tw::ResampleFilter Filter);
  // Where the picture goes in item coordinates (FitPicture runs); empty when nothing is drawn.
  QRect PlacePicture();
  tw::ResampleFilter DisplayFilter(bool Fast) const;

  struct DisplayCache {
    qint64 key = 0;
    std::uint8_t rotation = rotNone;
    QSize size;
    tw::ResampleFilter filter = tw::ResampleFilter::Nearest;
    QImage image;
    bool SameAs(const DisplayCache& o) const {
      return key == o.key && rotation == o.rotation && size == o.size && filter == o.filter;
    }
  };
  DisplayCache displayCache_;
  // Place among the items kept decoded (KeepDecoded); never copied.
  std::list<TThumbEx*>::iterator decodedPos_;
  bool keptDecoded_ = false;
};

// ---- Free functions

// Deletes every item of List (null entries skipped), then empties it.
template <typename Item>
void FreeItemList(std::vector<Item*>& List) {
  for (Item* item : List) delete item;
  List.clear();
}

// False when the thumbnail is turned relative to the picture: both aspect ratios known and
// differing by 0.2 or more.
bool ThumbAspectMatches(const TThumb& Item);

// Kind 0: Selected; 1: Checked; anything else: true.
bool ItemMatchesKind(const TThumbEx& Item, std::uint8_t Kind);

// "0.#": at most one decimal, rounded half up, no trailing ".0", the decimal separator of the
// formats in force.
QString FormatOneDecimal(qint64 Numerator, qint64 Denominator);
// The caption text of a file size: "1.5 Mb" above one mebibyte, else "1024 Kb".
QString FileSizeCaption(qint64 FileSize);
// The caption text of a date: short date + " hh:mm".
QString DateTimeCaption(TDateTime Value);
