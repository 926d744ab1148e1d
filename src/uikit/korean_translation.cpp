/*
 * Installs Qt's Korean catalogue as a translator the application owns, trying Qt's translations
 * folder first and then a fixed system folder.
 */
#include "uikit/korean_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace uikit {

bool InstallKoreanTranslation(QCoreApplication& app) {
  // The locale is set before the load, so even a false return leaves Korean dates and numbers.
  QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
  auto* translator = new QTranslator(&app);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QStringLiteral("qtbase_ko"), folder) &&
      !translator->load(QStringLiteral("qtbase_ko"), QStringLiteral("/usr/share/qt6/translations"))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace uikit
