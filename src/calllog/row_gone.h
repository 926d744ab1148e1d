#pragma once
// What the user is told when a save or a delete reached no row (db::RowNotFound): the call was
// deleted or changed at another desk meanwhile. The window then reads its rows again.

#include <QString>

inline QString RowGoneText(bool deleting) {
  return (deleting ? QStringLiteral("삭제하지 못했습니다.") : QStringLiteral("저장하지 못했습니다.")) +
         QStringLiteral("\n이 통화 기록은 그사이 다른 곳에서 지워졌거나 바뀌었습니다.\n목록을 다시 읽습니다.");
}
