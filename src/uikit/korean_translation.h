#pragma once
// Qt's own texts (standard buttons, file and folder dialogs, the context menus of text fields) in
// Korean, whatever the machine's locale: the program's own texts are all Korean.

class QCoreApplication;

namespace uikit {

// Loads Qt's Korean catalogue (qtbase_ko.qm from Qt's translations folder) into the application and
// makes Korean the default locale. False when the catalogue is not installed (Qt then stays English).
bool InstallKoreanTranslation(QCoreApplication& app);

}  // namespace uikit
