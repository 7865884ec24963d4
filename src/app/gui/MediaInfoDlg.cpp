/*
 * Shows what a task knows about its source and its converted file in two lists side by side. The
 * constructor takes one snapshot of the task's media details into m_info, builds both sides with
 * the same helper, fills them and then sets the column widths. Copy builds its text from that
 * snapshot too, so a task that moves on while the dialog is open changes neither the lists nor the
 * copied text.
 */
#include "MediaInfoDlg.h"

#include "MediaInfoRowsModel.h"
#include "engine/task/ConvertTask.h"
#include "ui/CXListCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Pixels for the property names; the value column gets what is left of the list's width.
constexpr int kNameColumnWidth = 96;

}  // namespace

CMediaInfoDlg::CMediaInfoDlg(const CConvertTask& task, QWidget* parent)
    : CCXDialog(parent), m_info(DescribeTaskMedia(task))
{
  setObjectName(QStringLiteral("mediaInfoDialog"));
  setWindowTitle(QStringLiteral("Media Info"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(14, 14, 14, 12);
  layout->setSpacing(10);
  auto* sides = new QHBoxLayout;
  sides->setSpacing(12);
  auto* inputColumn = new QVBoxLayout;
  auto* outputColumn = new QVBoxLayout;
  m_input = MakeSide("Input", "input", this, inputColumn);
  m_output = MakeSide("Output", "output", this, outputColumn);
  sides->addLayout(inputColumn, 1);
  sides->addLayout(outputColumn, 1);
  layout->addLayout(sides, 1);

  m_copy = new QPushButton(QStringLiteral("Copy"), this);
  m_copy->setObjectName(QStringLiteral("copyButton"));
  // Without this, Copy would become the default button whenever it has the focus, and Enter would
  // copy instead of closing the dialog.
  m_copy->setAutoDefault(false);
  m_copy->setMinimumWidth(84);
  AddTool(m_copy, QStringLiteral("Copy the information of both files as text"));
  connect(m_copy, &QPushButton::clicked, this, &CMediaInfoDlg::CopyToClipboard);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
  close->setObjectName(QStringLiteral("closeButton"));
  close->setMinimumWidth(84);
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(m_copy);
  buttonRow->addStretch(1);
  buttonRow->addWidget(buttons);
  layout->addLayout(buttonRow);

  FillSide(m_input, m_info.input);
  FillSide(m_output, m_info.output);
  // An output not written yet says so instead of showing an empty list.
  if (!m_info.output.valid) {
    // Read once into a local, so both comparisons see the same state even if the task moves on in
    // between.
    const int state = task.state.load();
    const bool running = state == kStateStarting || state == kStateRunning;
    // This row goes to the list's model only; m_info keeps its empty output side, and the copied
    // text is made from m_info.
    m_output.model->SetRows({{QStringLiteral("Status"),
                              running ? QStringLiteral("being converted") : QStringLiteral("not converted yet")}});
  }
  resize(600, 440);
  FitColumns(m_input);
  FitColumns(m_output);
}

// The widgets belong to the parent and the model to its list, so the returned Side holds plain
// pointers that need no deleting. The name is the prefix of the object names: "input" gives
// "inputPath" and "inputList".
CMediaInfoDlg::Side CMediaInfoDlg::MakeSide(const char* caption, const char* name, QWidget* parent, QVBoxLayout* layout)
{
  Side side;
  const QString title = QString::fromLatin1(caption);
  const QString prefix = QString::fromLatin1(name);
  side.path = new QLineEdit(parent);
  side.path->setObjectName(prefix + QStringLiteral("Path"));
  side.path->setReadOnly(true);
  side.path->setAccessibleName(title + QStringLiteral(" file"));
  side.list = new CCXListCtrl(parent);
  side.list->setObjectName(prefix + QStringLiteral("List"));
  side.list->setAccessibleName(title + QStringLiteral(" properties"));
  side.list->setHeaderHidden(true);
  side.list->setSelectionMode(QAbstractItemView::SingleSelection);
  side.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  side.list->setTextElideMode(Qt::ElideRight);
  side.model = new CMediaInfoRowsModel(side.list);
  // Headings take the list's own font made bold, replacing the default bold font the model starts
  // with.
  QFont bold = side.list->font();
  bold.setBold(true);
  side.model->SetHeadingFont(bold);
  side.list->setModel(side.model);

  auto* label = new QLabel(title + QLatin1Char(':'), parent);
  label->setBuddy(side.path);
  layout->setSpacing(4);
  layout->addWidget(label);
  layout->addWidget(side.path);
  layout->addSpacing(2);
  layout->addWidget(side.list, 1);
  return side;
}

// The path is shown even when the side is not valid; only the rows are left out then.
void CMediaInfoDlg::FillSide(Side& side, const MediaInfoSide& info)
{
  side.path->setText(info.path);
  // Setting the text leaves the cursor at its end, which would scroll a long path to its tail;
  // this shows its beginning.
  side.path->setCursorPosition(0);
  side.path->setToolTip(info.path);
  side.model->SetRows(info.valid ? info.rows : std::vector<MediaInfoRow>{});
  if (side.model->rowCount() > 0)
    side.list->scrollTo(side.model->index(0, 0));
}

void CMediaInfoDlg::FitColumns(const Side& side)
{
  // The value column takes the rest, so a long value is cut at the list's edge, never behind a scroll bar.
  side.list->header()->setStretchLastSection(true);
  // At the opening width of 600, the margins of 28 and the gap of 12 leave 280 for each list, so
  // the values get about 184 after the 96 for the names, less the list's frame.
  side.list->setColumnWidth(CMediaInfoRowsModel::kColumnName, kNameColumnWidth);
}

void CMediaInfoDlg::CopyToClipboard() const
{
  QApplication::clipboard()->setText(Text());
}
