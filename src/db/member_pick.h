#pragma once
// A customer of table MEMBER as a lookup finds it (FindMemberIn, db/member_find.h: the call record
// editor, the recorder for numbers read from the line) or the customer list hands it over when the
// user chooses one. Texts are CP949 bytes in fields of fixed capacity (terminator counted).

#include "config/fixed_text.h"

struct MemberPick {
  bool chosen = false;     // set by the customer list when the user chooses a row
  FixedText<22> OID;
  FixedText<30> TELNO;
  FixedText<82> NAME;
  FixedText<162> OFFICE;
  FixedText<82> GROUP1;
};
