/*
 * Keeps a window's placement in an IniFile at one fixed path, with one section per window. Restore
 * first reads Width and Height and gives up unless both are positive. It then pulls a rectangle
 * that no screen shows onto the primary screen, maximises when that was stored, and focuses the
 * child named by ActiveControl. Save writes the same keys and the object name of the focused
 * control.
 */
#include "calllog/form_placement.h"

#include "config/app_path.h"
#include "config/ini_file.h"

#include <QGuiApplication>
#include <QScreen>

FormPlacementStore::FormPlacementStore(QWidget* form, QString section) : form_(form), section_(std::move(section)) {}

QString FormPlacementStore::FilePath() { return AppPath(QStringLiteral("System"), QStringLiteral("formplace.ini")); }

bool FormPlacementStore::Restore() {
  if (!form_) return false;
  const IniFile ini(FilePath());
  const std::string section = section_.toStdString();
  const int width = ini.ReadInteger(section, "Width", -1);
  const int height = ini.ReadInteger(section, "Height", -1);
  // A section that was never written reads -1 for both, so the window keeps its design size and
  // position.
  if (width <= 0 || height <= 0) return false;
  QRect rect(ini.ReadInteger(section, "Left", 0), ini.ReadInteger(section, "Top", 0), width, height);
  // A placement on a screen that is gone comes back onto the primary one.
  bool visible = false;
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().intersects(rect)) visible = true;
  if (!visible && QGuiApplication::primaryScreen())
    rect.moveTopLeft(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
  form_->setGeometry(rect);
  if (ini.ReadInteger(section, "Maximized", 0) != 0) form_->setWindowState(form_->windowState() | Qt::WindowMaximized);
  const QString active = QString::fromStdString(ini.ReadString(section, "ActiveControl", ""));
  if (!active.isEmpty())
    if (auto* w = form_->findChild<QWidget*>(active)) w->setFocus();
  return true;
}

bool FormPlacementStore::Save() {
  if (!form_) return false;
  IniFile ini(FilePath());
  const std::string section = section_.toStdString();
  // A maximised window stores its normal geometry, so Restore sets the un-maximised rectangle and
  // then maximises on top of it.
  const QRect rect = form_->isMaximized() ? form_->normalGeometry() : form_->geometry();
  ini.WriteInteger(section, "Left", rect.x());
  ini.WriteInteger(section, "Top", rect.y());
  ini.WriteInteger(section, "Width", rect.width());
  ini.WriteInteger(section, "Height", rect.height());
  ini.WriteInteger(section, "Maximized", form_->isMaximized() ? 1 : 0);
  QWidget* focus = form_->focusWidget();
  ini.WriteString(section, "ActiveControl", focus ? focus->objectName().toStdString() : std::string());
  return ini.Save();
}
