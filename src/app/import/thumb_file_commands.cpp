/*
 * Turns thumbnail commands into file jobs on the shell processor and shows at most one warning per
 * job. The convert, rotate, recycle and copy commands go through RunJob, which clears LastReport_,
 * runs the job (inside RunFileJob when it is set), keeps its report and builds the message with
 * TW_ThumbJobMessage. Convert, rotate and recycle then call Restart; copy opens the chosen folder
 * instead. OpenSelected sorts the selection into openable files and a local report itself, then
 * opens the files through OpenInTurn, which chains one file at a time through the After hook.
 */
#include "app/import/thumb_file_commands.h"

#include <QFileInfo>

#include <algorithm>

#include "app/helpers/thumb_selection_actions.h"
#include "thumbs/core/lumigrid_item_source.h"

namespace {

constexpr int kMaxListedFiles = 10;
// VanishedFiles never checks report sources that start with this prefix on disk.
const QString kDevicePrefix = QStringLiteral("***WIA***");

// Heading, then up to kMaxListedFiles lines, then how many more there were.
QString ListBlock(const QString& Heading, const QStringList& Lines) {
  QString text = Heading;
  // For example, 14 lines give the first 10 and then "... and 4 more."; 10 or fewer lines get no
  // tail.
  const int shown = std::min<int>(kMaxListedFiles, int(Lines.size()));
  for (int i = 0; i < shown; ++i) text += QLatin1Char('\n') + Lines[i];
  if (shown < Lines.size()) text += QStringLiteral("\n... and %1 more.").arg(Lines.size() - shown);
  return text;
}

// The pictures a job skipped because their files were gone by the time it came to them.
QStringList VanishedFiles(const tw::FileJobReport& Report) {
  QStringList files;
  for (const tw::FileJobEntry& entry : Report.Entries()) {
    // Only Skipped entries count here; a skipped file that still exists was left alone on purpose
    // and is not listed.
    if (entry.outcome != tw::FileOutcome::Skipped || entry.source.startsWith(kDevicePrefix))
      continue;
    if (!QFileInfo(entry.source).exists()) files.append(entry.source);
  }
  return files;
}

}  // namespace

QString TW_ThumbJobMessage(const tw::FileJobReport& Report, const QString& FailedHeadline) {
  QStringList blocks;
  const QStringList problems = Report.ProblemMessages();
  if (!problems.isEmpty()) {
    // With no headline, the report's own Summary is used with the same cap; otherwise the
    // headline's %1 takes the number of problems.
    blocks.append(FailedHeadline.isEmpty()
                      ? Report.Summary(kMaxListedFiles)
                      : ListBlock(FailedHeadline.arg(problems.size()), problems));
  }
  const QStringList vanished = VanishedFiles(Report);
  if (!vanished.isEmpty()) {
    blocks.append(ListBlock(
        QStringLiteral("%1 pictures no longer exist and were left alone:").arg(vanished.size()),
        vanished));
  }
  // The blocks are separated by a blank line; with neither block the result is empty, and callers
  // then show nothing.
  return blocks.join(QStringLiteral("\n\n"));
}

TW_ThumbFileCommands::TW_ThumbFileCommands(TLumigridShellProcessor& Shell, TW_UiServices& Ui)
    : Shell_(Shell), Ui_(Ui) {}

QString TW_ThumbFileCommands::RecycleQuestion(int Count) {
  return QStringLiteral("Are you sure you want to Send %1 files to Recycle Bin?").arg(Count);
}

QString TW_ThumbFileCommands::CleanDatabaseQuestion() {
  return QStringLiteral(
      "This will clean database from thumbs whose files no longer exist, do you want to "
      "continue?");
}

void TW_ThumbFileCommands::RunJob(const std::function<tw::FileJobReport()>& Job,
                                  const QString& FailedHeadline) {
  // Cleared first, so a job that never runs its body leaves no report from the previous job
  // behind.
  LastReport_.Clear();
  // The lambda captures by reference, so RunFileJob has to call it before returning; the report is
  // read right after.
  const auto body = [&] { LastReport_ = Job(); };
  if (RunFileJob)
    RunFileJob(body);
  else
    body();
  const QString message = TW_ThumbJobMessage(LastReport_, FailedHeadline);
  if (!message.isEmpty()) Ui_.Message(TW_UserPrompter::Kind::Warning, message);
}

