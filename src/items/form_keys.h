#pragma once
// Enter in a text field or a combo box moves the focus to the next control in tab order, and the
// key goes no further.
//
//   InstallEnterMovesFocus({edName, dbeName, dbeTel});

#include <QObject>

#include <initializer_list>

class QWidget;

void InstallEnterMovesFocus(std::initializer_list<QWidget*> widgets);
void InstallEnterMovesFocus(QWidget* widget);
