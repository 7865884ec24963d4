#pragma once

#include <QAbstractFileIconProvider>
#include <QFileSystemModel>
#include <QIcon>

// Icons and type names told from what kind of entry a path is (folder, file,
// drive), never from its content. The desktop's provider looks a file's type
// up by reading it, and reading a pipe, a device or a file on a stalled
// network mount blocks the thread that asked.
class CPlainFileIconProvider final : public QAbstractFileIconProvider {
 public:
  // Call on the user-interface thread: the icons come from the style.
  CPlainFileIconProvider();

  QIcon icon(IconType type) const override;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;

 private:
  QIcon m_folder;
  QIcon m_file;
  QIcon m_drive;
  QIcon m_computer;
};

namespace plain_model_detail {
// Built before the model and destroyed after it, so the model never holds a
// dangling provider.
struct ProviderHolder {
  CPlainFileIconProvider provider;
};
}  // namespace plain_model_detail

// A file-system model that never opens the files it lists: the folder trees
// and the path completions of the program.
class CPlainFileSystemModel final : private plain_model_detail::ProviderHolder, public QFileSystemModel {
 public:
  explicit CPlainFileSystemModel(QObject* parent = nullptr);
  ~CPlainFileSystemModel() override;
  Q_DISABLE_COPY_MOVE(CPlainFileSystemModel)

  CPlainFileIconProvider* PlainIconProvider() { return &provider; }
};
