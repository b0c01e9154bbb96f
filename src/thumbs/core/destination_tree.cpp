/*
 * Splits dates into fields with tw::DecodeDateTime and compares those fields to pick items and to
 * group them into destination folders; no grid is involved. ExifElseFileDate decides which date an
 * item is tested or grouped by. PassesListTest sends each list type to the matching field test.
 * BuildFolderTreeOf builds the nodes in one pass over the items, listing only the picked ones.
 */
#include "thumbs/core/destination_tree.h"

#include "thumbs/core/lumigrid_shell.h"

namespace {

// Levels 1-5 test the same fields as list types 4-8. Any other level never matches, and
// BuildFolderTreeOf does not call this for such levels.
bool SameGroupParts(std::uint8_t Level, const tw::DateTimeParts& a, const tw::DateTimeParts& b) {
  switch (Level) {
    case 1:
      return a.year == b.year;
    case 2:
      return a.month == b.month;
    case 3:
      return a.day == b.day;
    case 4:
      return a.year == b.year && a.month == b.month;
    case 5:
      return a.year == b.year && a.month == b.month && a.day == b.day;
    default:
      return false;
  }
}

bool Between(int value, int low, int high) { return value >= low && value <= high; }

// The tests of list types 4-9 on one date (11-16 reuse them on the EXIF-else-file date).
bool PassesDateCode(int code, TDateTime Date, const TLG_DateTestBounds& Bounds) {
  const tw::DateTimeParts d = tw::DecodeDateTime(Date);
  // Type 9 ignores GroupDate and tests each field against its own low and high bound.
  if (code == 9) {
    const tw::DateTimeParts lo = tw::DecodeDateTime(Bounds.RangeStartDate);
    const tw::DateTimeParts hi = tw::DecodeDateTime(Bounds.RangeEndDate);
    // Component by component, not one date range: 25 Feb lies outside 5 Jan..20 Mar (day 25).
    return Between(d.year, lo.year, hi.year) && Between(d.month, lo.month, hi.month) &&
           Between(d.day, lo.day, hi.day);
  }
  // Types 4-8 compare fields with GroupDate: type 5 with a March GroupDate keeps a March picture
  // of any year.
  const tw::DateTimeParts g = tw::DecodeDateTime(Bounds.GroupDate);
  switch (code) {
    case 4:
      return d.year == g.year;
    case 5:
      return d.month == g.month;
    case 6:
      return d.day == g.day;
    case 7:
      return d.year == g.year && d.month == g.month;
    case 8:
      return d.year == g.year && d.month == g.month && d.day == g.day;
    default:
      return false;
  }
}

}  // namespace

TDateTime ExifElseFileDate(TDateTime FileDate, TDateTime ExifFileDate, int MinimumYear,
                           bool& FromExif) {
  // FromExif is written on every call, so callers may pass it uninitialised.
  FromExif = IsPlausibleYear(MinimumYear, ExifFileDate);
  return FromExif ? ExifFileDate : FileDate;
}

bool SameGroup(std::uint8_t Level, TDateTime A, TDateTime B) {
  return SameGroupParts(Level, tw::DecodeDateTime(A), tw::DecodeDateTime(B));
}

bool PassesPick(std::uint8_t Pick, bool Selected, bool Checked) {
  switch (Pick) {
    case 0:
      return Selected;
    case 1:
      return Checked;
    case 2:
      return true;
    default:
      return false;
  }
}

bool PassesListTest(std::uint8_t ListType, TDateTime FileDate, TDateTime ExifFileDate,
                    const TLG_DateTestBounds& Bounds) {
  if (ListType <= 3) return true;
  // Type 10 compares the raw day values, not split fields, so the time of day must match too;
  // 1e-10 days is well under a millisecond.
  if (ListType == 10) {
    const double diff = FileDate - Bounds.GroupDate;
    return diff <= 1e-10 && diff >= -1e-10;
  }
  if (ListType <= 9) return PassesDateCode(ListType, FileDate, Bounds);
  // Types 11-16 shift down by 7 onto 4-9 with the same Bounds: 13 becomes the day test (6) on the
  // EXIF-else-file date.
  if (ListType <= 16) {
    bool fromExif = false;
    return PassesDateCode(ListType - 7,
                          ExifElseFileDate(FileDate, ExifFileDate, Bounds.MinimumYear, fromExif),
                          Bounds);
  }
  return false;
}

void BuildFolderTreeOf(TLG_Shell_Tree_Folders_NodeArray& Nodes,
                       std::span<const TLG_TreeItemFacts> Items, std::uint8_t Level,
                       bool UseFileDate, std::uint8_t Pick, int MinimumYear, TDateTime Today) {
  Nodes.clear();
  // The split dates of the nodes, kept beside them so each comparison decodes only once.
  std::vector<tw::DateTimeParts> nodeParts;
  const bool grouped = Level >= 1 && Level <= 5;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    const TLG_TreeItemFacts& item = Items[i];
    bool fromExif = false;
    const TDateTime date =
        UseFileDate ? item.FileDate
                    : ExifElseFileDate(item.FileDate, item.ExifFileDate, MinimumYear, fromExif);
    const tw::DateTimeParts parts = tw::DecodeDateTime(date);

    // Nodes.size() marks no match. For levels outside 1-5 it stays that way, so every item opens
    // its own node.
    std::size_t node = Nodes.size();
    if (grouped) {
      // k-- > 0 visits Nodes.size()-1 down to 0 without wrapping the unsigned index.
      for (std::size_t k = Nodes.size(); k-- > 0;) {
        if (SameGroupParts(Level, parts, nodeParts[k])) {
          node = k;
          break;
        }
      }
    }
    if (node == Nodes.size()) {
      TLG_Shell_Tree_Folder_Node fresh;
      // The node date goes to the field of its source and Today to the other. With UseFileDate,
      // fromExif stays false, so ExifDate becomes Today.
      fresh.FileDate = fromExif ? Today : date;
      fresh.ExifDate = fromExif ? date : Today;
      fresh.Date = date;
      Nodes.push_back(std::move(fresh));
      nodeParts.push_back(parts);
    }

    if (!PassesPick(Pick, item.Selected, item.Checked)) continue;
    TLG_Shell_Tree_Folder_Node& target = Nodes[node];
    TLG_Shell_Tree_File_Node file;
    file.Date = date;
    (fromExif ? file.ExifDate : file.FileDate) = date;
    // i is the position in Items, so unpicked items still count toward the indices of later items.
    file.Index = int(i);
    target.Files.push_back(file);
    target.FileCount = int(target.Files.size());
  }
}
