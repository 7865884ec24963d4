/*
 * Gives combo boxes an accessible object that reports the current text as the value and leaves the
 * name to QAccessibleWidget. InstallAccessibleComboBox registers ComboBoxFactory, which Qt then
 * calls when it needs an accessible object for a widget. The object keeps no state of its own: its
 * answers are worked out from the live box, so a box that turns editable later needs no notice
 * here.
 */
#include "AccessibleComboBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace {

class CAccessibleComboBox final : public QAccessibleWidget {
 public:
  explicit CAccessibleComboBox(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

  QString text(QAccessible::Text type) const override
  {
    if (type == QAccessible::Value) {
      // In an editable box the typed text is the value, even when it matches no item.
      const QString value = combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
      // Two-column lists keep their columns apart with a tab.
      return QString(value).replace(QLatin1Char('\t'), QLatin1Char(' '));
    }
    // Name: the accessible name, else the text of the label tied to the box.
    return QAccessibleWidget::text(type);
  }

  int childCount() const override { return static_cast<int>(Children().size()); }
  QAccessibleInterface* child(int index) const override
  {
    const QList<QObject*> children = Children();
    return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override
  {
    return child ? static_cast<int>(Children().indexOf(child->object())) : -1;
  }

  QStringList actionNames() const override
  {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override
  {
    if (name == showMenuAction() || name == pressAction())
      combo()->showPopup();
    else
      QAccessibleWidget::doAction(name);
  }

 private:
  QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
  // The typing field of an editable box, then the drop-down list.
  QList<QObject*> Children() const
  {
    // Rebuilt for each query, so indexes depend on the box: the list is child 1 of an editable box
    // and child 0 of a fixed one.
    QList<QObject*> children;
    if (combo()->isEditable() && combo()->lineEdit())
      children << combo()->lineEdit();
    children << combo()->view();
    return children;
  }
};

QAccessibleInterface* ComboBoxFactory(const QString& key, QObject* object)
{
  // Qt also asks with the names of base classes, so subclasses of QComboBox are served too. A null
  // result lets Qt try its other factories.
  if (key == QLatin1String("QComboBox")) {
    if (auto* combo = qobject_cast<QComboBox*>(object))
      return new CAccessibleComboBox(combo);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibleComboBox()
{
  // The static's initializer runs once, however often this is called, so the factory is not
  // registered twice.
  static const bool installed = [] {
    QAccessible::installFactory(ComboBoxFactory);
    return true;
  }();
  (void)installed;
}
