/*
 * Runs an editable path box whose text comes from typing with completion, from the program or from
 * a drop. Both AddText and a drop end in the same rule: a known path moves to the top and is
 * selected, and an unknown one is inserted or merely shown. A drop goes from dropEvent through
 * TakeDroppedPaths, which filters by m_drops, to AddText.
 */
#include "AutoCompleteComboBoxEx.h"

#include "FileCompletion.h"
#include "ui/SystemImageList.h"

#include <QAbstractItemView>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

namespace {
constexpr int kMaxDroppedPath = 260;
}

CAutoCompleteComboBoxEx::CAutoCompleteComboBoxEx(QWidget* parent, int mode) : QComboBox(parent), m_mode(mode)
{
  setEditable(true);
  // Pressing Enter must not add items by itself; the list order is kept by AddText.
  setInsertPolicy(QComboBox::NoInsert);
  setAcceptDrops(true);
  // The inner edit would otherwise take drops itself and insert them as plain text, bypassing
  // dropEvent.
  lineEdit()->setAcceptDrops(false);
  m_attached = EnableAutoComplete(lineEdit(), mode == kCompleteFilesOnly     ? kCompleteFilesOnly
                                              : mode == kCompleteFoldersOnly ? kCompleteFoldersOnly
                                                                             : kCompleteFileSystem);
}

void CAutoCompleteComboBoxEx::SetAcceptedDrops(int kinds)
{
  m_drops = kinds;
  setAcceptDrops(kinds != 0);
}

int CAutoCompleteComboBoxEx::FindExact(const QString& text, int start) const
{
  for (int i = qMax(0, start); i < count(); ++i) {
    if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

int CAutoCompleteComboBoxEx::InsertItem(int index, const QString& text, const QIcon& icon)
{
  // An index out of range is clamped, so -1 inserts at the top and 99 in a list of 3 appends at 3.
  // The position used is returned.
  const int at = qBound(0, index, count());
  insertItem(at, icon, text);
  return at;
}

int CAutoCompleteComboBoxEx::AddText(const QString& text, bool add)
{
  if (text.isEmpty())
    return -1;
  const int found = FindExact(text);
  if (found < 0) {
    if (!add) {
      setEditText(text);
      return -1;
    }
    const QIcon icon = QFileInfo::exists(text) ? GetFileIcon(text) : QIcon();
    InsertItem(0, text, icon);
    setCurrentIndex(0);
    return 0;
  }
  // Text, icon and user data are copied before removeItem destroys them. The item keeps its stored
  // spelling, not the letter case just passed in, and it moves up even when add is false.
  const QString itemTextKept = itemText(found);
  const QIcon icon = itemIcon(found);
  const QVariant dataKept = itemData(found);
  removeItem(found);
  InsertItem(0, itemTextKept, icon);
  setItemData(0, dataKept);
  setCurrentIndex(0);
  return 0;
}

int CAutoCompleteComboBoxEx::FitDropDownWidth()
{
  const QFontMetrics metrics(font());
  int widest = 0;
  for (int i = 0; i < count(); ++i)
    widest = qMax(widest, metrics.horizontalAdvance(itemText(i)));
  int width = widest + 2 * metrics.horizontalAdvance(QLatin1Char('W')) + iconSize().width() + 8;
  if (count() > maxVisibleItems())
    width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view()->verticalScrollBar());
  if (const QScreen* shown = screen()) {
    const int left = mapToGlobal(QPoint(0, 0)).x();
    // QRect::right() is the last pixel inside. With right 1919 and left 1500 the limit is 418, so
    // the list ends at 1917, two pixels short of the edge.
    width = qMin(width, shown->availableGeometry().right() - 2 - left + 1);
  }
  // Applied after the screen limit and therefore stronger: the list is not made narrower than the
  // box.
  width = qMax(width, this->width());
  view()->setMinimumWidth(width);
  return width;
}

bool CAutoCompleteComboBoxEx::TakeDroppedPaths(const QStringList& paths)
{
  for (const QString& path : paths) {
    if (path.isEmpty() || path.size() > kMaxDroppedPath)
      continue;
    const QFileInfo info(path);
    // A path that does not exist is neither folder nor file, so it is passed over and the next one
    // is tried.
    const bool wanted = info.isDir() ? (m_drops & kDropFolders) : (info.isFile() && (m_drops & kDropFiles));
    if (!wanted)
      continue;
    // With add off a new path goes to the edit part and leaves the list unchanged.
    AddText(path, false);
    return true;
  }
  return false;
}

void CAutoCompleteComboBoxEx::dragEnterEvent(QDragEnterEvent* event)
{
  // The kind of the dragged items is not checked until the drop; here it is enough that they carry
  // URLs.
  if (m_drops && event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    event->ignore();
}

void CAutoCompleteComboBoxEx::dragMoveEvent(QDragMoveEvent* event)
{
  if (m_drops && event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void CAutoCompleteComboBoxEx::dropEvent(QDropEvent* event)
{
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile())
      paths << QDir::toNativeSeparators(url.toLocalFile());
  }
  if (TakeDroppedPaths(paths)) {
    event->acceptProposedAction();
    activateWindow();
    raise();
  }
}