void TW_ThumbFileCommands::Restart() {
  if (StartLoading) StartLoading();
}

void TW_ThumbFileCommands::DuplicateAndConvert(const QString& Ext) {
  RunJob([&] { return Shell_.ConvertFiles(QString(), Ext, 1, 2); }, {});
  Restart();
}

void TW_ThumbFileCommands::RotateMarkedNow() {
  RunJob([&] { return Shell_.ApplyRotations(3, 2); }, {});
  Restart();
}

bool TW_ThumbFileCommands::RecycleSelected() {
  // Without a browser the count is 0, and the question is still asked.
  const int count = Shell_.Browser ? int(Shell_.Browser->SelectedItems().size()) : 0;
  if (Ui_.Question(RecycleQuestion(count), false) != TW_UserPrompter::Answer::Yes) return false;
  RunJob([&] { return Shell_.RecycleFiles(1, 2); },
         QStringLiteral("%1 files could not be moved to the trash."));
  Restart();
  return true;
}

QString TW_ThumbFileCommands::CopySelectedToFolder(TW_FolderChoice Choice) {
  Choice.Title = QStringLiteral("Choose Destination Folder");
  const QString folder = Ui_.ChooseFolder(Choice);
  if (folder.isEmpty()) return {};
  RunJob([&] { return Shell_.ShellCopyFiles(folder, 1, 2); }, {});
  // The folder is opened even when some files failed, and unlike the other jobs no Restart
  // follows.
  Ui_.Explore(folder);
  return folder;
}

void TW_ThumbFileCommands::OpenSelected() {
  if (!Shell_.Browser) return;
  // The names are taken now: the pauses run the event loop, and the selection may change.
  QStringList files;
  tw::FileJobReport left;
  for (const TThumbEx* item : Shell_.Browser->SelectedItems()) {
    // Camera items are added as Failed with a message. Missing files are added as Skipped, so
    // VanishedFiles lists them when the path no longer exists.
    if (item->IsDeviceItem)
      left.Add(item->FileName, {}, tw::FileOutcome::Failed,
               QStringLiteral("\"%1\" is on the camera; import it to open it").arg(item->FileName));
    else if (!QFileInfo(item->FileName_Full).isFile())
      left.Add(item->FileName_Full, {}, tw::FileOutcome::Skipped,
               QStringLiteral("\"%1\" no longer exists").arg(item->FileName_Full));
    else
      files.append(item->FileName_Full);
  }
  const QString message = TW_ThumbJobMessage(left, QStringLiteral("%1 pictures cannot be opened:"));
  if (!message.isEmpty()) Ui_.Message(TW_UserPrompter::Kind::Warning, message);
  // The pauses are sized by the files that will actually open, not by the whole selection.
  OpenInTurn(files, TW_OpenPauses(int(files.size())), 0);
}

void TW_ThumbFileCommands::OpenInTurn(const QStringList& Files, const QList<int>& Pauses,
                                      int Index) {
  if (Index >= Files.size()) return;
  Ui_.OpenFile(Files[Index]);
  // A pause follows Files[Index] only when Pauses has an entry at Index; otherwise the chain ends
  // here.
  if (Index >= Pauses.size()) return;  // a single picture: no pause
  // Files and Pauses are captured by value because the caller's lists may be gone when a timer
  // later fires the next step.
  auto next = [this, Files, Pauses, Index] { OpenInTurn(Files, Pauses, Index + 1); };
  // Without After, next runs at once, so the chain recurses one level per file.
  if (After)
    After(Pauses[Index], next);
  else
    next();
}

bool TW_ThumbFileCommands::CleanDatabase(const std::function<void()>& Clean) {
  if (Ui_.Question(CleanDatabaseQuestion(), false) != TW_UserPrompter::Answer::Yes) return false;
  // After a Yes, a null Clean still leads to the Restart.
  if (Clean) Clean();
  Restart();
  return true;
}
