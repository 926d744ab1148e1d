#pragma once
// Row identifiers: "yymmdd:hhnnss:NNNNNN", exactly 20 characters, the local creation time and the
// creating window's counter modulo 1,000,000. Each creating window keeps an int counter that
// starts at 0 and is increased by one before each new row:
//   oid = MakeRecordId(++new_row_counter_);

#include <QDateTime>

#include <string>

std::string MakeRecordId(int counter, const QDateTime& now = QDateTime::currentDateTime());
