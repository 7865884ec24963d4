#pragma once

#include <QHash>
#include <QIcon>
#include <QSize>
#include <QString>
#include <QVector>

#include <memory>

class QFileIconProvider;

// The desktop's file-type icons, handed out by index so that list rows can
// keep a small number instead of an icon. One per process, attached at
// start-up.
class CSystemImageList final {
 public:
  enum Kind { kLarge = 0, kSmall = 1 };

  static CSystemImageList& Instance();

  // 0, or -1 when there is no GUI application to ask for icons.
  int Attach();
  void Detach();
  bool IsAttached() const { return m_provider != nullptr; }

  // Index of the icon for a file of that name or a folder; -1 when not attached.
  int IconIndex(const QString& path, bool folder);
  QIcon Icon(int index) const;
  static QSize IconSize(Kind kind);

 private:
  CSystemImageList();
  ~CSystemImageList();

  std::unique_ptr<QFileIconProvider> m_provider;
  QHash<QString, int> m_indexByType;
  QVector<QIcon> m_icons;
};

// The icon index of a path: a folder icon when it is an existing folder,
// else the icon of its file type (the file need not exist). -1 on failure.
int GetFileIconIndex(const QString& path, int extraFlags = 0);
// The icon itself; a null icon on failure.
QIcon GetFileIcon(const QString& path);
