/*
 * Supplies a file-system model with icons and type names chosen from the kind of entry alone. The
 * provider fetches four style icons once, when it is built, and answers later requests from those
 * copies. The model registers its own provider in its constructor, which works because the base
 * holding the provider is constructed before QFileSystemModel.
 */
#include "PlainFileSystemModel.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

CPlainFileIconProvider::CPlainFileIconProvider()
{
  if (QStyle* style = QApplication::style()) {
    m_folder = style->standardIcon(QStyle::SP_DirIcon);
    m_file = style->standardIcon(QStyle::SP_FileIcon);
    m_drive = style->standardIcon(QStyle::SP_DriveHDIcon);
    m_computer = style->standardIcon(QStyle::SP_ComputerIcon);
  }
}

QIcon CPlainFileIconProvider::icon(IconType type) const
{
  switch (type) {
    case Computer:
      return m_computer;
    case Drive:
    case Network:
      return m_drive;
    case Desktop:
    case Trashcan:
    case Folder:
      return m_folder;
    case File:
    default:
      return m_file;
  }
}

QIcon CPlainFileIconProvider::icon(const QFileInfo& info) const
{
  // Only what a stat of the path tells: no content, no desktop database.
  if (info.isRoot())
    return m_drive;
  // The root test has to come first, because a root is a directory too and would otherwise get the
  // folder icon.
  return info.isDir() ? m_folder : m_file;
}

QString CPlainFileIconProvider::type(const QFileInfo& info) const
{
  if (info.isRoot())
    return QStringLiteral("Drive");
  if (info.isDir())
    return QStringLiteral("Folder");
  // Just the part after the last dot counts: archive.tar.gz becomes "GZ File".
  const QString suffix = info.suffix();
  return suffix.isEmpty() ? QStringLiteral("File") : QStringLiteral("%1 File").arg(suffix.toUpper());
}

CPlainFileSystemModel::CPlainFileSystemModel(QObject* parent) : QFileSystemModel(parent)
{
  setIconProvider(&provider);
}

CPlainFileSystemModel::~CPlainFileSystemModel() = default;
