#pragma once
// A take still being recorded on this desk keeps its row: the recent list and the history browser
// refuse to delete it, with the same words.

#include <QString>

inline QString TakeInProgressNotDeletedText() {
  return QStringLiteral("녹음 중인 통화는 삭제할 수 없습니다.\n녹음이 끝난 뒤에 삭제해 주세요.");
}
