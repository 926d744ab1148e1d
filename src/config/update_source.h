#pragma once
// The update server ("version.ini") and the web addresses ("browse.ini"), both in "System".

#include "config/fixed_text.h"

#include <QString>

struct UpdateSource {
  FixedText<81> version{"Ver:01.00_2015/08/01:0"};  // the installed program's version text
  FixedText<81> host;
  FixedText<23> userid;   // no built-in value: the file must name the account
  FixedText<23> userpwd;
  FixedText<10> port{"2002"};
};

struct WebLinks {
  FixedText<120> www_home{"about:blank"};
  FixedText<120> www_notice;
};

QString UpdateSourcePath();  // System/version.ini
QString WebLinksPath();      // System/browse.ini

void LoadUpdateSource(UpdateSource& source);
void LoadWebLinks(WebLinks& links);
