#pragma once
// Walks a window's accessibility tree, the tree a screen reader reads, and lists the controls a
// blind user could not tell apart: buttons, fields, lists and grids without a name. A combo box or
// field whose only "name" is its current value counts as unnamed unless a label points at it.

#include <QAccessible>
#include <QStringList>
#include <QWidget>

namespace a11y {

inline bool IsControl(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::PageTab:
      return true;
    default:
      return false;
  }
}

inline bool HasName(QAccessibleInterface* iface) {
  const QString name = iface->text(QAccessible::Name).trimmed();
  if (!iface->relations(QAccessible::Labelled).isEmpty()) return true;
  if (name.isEmpty()) return false;
  // A value is not a name (an unlabelled combo box reads its current item).
  const QAccessible::Role role = iface->role();
  if (role == QAccessible::ComboBox || role == QAccessible::EditableText || role == QAccessible::SpinBox)
    return name != iface->text(QAccessible::Value).trimmed() ||
           (iface->object() && iface->object()->isWidgetType() &&
            !static_cast<QWidget*>(iface->object())->accessibleName().isEmpty());
  return true;
}

inline QString Describe(QAccessibleInterface* iface) {
  QString what = QString::number(iface->role(), 16);
  if (QObject* o = iface->object()) what = QString::fromLatin1(o->metaObject()->className()) + " " + o->objectName();
  return what;
}

inline void Walk(QAccessibleInterface* iface, const QString& path, QStringList& unnamed, int depth = 0) {
  if (!iface || depth > 40) return;
  if (iface->state().invisible) return;
  const QAccessible::Role role = iface->role();
  const QString here = path + "/" + Describe(iface);
  if (IsControl(role) && !HasName(iface)) unnamed << here;
  // The rows and cells of a list or grid are its data, named by their contents.
  if (role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree ||
      role == QAccessible::ComboBox)
    return;
  for (int i = 0; i < iface->childCount(); ++i) Walk(iface->child(i), here, unnamed, depth + 1);
}

// Controls without a name in `window` (visible ones only: show the window, and each tab in turn).
inline QStringList UnnamedControls(QWidget* window) {
  QStringList unnamed;
  Walk(QAccessible::queryAccessibleInterface(window), QString(), unnamed);
  return unnamed;
}

// Whether a screen reader would call the control `name`: its own name, or the label that points at
// it (a combo box reads its value as its name, and is told apart by its label).
inline bool IsNamed(QAccessibleInterface* iface, const QString& name) {
  if (iface->text(QAccessible::Name) == name) return true;
  for (const auto& [label, relation] : iface->relations(QAccessible::Labelled))
    if (label && label->text(QAccessible::Name) == name) return true;
  if (iface->object() && iface->object()->isWidgetType() && static_cast<QWidget*>(iface->object())->accessibleName() == name)
    return true;
  return false;
}

// The first visible control under `window` with the accessible name `name` (and the role, unless
// NoRole), found the way a screen reader finds it; nullptr when there is none. Table cells are
// not searched (read them through the table's tableInterface()).
inline QAccessibleInterface* FindByName(QAccessibleInterface* iface, const QString& name,
                                        QAccessible::Role role = QAccessible::NoRole, int depth = 0) {
  if (!iface || depth > 40 || iface->state().invisible) return nullptr;
  if ((role == QAccessible::NoRole || iface->role() == role) && IsNamed(iface, name)) return iface;
  const QAccessible::Role own = iface->role();
  if (own == QAccessible::Table || own == QAccessible::List || own == QAccessible::Tree) return nullptr;
  for (int i = 0; i < iface->childCount(); ++i)
    if (QAccessibleInterface* found = FindByName(iface->child(i), name, role, depth + 1)) return found;
  return nullptr;
}
inline QAccessibleInterface* FindByName(QWidget* window, const QString& name,
                                        QAccessible::Role role = QAccessible::NoRole) {
  return FindByName(QAccessible::queryAccessibleInterface(window), name, role);
}

// Presses a button or a tab through its accessible action (a checkable button's is its toggle);
// false when it has none.
inline bool Press(QAccessibleInterface* iface) {
  if (!iface || !iface->actionInterface()) return false;
  const QStringList actions = iface->actionInterface()->actionNames();
  for (const QString& action : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
    if (!actions.contains(action)) continue;
    iface->actionInterface()->doAction(action);
    return true;
  }
  return false;
}

// The text of a cell of an accessible table, as a screen reader reads it.
inline QString CellText(QAccessibleInterface* table, int row, int column) {
  if (!table || !table->tableInterface()) return QString();
  QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
  return cell ? cell->text(QAccessible::Name) : QString();
}

}  // namespace a11y
