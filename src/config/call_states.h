#pragma once
// Values of the call row's STATE written by the program itself (the others come from the state
// pick list).

#include <QString>

// A call nobody answered, found from the caller ID read on the line.
inline const QString kMissedCallState = QStringLiteral("부재중");
