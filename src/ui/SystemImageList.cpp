/*
 * Caches one icon per file type and hands it out by its position in m_icons, with m_indexByType
 * leading from type to position. GetFileIcon goes through GetFileIconIndex to the shared instance,
 * which attaches itself on first use if Attach has not run. Indexes hold until Detach empties both
 * containers; after that the same number may mean another icon.
 */
#include "SystemImageList.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>

// Defined here, where QFileIconProvider is a complete type, as the unique_ptr member needs for
// deletion.
CSystemImageList::CSystemImageList() = default;
CSystemImageList::~CSystemImageList() = default;

CSystemImageList& CSystemImageList::Instance()
{
  static CSystemImageList list;
  return list;
}

int CSystemImageList::Attach()
{
  if (m_provider)
    return 0;
  // The provider draws on the widget style, so a plain QCoreApplication is not enough.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    return -1;
  m_provider = std::make_unique<QFileIconProvider>();
  return 0;
}

void CSystemImageList::Detach()
{
  m_provider.reset();
  m_indexByType.clear();
  m_icons.clear();
}

int CSystemImageList::IconIndex(const QString& path, bool folder)
{
  if (!m_provider && Attach() != 0)
    return -1;
  // Icons follow the file type, as the shell's do: one entry per extension.
  const QFileInfo info(path);
  // The slash keeps folders apart from file keys, which start with a dot: "A.TXT" gives ".txt", a
  // name without extension gives ".".
  const QString key = folder ? QStringLiteral("/folder") : QStringLiteral(".") + info.suffix().toLower();
  if (const auto it = m_indexByType.constFind(key); it != m_indexByType.cend())
    return it.value();
  const QIcon icon = folder ? m_provider->icon(QAbstractFileIconProvider::Folder) : m_provider->icon(info);
  const int index = static_cast<int>(m_icons.size());
  // The fallback is stored too, so a type without an icon is looked up once.
  m_icons.push_back(icon.isNull() ? m_provider->icon(QAbstractFileIconProvider::File) : icon);
  m_indexByType.insert(key, index);
  return index;
}

QIcon CSystemImageList::Icon(int index) const
{
  return index >= 0 && index < m_icons.size() ? m_icons[index] : QIcon();
}

QSize CSystemImageList::IconSize(Kind kind)
{
  return kind == kSmall ? QSize(16, 16) : QSize(32, 32);
}

int GetFileIconIndex(const QString& path, int /*extraFlags*/)
{
  if (path.isEmpty())
    return -1;
  return CSystemImageList::Instance().IconIndex(path, QFileInfo(path).isDir());
}

QIcon GetFileIcon(const QString& path)
{
  return CSystemImageList::Instance().Icon(GetFileIconIndex(path));
}
