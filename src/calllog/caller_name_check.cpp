/*
 * Measures the name in CP949 bytes, and uses the lossy encoding when the exact one fails.
 */
#include "calllog/caller_name_check.h"

#include "config/cp949.h"

QString CallerNameTooShortMessage() { return QStringLiteral("사용자 이름을 입력해 주세요. (한글3자리 이상)"); }

bool CallerNameLongEnough(const QString& name) {
  if (auto bytes = cp949::FromQString(name)) return static_cast<int>(bytes->size()) >= kMinCallerNameBytes;
  return static_cast<int>(cp949::FromQStringLossy(name).size()) >= kMinCallerNameBytes;
}
