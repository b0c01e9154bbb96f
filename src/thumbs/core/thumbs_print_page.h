#pragma once
// One printed page of thumbnails: Rows x Cols equal square cells, each with its picture centred
// at up to its natural printed size, optional caption lines (name, date, size) and an optional
// soft drop shadow. The page renders itself into a QImage at a given resolution; the print
// processor (thumbs/ui) sends the images to the printer. No widgets: testable offscreen.
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <stdexcept>

class TThumbEx;

// A page that cannot be rendered (too many pixels, or too many rows or columns for its size).
// The message is meant for the user.
class TPrintError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What each cell shows. The print options dialog keeps the same four flags and hands them over
// as one 32-bit value: one byte per flag, ShowFileName in the lowest byte.
struct TThumbsPrintOptions {
  bool ShowFileName = false;
  bool ShowFileDate = false;
  bool ShowFileSize = false;
  bool DropShadow = false;

  int CaptionLineCount() const { return int(ShowFileName) + int(ShowFileDate) + int(ShowFileSize); }
  std::uint32_t ToUInt32() const;
  static TThumbsPrintOptions FromUInt32(std::uint32_t Value);
  bool operator==(const TThumbsPrintOptions&) const = default;
};

// The resolution pages are printed at.
inline constexpr int kPrintDpi = 200;
// Largest page bitmap (width x height) we allocate: an A0 sheet at 200 dpi fits (about 62
// million pixels, 190 MB at 24 bits); larger requests get TPrintError, not an allocation.
inline constexpr std::int64_t kMaxPrintPagePixels = 80'000'000;
// Longest page side in pixels (200 inches at 200 dpi): a thin strip of absurd length is refused
// as well.
inline constexpr int kMaxPrintPageSide = 40'000;

// The layout of one page in pixels. All values are whole pixels; the first cell's top-left
// corner is (X0, Y0) and each next cell lies Side + GapX to the right (Side + GapY down).
struct TPrintPageGeometry {
  int W = 0, H = 0;              // page bitmap size
  int FontPoints = 8;            // caption font size in points
  int LineH = 0;                 // height of one caption line
  int CapH = 0;                  // LineH x number of caption lines
  int MarginX = 0, MarginY = 0;
  int GapX = 0, GapY = 0;        // GapY includes the caption lines
  std::int64_t CellW = 0, CellH = 0;
  std::int64_t Side = 0;         // side of the square a picture is fitted into
  std::int64_t X0 = 0, Y0 = 0;
  bool operator==(const TPrintPageGeometry&) const = default;
};

// Page size in pixels at Dpi for a page of PageWidth x PageHeight inches. Throws TPrintError
// when a side is below one pixel or above kMaxPrintPageSide, or the page exceeds
// kMaxPrintPagePixels.
void PrintPageSize(int Dpi, double PageWidth, double PageHeight, int& W, int& H);

// Caption font point size for a page H pixels high: max(round(8 x H / 2000), 8).
int PrintCaptionPoints(int H);
// The caption font ("Arial" bold, which fontconfig maps to a metric-compatible sans) at Points,
// sized in pixels as on a 96-dpi bitmap canvas.
QFont PrintCaptionFont(int Points);

// Cell geometry of a W x H page with Rows x Cols cells and CaptionLines lines of LineH pixels
// under each cell. Pure arithmetic, 64-bit products; Side may come out below 1 (see
// CheckPrintGeometry). Rows and Cols below 1 count as 1.
TPrintPageGeometry ComputePrintGeometry(int W, int H, std::int64_t Rows, std::int64_t Cols,
                                        int CaptionLines, int LineH);

// The geometry Render uses for these settings (font measured); throws TPrintError when the
// page is too large or the cells would be smaller than one pixel.
TPrintPageGeometry PrintGeometryFor(int Dpi, double PageWidth, double PageHeight,
                                    std::int64_t Rows, std::int64_t Cols,
                                    const TThumbsPrintOptions& Options);

class TThumbsPrintPage {
 public:
  QList<TThumbEx*> Items;  // the page's items in print order, not owned
  int Cols = 1;
  int Rows = 1;
  bool Aborted = false;    // stop request for the running render

  // Called after each item with the page and the percentage of its items drawn; 100 when an
  // abort stops the render. The processor forwards it to its own OnProgress.
  std::function<void(TThumbsPrintPage* Sender, int Percent)> OnProgress;

  void AddItem(TThumbEx* Item) { Items.append(Item); }
  void Abort() { Aborted = true; }

  // Draws the page into Bitmap (RGB888, white, round(Dpi x PageWidth) x round(Dpi x
  // PageHeight) pixels; sizes in inches). Nothing at all when the page has no items. Throws
  // TPrintError (before allocating) for a page too large or too crowded to draw. An item not
  // loaded yet (picture size 0) is printed from its file. A picture file that cannot be
  // decoded is drawn from its loaded thumbnail, or left out when there is none (its captions
  // are drawn either way), and its name is added to UndecodableFiles.
  void Render(QImage& Bitmap, int Dpi, double PageWidth, double PageHeight,
              const TThumbsPrintOptions& Options);

  // Files whose pictures the renders of this page could not decode.
  QStringList UndecodableFiles;

 private:
  QImage CellPicture(const TThumbEx& Item, int S, int Limit, bool Loaded);
};
