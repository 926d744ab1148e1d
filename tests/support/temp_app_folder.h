#pragma once
// A fresh application folder for one test: a temporary directory with "System", "Database" and
// "DataVoice", made the application folder of the process for the test's lifetime.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempAppFolder {
 public:
  explicit TempAppFolder(bool make_subfolders = true);
  ~TempAppFolder();
  TempAppFolder(const TempAppFolder&) = delete;
  TempAppFolder& operator=(const TempAppFolder&) = delete;

  // The folder, ending in "/".
  QString path() const;
  QString File(const QString& relative) const;

  void WriteFile(const QString& relative, const QByteArray& bytes) const;
  QByteArray ReadFile(const QString& relative) const;

 private:
  QTemporaryDir dir_;
};
