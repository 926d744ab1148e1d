#pragma once
// The caller's card beside the recent list while the phone rings: the number read on the line,
// the customer with that number (name, office, group, memo), how many calls came before, the last
// five, and whether a missed call from the number still waits for a call back. An unknown number
// offers "새 고객으로 등록". Screen readers read the card as one text (its accessible
// description) and are told when it changes.

#include "db/caller_history.h"

#include <QFrame>
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;

class CallerCard : public QFrame {
  Q_OBJECT

 public:
  explicit CallerCard(QWidget* parent = nullptr);

  // A number is ringing (as it is shown, "02)123-4567"; empty when withheld): the card shows it
  // at once; what the office knows of it follows with ShowHistory.
  void ShowRinging(const QString& shown_number);
  void ShowHistory(const CallerHistory& history);
  // The database could not be read: the number alone, and why.
  void ShowUnread();

  const QString& Number() const { return number_; }
  // The card in one line, for a desktop notification and screen readers.
  QString Summary() const;

 signals:
  // "새 고객으로 등록" for the number shown.
  void newCustomerRequested(const QString& number);
  void closeRequested();

 private:
  void Announce();

  QString number_;
  QString summary_;
  QLabel* labCallerNumber_ = nullptr;
  QLabel* labCallerName_ = nullptr;
  QLabel* labCallerMemo_ = nullptr;
  QLabel* labCallerCalls_ = nullptr;
  QListWidget* lstCallerCalls_ = nullptr;
  QLabel* labCallerMissed_ = nullptr;
  QPushButton* bcmdNewMember_ = nullptr;
  QPushButton* bcmdCallerClose_ = nullptr;
};
