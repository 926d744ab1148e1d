#pragma once
// A customer handed over by a lookup (the call record editor's FindMember) or chosen in the
// customer list. Texts are CP949 bytes in fields of fixed capacity (terminator counted).
//
//   MemberPick pick;
//   if (ChooseMember(this, pick)) use(pick.NAME.text(), pick.TELNO.str());  // customers/member_list_window.h

#include "config/fixed_text.h"

struct MemberPick {
  bool chosen = false;     // set by the customer list when the user chooses a row
  FixedText<22> OID;
  FixedText<30> TELNO;
  FixedText<82> NAME;
  FixedText<162> OFFICE;
  FixedText<82> GROUP1;
};
