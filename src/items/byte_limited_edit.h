#pragma once
// A line edit that is not bound to a field but still holds at most a number of CP949 bytes (a
// search text, say). Input that does not fit, or that CP949 cannot hold, is refused with the
// Korean reason (message_box::Warn, caption "확인") and the previous text comes back.
//
//   LimitLineEditBytes(edName, 20);

class QLineEdit;

void LimitLineEditBytes(QLineEdit* edit, int max_bytes);
