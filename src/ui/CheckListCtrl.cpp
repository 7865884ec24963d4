/*
 * Shows a flat list over a CSingleChoiceModel and forwards row calls to it, so the checked row
 * lives in the model and not in the view.
 */
#include "CheckListCtrl.h"

#include "SingleChoiceModel.h"

#include <QHeaderView>

CCheckListCtrl::CCheckListCtrl(QWidget* parent) : QTreeView(parent), m_model(new CSingleChoiceModel(this))
{
  setModel(m_model);
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

int CCheckListCtrl::AddRow(const QString& text)
{
  return m_model->AddRow(text);
}

int CCheckListCtrl::GetCheckedRow() const
{
  return m_model->CheckedRow();
}

void CCheckListCtrl::CheckRow(int row)
{
  m_model->CheckRow(row);
}
