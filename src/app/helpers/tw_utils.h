#pragma once
// Small string, path and desktop routines shared by the import application. They hold no
// state and need no window.
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace tw {

// A path that should exist does not. The message is the one shown to the user.
class PathError : public std::runtime_error {
 public:
  explicit PathError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

}  // namespace tw

// Text without its leading run of C ("..jpg" with '.' gives "jpg"; "..." gives "").
QString TrimLeadingChar(const QString& Text, QChar C);

// Path with "/" appended unless it already ends in one; an empty Path stays empty.
QString EnsureTrailingBackslash(const QString& Path);

// Folder + "/DCIM", without looking at the disk.
QString DcimPath(const QString& Folder);

// The camera folder of a card: Folder's sub-folder "DCIM" when there is one, otherwise the first
// (by name) sub-folder whose name is "dcim" in any ASCII case; empty when there is none.
QString FindDcim(const QString& Folder);

// The absolute, lexically cleaned form of an existing path with "/" at its end, each component
// spelt as the directory stores it (this matters on case-insensitive mounts such as FAT cards;
// elsewhere the path comes back as given). Relative paths are taken against the current folder;
// symbolic links are not resolved; a file is accepted. "/" comes back without disk access and an
// empty Path gives an empty string. Throws tw::PathError("Path <path> does not exist!") with the
// whole expanded path (no trailing "/") when any component is missing.
QString GetTruePath(const QString& Path);

// True when Path lies on removable media (card, USB drive, optical disc); see tw::IsRemovablePath.
bool IsRemovableDrive(const QString& Path);

// A user text that becomes part of a file or folder name (subject, description, author): each
// of \ / : * ? " < > |, NUL and every other control character (U+0001..U+001F, U+007F..U+009F)
// replaced by "$", one for one.
QString SanitizeFileName(const QString& Text);

// A separator or date/time pattern of the naming formats: "/" and the control characters become
// "$", one for one. "?" stays (it is a pattern's placeholder) and so does everything else a
// Linux name may hold.
QString SanitizeNamePattern(const QString& Text);

// Part := the text before the first Separator, which is removed from Text with the separator;
// without a Separator, Part := Text and Text becomes empty.
void TakeFirstPart(QString& Text, QChar Separator, QString& Part);

// List := the parts of Text between separators, in order. A trailing separator gives no empty
// last part, two adjacent separators give an empty part, and an empty Text gives no part.
void SplitText(const QString& Text, QChar Separator, QStringList& List);

// Open a file or a web address with the desktop's default handler; open the file manager on a
// folder; open a file in its associated program. Failures are not reported. Paths are passed as
// file URLs, so "#" or "?" in a name stay part of the name.
void ShellOpen(const QString& Target);
void ShellExplore(const QString& Folder);
void ShellOpenFile(const QString& FileName);
