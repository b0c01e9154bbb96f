#include "platform/camera/gphoto2_camera.h"

#include "platform/camera/camera_image.h"
#include "platform/camera/new_file_writer.h"

#include <gphoto2/gphoto2.h>

#include <QFile>
#include <QStringList>

#include <algorithm>

#include <unistd.h>

namespace tw {
namespace {

// Folder trees deeper than this are not walked: a driver that follows a looping link on
// its storage must not make a browse run forever.
constexpr int kMaxFolderDepth = 32;

void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}

QByteArray Utf8(const QString& text) { return text.toUtf8(); }

// A name a device lists must be one plain name: these become local file names and folder
// paths later, so a bogus "", ".", ".." or a name with a slash is never passed on.
bool IsPlainName(const char* name) {
  if (!name) return false;
  const QByteArray text(name);
  return !text.isEmpty() && text != "." && text != ".." && !text.contains('/');
}

QByteArray JoinFolder(const QByteArray& folder, const char* child) {
  QByteArray out = folder;
  if (!out.endsWith('/')) out += '/';
  return out + child;
}

// True when a name's bytes are UTF-8 text that gives the same bytes back. Every later call
// names the item by its text again (Utf8), so only such a name reaches the same file.
bool IsText(const QByteArray& bytes) { return QString::fromUtf8(bytes).toUtf8() == bytes; }

// The plain names of a libgphoto2 list: those that are text, in case-insensitive order (exact
// order between names that differ only in case), so that a browse does not depend on the
// order in which a driver happens to read its storage; and those that are not, as bytes.
struct PlainNames {
  QStringList text;
  QList<QByteArray> notText;
};

PlainNames SortedPlainNames(CameraList* list) {
  PlainNames names;
  const int count = gp_list_count(list);
  for (int i = 0; i < count; ++i) {
    const char* name = nullptr;
    if (gp_list_get_name(list, i, &name) < GP_OK || !IsPlainName(name)) continue;
    const QByteArray bytes(name);
    if (IsText(bytes))
      names.text << QString::fromUtf8(bytes);
    else
      names.notText << bytes;
  }
  std::sort(names.text.begin(), names.text.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}

// Owns a CameraList for the length of a scope.
class ListHolder {
 public:
  ListHolder() { gp_list_new(&list_); }
  ~ListHolder() {
    if (list_) gp_list_free(list_);
  }
  CameraList* get() const { return list_; }

 private:
  CameraList* list_ = nullptr;
};

// Owns a CameraFile for the length of a scope.
class FileHolder {
 public:
  ~FileHolder() {
    if (file_) gp_file_unref(file_);
  }
  CameraFile** out() { return &file_; }
  CameraFile* get() const { return file_; }

 private:
  CameraFile* file_ = nullptr;
};

}  // namespace

Gphoto2Camera::Gphoto2Camera(const QString& model, const QString& port)
    : model_(model), port_(port) {}

Gphoto2Camera::~Gphoto2Camera() {
  if (camera_) {
    gp_camera_exit(camera_, context_);
    gp_camera_unref(camera_);
  }
  if (context_) gp_context_unref(context_);
}

void Gphoto2Camera::OnDriverError(GPContext*, const char* text, void* self) {
  auto* camera = static_cast<Gphoto2Camera*>(self);
  if (camera->driverMessage_.isEmpty()) camera->driverMessage_ = QString::fromUtf8(text).trimmed();
}

QString Gphoto2Camera::Describe(int code) const {
  QString text = QString::fromUtf8(gp_result_as_string(code));
  if (!driverMessage_.isEmpty() && driverMessage_ != text)
    text += QStringLiteral(" (") + driverMessage_ + QLatin1Char(')');
  return text;
}

std::unique_ptr<Gphoto2Camera> Gphoto2Camera::Open(const QString& model, const QString& port,
                                                   QString* error) {
  std::unique_ptr<Gphoto2Camera> self(new Gphoto2Camera(model, port));
  const QString what = QStringLiteral("\"%1\" on \"%2\"").arg(model, port);
  self->context_ = gp_context_new();
  if (!self->context_) {
    SetError(error, QStringLiteral("Cannot open the camera %1: out of memory").arg(what));
    return nullptr;
  }
  gp_context_set_error_func(self->context_, &Gphoto2Camera::OnDriverError, self.get());

  CameraAbilitiesList* abilitiesList = nullptr;
  gp_abilities_list_new(&abilitiesList);
  int result = gp_abilities_list_load(abilitiesList, self->context_);
  const int modelIndex =
      result < GP_OK ? result
                     : gp_abilities_list_lookup_model(abilitiesList, Utf8(model).constData());
  CameraAbilities abilities{};
  if (modelIndex >= 0) result = gp_abilities_list_get_abilities(abilitiesList, modelIndex, &abilities);
  gp_abilities_list_free(abilitiesList);
  if (modelIndex < 0 || result < GP_OK) {
    SetError(error, QStringLiteral("Cannot open the camera %1: %2")
                        .arg(what, self->Describe(modelIndex < 0 ? modelIndex : result)));
    return nullptr;
  }

  // A "disk:<folder>" port is not enumerated; looking its path up adds an entry for it.
  GPPortInfoList* portList = nullptr;
  gp_port_info_list_new(&portList);
  result = gp_port_info_list_load(portList);
  const int portIndex =
      result < GP_OK ? result : gp_port_info_list_lookup_path(portList, Utf8(port).constData());
  GPPortInfo portInfo{};
  if (portIndex >= 0) result = gp_port_info_list_get_info(portList, portIndex, &portInfo);
  if (portIndex < 0 || result < GP_OK) {
    gp_port_info_list_free(portList);
    SetError(error, QStringLiteral("Cannot open the camera %1: %2")
                        .arg(what, self->Describe(portIndex < 0 ? portIndex : result)));
    return nullptr;
  }

  result = gp_camera_new(&self->camera_);
  if (result >= GP_OK) result = gp_camera_set_abilities(self->camera_, abilities);
  if (result >= GP_OK) result = gp_camera_set_port_info(self->camera_, portInfo);
  // The port info points into the list: free it only after the camera copied what it needs.
  gp_port_info_list_free(portList);
  if (result >= GP_OK) {
    self->ClearDriverMessage();
    result = gp_camera_init(self->camera_, self->context_);
  }
  if (result < GP_OK) {
    SetError(error, QStringLiteral("Cannot open the camera %1: %2").arg(what, self->Describe(result)));
    if (self->camera_) {
      gp_camera_unref(self->camera_);
      self->camera_ = nullptr;
    }
    return nullptr;
  }
  if (error) error->clear();
  return self;
}

void Gphoto2Camera::Walk(const QByteArray& folder, bool folderIsText, int depth,
                         std::vector<CameraItemRef>& out, QString* firstError, int* skipped) {
  const auto fail = [&](int code) {
    if (firstError->isEmpty())
      *firstError = QStringLiteral("Cannot list the camera folder \"%1\": %2")
                        .arg(QString::fromUtf8(folder), Describe(code));
  };
  ListHolder files;
  ClearDriverMessage();
  int result = gp_camera_folder_list_files(camera_, folder.constData(), files.get(), context_);
  if (result < GP_OK) {
    fail(result);
  } else {
    const PlainNames names = SortedPlainNames(files.get());
    if (folderIsText) {
      const QString folderText = QString::fromUtf8(folder);
      for (const QString& name : names.text) out.push_back({folderText, name});
      *skipped += int(names.notText.size());
    } else {
      // Below a folder whose name is not text every file is out of reach by text.
      *skipped += int(names.text.size() + names.notText.size());
    }
  }
  if (depth >= kMaxFolderDepth) return;
  ListHolder folders;
  ClearDriverMessage();
  result = gp_camera_folder_list_folders(camera_, folder.constData(), folders.get(), context_);
  if (result < GP_OK) {
    fail(result);
    return;
  }
  // Folders that are not text are still walked (by their bytes), to count what they hold.
  const PlainNames names = SortedPlainNames(folders.get());
  for (const QString& name : names.text)
    Walk(JoinFolder(folder, name.toUtf8().constData()), folderIsText, depth + 1, out, firstError,
         skipped);
  for (const QByteArray& name : names.notText)
    Walk(JoinFolder(folder, name.constData()), false, depth + 1, out, firstError, skipped);
}

std::vector<CameraItemRef> Gphoto2Camera::ListItems(QString* error, int* skippedNames) {
  // The root of libgphoto2's file system holds every storage of the camera.
  std::vector<CameraItemRef> items;
  QString firstError;
  int skipped = 0;
  Walk(QByteArrayLiteral("/"), true, 0, items, &firstError, &skipped);
  if (error) *error = firstError;
  if (skippedNames) *skippedNames = skipped;
  return items;
}

CameraItemFacts Gphoto2Camera::Facts(const CameraItemRef& item, QString* error) {
  CameraItemFacts facts;
  SplitCameraFileName(item.name, &facts.name, &facts.extension);
  QString ignored;
  SplitCameraFileName(item.Path(), &facts.fullName, &ignored);

  CameraFileInfo info{};
  ClearDriverMessage();
  const int result = gp_camera_file_get_info(camera_, Utf8(item.folder).constData(),
                                             Utf8(item.name).constData(), &info, context_);
  if (result < GP_OK) {
    SetError(error, QStringLiteral("Cannot read \"%1\" on the camera: %2")
                        .arg(item.Path(), Describe(result)));
    return facts;
  }
  const CameraFileInfoFile& file = info.file;
  if ((file.fields & GP_FILE_INFO_MTIME) && file.mtime > 0)
    facts.time = FromUnixTime(static_cast<qint64>(file.mtime));
  if (file.fields & GP_FILE_INFO_SIZE) facts.size = static_cast<qint64>(file.size);
  if (file.fields & GP_FILE_INFO_WIDTH) facts.width = static_cast<int>(file.width);
  if (file.fields & GP_FILE_INFO_HEIGHT) facts.height = static_cast<int>(file.height);
  if (error) error->clear();
  return facts;
}

bool Gphoto2Camera::ReadWhole(const CameraItemRef& item, int fileType, QByteArray* data,
                              QString* error) {
  FileHolder file;
  int result = gp_file_new(file.out());
  if (result >= GP_OK) {
    ClearDriverMessage();
    result = gp_camera_file_get(camera_, Utf8(item.folder).constData(),
                                Utf8(item.name).constData(), static_cast<CameraFileType>(fileType),
                                file.get(), context_);
  }
  const char* bytes = nullptr;
  unsigned long size = 0;
  if (result >= GP_OK) result = gp_file_get_data_and_size(file.get(), &bytes, &size);
  if (result < GP_OK) {
    SetError(error, QStringLiteral("Cannot fetch \"%1\" from the camera: %2")
                        .arg(item.Path(), Describe(result)));
    return false;
  }
  *data = QByteArray(bytes, static_cast<qsizetype>(size));
  return true;
}

QImage Gphoto2Camera::Thumbnail(const CameraItemRef& item) {
  // Many files carry no preview (the folder driver answers with a misleading "could not
  // open" error then): every failure simply means "no thumbnail".
  QByteArray data;
  if (!ReadWhole(item, GP_FILE_TYPE_PREVIEW, &data, nullptr)) return {};
  return camera_detail::DecodeCameraImage(data);
}

QImage Gphoto2Camera::TransferToImage(const CameraItemRef& item, QString* error) {
  QByteArray data;
  if (!ReadWhole(item, GP_FILE_TYPE_NORMAL, &data, error)) return {};
  const QImage image = camera_detail::DecodeCameraImage(data);
  if (image.isNull()) {
    SetError(error, QStringLiteral("Cannot decode \"%1\" from the camera").arg(item.Path()));
    return {};
  }
  if (error) error->clear();
  return image;
}

bool Gphoto2Camera::TransferToFile(const CameraItemRef& item, const QString& localPath,
                                   QString* error) {
  // The camera's size is what the local copy is checked against before anyone may delete
  // the picture from the camera.
  CameraFileInfo info{};
  ClearDriverMessage();
  int result = gp_camera_file_get_info(camera_, Utf8(item.folder).constData(),
                                       Utf8(item.name).constData(), &info, context_);
  if (result < GP_OK) {
    SetError(error, QStringLiteral("Cannot fetch \"%1\" from the camera: %2")
                        .arg(item.Path(), Describe(result)));
    return false;
  }
  const qint64 expectedSize =
      (info.file.fields & GP_FILE_INFO_SIZE) ? static_cast<qint64>(info.file.size) : -1;
  const qint64 mtime =
      (info.file.fields & GP_FILE_INFO_MTIME) && info.file.mtime > 0 ? info.file.mtime : -1;

  const auto fill = [&](int fd, QString* fillError) {
    // libgphoto2 closes the descriptor it is given when the file is freed: give it its own.
    const int ownFd = ::dup(fd);
    if (ownFd < 0) {
      *fillError = QStringLiteral("Cannot write \"%1\"").arg(localPath);
      return false;
    }
    FileHolder file;
    int code = gp_file_new_from_fd(file.out(), ownFd);
    if (code < GP_OK) {
      ::close(ownFd);
    } else {
      ClearDriverMessage();
      code = gp_camera_file_get(camera_, Utf8(item.folder).constData(),
                                Utf8(item.name).constData(), GP_FILE_TYPE_NORMAL, file.get(),
                                context_);
    }
    if (code < GP_OK) {
      *fillError = QStringLiteral("Cannot fetch \"%1\" from the camera: %2")
                       .arg(item.Path(), Describe(code));
      return false;
    }
    return true;
  };
  if (!camera_detail::WriteNewFile(localPath, fill, expectedSize, mtime, error)) return false;
  if (error) error->clear();
  return true;
}

bool Gphoto2Camera::Delete(const CameraItemRef& item, QString* error) {
  ClearDriverMessage();
  const int result = gp_camera_file_delete(camera_, Utf8(item.folder).constData(),
                                           Utf8(item.name).constData(), context_);
  if (result < GP_OK) {
    SetError(error, QStringLiteral("Cannot delete \"%1\" from the camera: %2")
                        .arg(item.Path(), Describe(result)));
    return false;
  }
  if (error) error->clear();
  return true;
}

}  // namespace tw
