#pragma once
// The shell processor of the thumbnail grid: holds the current naming formats, builds target
// file and folder names, chooses the pictures of an operation and groups them into
// destination folders. The grid creates exactly one and keeps it for its whole life; the file
// operations, rotation and conversion are added beside these in their own files.
// Everything runs on the main thread.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "platform/datetime.h"
#include "platform/file_job_report.h"
#include "thumbs/core/destination_tree.h"
#include "thumbs/core/lumigrid_item_source.h"
#include "thumbs/core/shell_rename_formats.h"
#include "thumbs/core/shell_save_parameters.h"

class TLumigridShellProcessor {
 public:
  // Owner is the grid whose items are named and processed (may be null in tests of the pure
  // naming; item lookups then find nothing).
  explicit TLumigridShellProcessor(TLumigridItemSource* Owner = nullptr);

  TLumigridItemSource* Browser = nullptr;  // not owned
  bool Aborted = true;                     // abort flag of the file operations
  TLG_Shell_FolderRenameFormat FolderRenameFormat;  // current, placeholders resolved
  TLG_Shell_FileRenameFormat FileRenameFormat;      // current, placeholders resolved
  TLG_Shell_FileRenameFormat DefaultFileRenameFormat;      // factory, unresolved
  TLG_Shell_FolderRenameFormat DefaultFolderRenameFormat;  // factory, unresolved
  int MinimumYear = 1970;  // an EXIF date counts only from this year on
  TDateTime GroupDate = 0;       // date compared by the list types 4-16
  TDateTime RangeStartDate = 0;  // bounds of list types 9 and 16
  TDateTime RangeEndDate = 0;

  std::function<void(TLumigridShellProcessor* Sender, int Percent)> OnProgress;
  // The title of the running file job for its progress display ("Copy Files To " + folder,
  // "Send Files To Recycle Bin"); empty for jobs without a title of their own and between jobs.
  QString JobCaption;
  std::function<void(const QString& OldName, const QString& NewName)> OnFileMoved;
  std::function<void(const QString& OldName, const QString& NewName)> OnFileCopied;
  // Copies (and moves to another device) are made on other threads and synced together: the
  // finished ones are made final, and reported, once the oldest has waited this long. Each
  // time costs one sync of the file system and of the target folder; 0 makes every copy final
  // before the next one starts.
  int CopiesReportedAfterMs = 200;
  // A file rewritten in place by ApplyRotations or by the grid's information window (its
  // texts saved): same name, new content (and a new inode).
  std::function<void(const QString& FileName)> OnFileRewritten;

  void SetFileRenameFormat(const TLG_Shell_FileRenameFormat& Format);
  void SetFolderRenameFormat(const TLG_Shell_FolderRenameFormat& Format);
  TLG_Shell_FileRenameFormat ResolveFileFormat(const TLG_Shell_FileRenameFormat& Format) const;
  TLG_Shell_FolderRenameFormat ResolveFolderFormat(const TLG_Shell_FolderRenameFormat& Format) const;

  // Full target path of SourceFile (a visible item's full name). UseCurrent: FileRenameFormat,
  // else Format exactly as passed. Serial number Index + 1. Empty when the target is refused
  // (relative folder, or a path outside TargetFolder); see BuildTargetFileName in
  // name_building.h. A source that is no visible item is dated from the file on disk.
  QString BuildTargetFileName(bool UseCurrent, const QString& SourceFile,
                              const QString& TargetFolder, int Index,
                              const TLG_Shell_FileRenameFormat& Format, bool MakeUnique) const;

  // Fills Node.Folder and Node.PathParts from Node.Date. False (both left empty) when the
  // folder is refused; see BuildFolderName.
  bool BuildTargetFolder(TLG_Shell_Tree_Folder_Node& Node, bool UseCurrent,
                         const QString& BaseFolder,
                         const TLG_Shell_FolderRenameFormat& Format) const;

  // Example texts of the import confirmation. Without UseCurrent, Format is resolved first.
  QString PreviewFileName(bool UseCurrent, const TLG_Shell_FileRenameFormat& Format) const;
  QString PreviewFolderName(bool UseCurrent, const TLG_Shell_FolderRenameFormat& Format) const;

  // List := the names of the items that ListType walks and keeps and Pick picks: a file's full
  // name, or "***WIA***" + its all-items position for a device picture.
  void CollectFiles(QStringList& List, std::uint8_t ListType, std::uint8_t Pick) const;

  // Nodes := the date groups of the visible items at Level (see destination_tree.h).
  void BuildFolderTree(TLG_Shell_Tree_Folders_NodeArray& Nodes, std::uint8_t Level,
                       bool UseFileDate, std::uint8_t Pick) const;

  // The current local date at midnight.
  static TDateTime Today();
  // What the grouping reads of each item (dates and flags), in the items' order; a null item
  // gives empty facts.
  static std::vector<TLG_TreeItemFacts> TreeFactsOf(const QList<TThumbEx*>& Items);

  // ---- File operations (lumigrid_file_ops.cpp), rotation and conversion
  // (lumigrid_rotation.cpp). Each chooses its files with CollectFiles, goes on past a failed
  // file and returns what happened to every file; none ever replaces an existing file.
  TLG_Shell_SaveParameters DefaultSaveParameters = ImagingDefaultSaveParameters();
  TLG_Shell_SaveParameters SaveParameters = DefaultSaveParameters;  // conversions start here

  // Moves (copies) the chosen pictures into Folder under their new names; Folder must be an
  // absolute path (an empty or relative one is refused and nothing happens).
  tw::FileJobReport MoveFiles(bool UseCurrent, bool AddFileTypeFolder,
                              const TLG_Shell_FileRenameFormat& FileFormat,
                              const TLG_Shell_FolderRenameFormat& FolderFormat,
                              const QString& Folder, std::uint8_t ListType, std::uint8_t Pick);
  tw::FileJobReport CopyFiles(bool UseCurrent, bool AddFileTypeFolder,
                              const TLG_Shell_FileRenameFormat& FileFormat,
                              const TLG_Shell_FolderRenameFormat& FolderFormat,
                              const QString& Folder, std::uint8_t ListType, std::uint8_t Pick);
  // The trash and the plain copy into a folder run like the other jobs: progress after each
  // file, an abort stops before the next one, and JobCaption names the job.
  tw::FileJobReport RecycleFiles(std::uint8_t ListType, std::uint8_t Pick);
  tw::FileJobReport ShellCopyFiles(const QString& Folder, std::uint8_t ListType,
                                   std::uint8_t Pick);
  // A running file job stops before its next file.
  void Abort();

  tw::FileJobReport ApplyRotations(std::uint8_t ListType, std::uint8_t Pick);
  tw::FileJobReport ConvertFiles(const QString& Folder, const QString& Ext,
                                 std::uint8_t ListType, std::uint8_t Pick);
  // 0 turned, 1 error (the file unchanged; *Detail says why), 2 the JPEG data is damaged, so
  // the file stays unchanged and a turned BMP copy was written as by RotateByDecoding. Angle
  // 90 turns clockwise, any other counter-clockwise.
  std::uint8_t RotateJpegLossless(const QString& FileName, int Angle,
                                  QString* Detail = nullptr);
  // Angle counts counter-clockwise. 0 turned in place; 1 error (the file unchanged; *Detail
  // says why); 2 a turned BMP copy was written beside it and added to the grid (*Detail is
  // its path), the file itself unchanged: a file that could not be rewritten keeping all it
  // holds, or whose data the decoder found damaged.
  std::uint8_t RotateByDecoding(const QString& FileName, int Angle, QString* Detail = nullptr);
};
