/*
 * Converts "|"-separated filter text into Qt name filters and runs a file dialog with them. The
 * constructor converts the filters, the setters adjust the rest, and DoModal builds a new dialog
 * each time, then stores the chosen paths and filter for the readers. NextSelectedPath walks those
 * stored paths.
 */
#include "FileSelectDlg.h"

#include "ui/PlainFileSystemModel.h"

#include <QFileDialog>
#include <QPointer>

QStringList ToQtNameFilters(const QString& filterText)
{
  QStringList filters;
  const QStringList pieces = filterText.split(QLatin1Char('|'));
  // Takes name and pattern in pairs; a last piece without a partner is ignored.
  // "Video|*.ts;*.m2ts|All|*.*||" splits into six pieces: the first two pairs give "Video (*.ts
  // *.m2ts)" and "All (*)", and the empty third pair stops the loop.
  for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
    const QString name = pieces[i].trimmed();
    const QString patternText = pieces[i + 1].trimmed();
    // An empty name ends the list ("||").
    if (name.isEmpty() || patternText.isEmpty())
      break;
    QStringList patterns;
    for (const QString& piece : patternText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString pattern = piece.trimmed();
      patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    const QString joined = patterns.join(QLatin1Char(' '));
    const QString shown = QStringLiteral("(%1)").arg(patternText);
    QString filter = name;
    // The dialog reads the patterns from the last parentheses.
    if (name.endsWith(shown))
      filter = name.left(name.size() - shown.size()).trimmed();
    filters << QStringLiteral("%1 (%2)").arg(filter, joined);
  }
  return filters;
}

CFileSelectDlg::CFileSelectDlg(bool open, const QString& defaultExtension, const QString& fileName,
                               const QString& filter, QWidget* parent)
    : m_open(open),
      m_defaultExtension(defaultExtension),
      m_fileName(fileName),
      m_filters(ToQtNameFilters(filter)),
      m_parent(parent)
{
}

CFileSelectDlg::~CFileSelectDlg() = default;

int CFileSelectDlg::DoModal()
{
  // The dialog's own icons would look files up by content, which blocks on a pipe or a device.
  CPlainFileIconProvider icons;
  // exec() runs a nested event loop in which the parent, and the dialog with it, may be destroyed.
  // The QPointer then turns null, which is checked before the dialog is used again. The icon
  // provider above stays owned by this function and outlives the dialog.
  QPointer<QFileDialog> dialog = new QFileDialog(m_parent, m_title, m_folder);
  dialog->setIconProvider(&icons);
  dialog->setObjectName(QStringLiteral("fileSelectDialog"));
  dialog->setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  if (m_open)
    dialog->setFileMode(m_multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  else
    dialog->setFileMode(QFileDialog::AnyFile);
  if (!m_defaultExtension.isEmpty())
    dialog->setDefaultSuffix(m_defaultExtension);
  if (!m_filters.isEmpty()) {
    dialog->setNameFilters(m_filters);
    // The index is 1-based: with three filters, 3 selects m_filters[2], while 0 or 4 falls back to
    // the first.
    const int index = m_filterIndex >= 1 && m_filterIndex <= m_filters.size() ? m_filterIndex : 1;
    dialog->selectNameFilter(m_filters[index - 1]);
  }
  if (!m_fileName.isEmpty())
    dialog->selectFile(m_fileName);
  m_dialog = dialog;
  const int result = dialog->exec();
  m_dialog = nullptr;
  if (!dialog)
    return QDialog::Rejected;
  // After a cancel, the paths and filter index from before stay as they were.
  if (result == QDialog::Accepted) {
    m_paths = dialog->selectedFiles();
    const qsizetype filterIndex = m_filters.indexOf(dialog->selectedNameFilter());
    if (filterIndex >= 0)
      m_filterIndex = int(filterIndex) + 1;
  }
  delete dialog;
  return result == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

QString CFileSelectDlg::NextSelectedPath(int& position) const
{
  // With two paths, position goes 0, 1, -1 as they are read. An empty list turns 0 into -1 at once
  // and returns an empty string.
  if (position < 0 || position >= m_paths.size()) {
    position = -1;
    return {};
  }
  const QString path = m_paths[position];
  position = position + 1 < m_paths.size() ? position + 1 : -1;
  return path;
}
