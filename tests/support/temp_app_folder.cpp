/*
 * Creates a temporary folder, by default with three subfolders, and makes it the process's
 * application folder until the destructor clears that setting. The file helpers resolve names
 * relative to the folder.
 */
#include "support/temp_app_folder.h"

#include "config/app_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempAppFolder::TempAppFolder(bool make_subfolders) {
  if (make_subfolders) {
    QDir root(dir_.path());
    root.mkdir(QStringLiteral("System"));
    root.mkdir(QStringLiteral("Database"));
    root.mkdir(QStringLiteral("DataVoice"));
  }
  SetApplicationFolderForProcess(dir_.path());
}

TempAppFolder::~TempAppFolder() { SetApplicationFolderForProcess(QString()); }

QString TempAppFolder::path() const { return dir_.path() + QLatin1Char('/'); }

QString TempAppFolder::File(const QString& relative) const { return path() + relative; }

void TempAppFolder::WriteFile(const QString& relative, const QByteArray& bytes) const {
  QFileInfo info(File(relative));
  // Parent folders are created first, so nested names work; a failed open writes nothing and
  // reports nothing.
  QDir().mkpath(info.absolutePath());
  QFile file(info.absoluteFilePath());
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QByteArray TempAppFolder::ReadFile(const QString& relative) const {
  QFile file(File(relative));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
