/*
 * Builds the caller card as a framed column of labels, a list and two buttons, and fills it in two
 * steps. ShowRinging resets it to the number alone, and ShowHistory or ShowUnread then adds what
 * the database holds. Each step rebuilds summary_ from the label texts and passes it to Announce.
 * number_ is kept from ShowRinging so that the register button emits it later.
 */
#include "app/caller_card.h"

#include "calllog/call_view_fields.h"
#include "config/cp949.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The stored fields are cp949 bytes; trimming lets a field of only spaces count as empty where
// callers test isEmpty.
QString Text(const std::string& cp949_bytes) { return cp949::ToQString(cp949_bytes).trimmed(); }

QLabel* MakeLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// "12-16 10:00 수신 05:03 부재중": date without the year, direction, length, state.
QString CallLine(const CallSummary& call) {
  // For a start time shaped like "YYYY-MM-DD hh:mm:ss", characters 5 to 15 give "MM-DD hh:mm",
  // which drops the year and the seconds; a text shorter than 16 characters is shown whole.
  QString line = QString::fromLatin1(call.stime.size() >= 16 ? call.stime.substr(5, 11) : call.stime);
  line += QLatin1Char(' ') + Text(call.inout);
  // The length shown is the times text that ComputeCallViewFields derives from the start and end
  // times.
  line += QLatin1Char(' ') + ComputeCallViewFields(call.stime, call.etime, 0).times;
  // The state is appended only when it is non-empty, so a call without one adds no trailing space.
  if (const QString state = Text(call.state); !state.isEmpty()) line += QLatin1Char(' ') + state;
  return line;
}

}  // namespace

CallerCard::CallerCard(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("pnCallerCard"));
  setAccessibleName(QStringLiteral("발신자 정보"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xE6));
  setPalette(pal);

  labCallerNumber_ = MakeLabel("labCallerNumber", this);
  QFont big = labCallerNumber_->font();
  big.setBold(true);
  big.setPixelSize(14);
  labCallerNumber_->setFont(big);
  labCallerName_ = MakeLabel("labCallerName", this);
  labCallerMemo_ = MakeLabel("labCallerMemo", this);
  labCallerCalls_ = MakeLabel("labCallerCalls", this);
  lstCallerCalls_ = new QListWidget(this);
  lstCallerCalls_->setObjectName(QStringLiteral("lstCallerCalls"));
  lstCallerCalls_->setAccessibleName(QStringLiteral("최근 통화"));
  lstCallerCalls_->setFocusPolicy(Qt::TabFocus);
  labCallerMissed_ = MakeLabel("labCallerMissed", this);
  labCallerMissed_->setStyleSheet(QStringLiteral("color: #d00000; font-weight: bold;"));
  bcmdNewMember_ = new QPushButton(QStringLiteral("새 고객으로 등록"), this);
  bcmdNewMember_->setObjectName(QStringLiteral("bcmdNewMember"));
  bcmdNewMember_->setAccessibleName(bcmdNewMember_->text());
  bcmdCallerClose_ = new QPushButton(QStringLiteral("닫기"), this);
  bcmdCallerClose_->setObjectName(QStringLiteral("bcmdCallerClose"));
  bcmdCallerClose_->setAccessibleName(QStringLiteral("발신자 정보 닫기"));
  // The lambda reads number_ when the button is clicked, so it emits the number of the call shown
  // at that moment.
  connect(bcmdNewMember_, &QPushButton::clicked, this, [this] { emit newCustomerRequested(number_); });
  connect(bcmdCallerClose_, &QPushButton::clicked, this, &CallerCard::closeRequested);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(bcmdNewMember_);
  buttons->addStretch(1);
  buttons->addWidget(bcmdCallerClose_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(3);
  layout->addWidget(labCallerNumber_);
  layout->addWidget(labCallerName_);
  layout->addWidget(labCallerMemo_);
  layout->addWidget(labCallerMissed_);
  layout->addWidget(labCallerCalls_);
  layout->addWidget(lstCallerCalls_, 1);
  layout->addLayout(buttons);
  // Starts the card in the withheld-number state, with the optional parts hidden, before any call
  // arrives.
  ShowRinging(QString());
}

void CallerCard::ShowRinging(const QString& shown_number) {
  number_ = shown_number;
  // An empty number means the caller withheld it, so no "reading" note follows.
  labCallerNumber_->setText(number_.isEmpty() ? QStringLiteral("발신번호 표시 제한") : number_);
  labCallerName_->setText(number_.isEmpty() ? QString() : QStringLiteral("고객 정보를 읽는 중..."));
  labCallerMemo_->hide();
  labCallerMissed_->hide();
  labCallerCalls_->clear();
  lstCallerCalls_->clear();
  lstCallerCalls_->hide();
  bcmdNewMember_->hide();
  // This summary stays in place until ShowHistory or ShowUnread replaces it.
  summary_ = QStringLiteral("전화가 왔습니다: ") + labCallerNumber_->text();
  Announce();
}

void CallerCard::ShowHistory(const CallerHistory& history) {
  if (history.known) {
    QStringList parts{Text(history.name)};
    for (const std::string* more : {&history.office, &history.group})
      if (const QString t = Text(*more); !t.isEmpty()) parts << t;
    // Drops an empty name, so an unnamed customer does not start with a separator.
    parts.removeAll(QString());
    labCallerName_->setText(parts.join(QStringLiteral(" · ")));
  } else {
    labCallerName_->setText(QStringLiteral("등록되지 않은 번호"));
  }
  const QString memo = Text(history.memo);
  labCallerMemo_->setText(memo);
  labCallerMemo_->setVisible(!memo.isEmpty());
  labCallerMissed_->setText(QStringLiteral("회신하지 않은 부재중 전화 %1건").arg(history.missed_waiting));
  labCallerMissed_->setVisible(history.missed_waiting > 0);
  labCallerCalls_->setText(history.earlier_calls == 0 ? QStringLiteral("이전 통화 없음")
                                                      : QStringLiteral("이전 통화 %1건").arg(history.earlier_calls));
  lstCallerCalls_->clear();
  for (const CallSummary& call : history.last_calls) lstCallerCalls_->addItem(CallLine(call));
  lstCallerCalls_->setVisible(!history.last_calls.empty());
  // Registration is offered only for an unknown number that was actually shown; a withheld number
  // has nothing to register.
  bcmdNewMember_->setVisible(!history.known && !number_.isEmpty());

  QStringList summary{labCallerNumber_->text(), labCallerName_->text()};
  // isVisibleTo(this) checks the label relative to the card, so the missed-call text counts even
  // while the card itself is hidden.
  if (labCallerMissed_->isVisibleTo(this)) summary << labCallerMissed_->text();
  summary << labCallerCalls_->text();
  summary_ = summary.join(QStringLiteral(", "));
  Announce();
}

void CallerCard::ShowUnread() {
  labCallerName_->setText(QStringLiteral("고객 정보를 읽을 수 없습니다 (데이터베이스 연결 없음)"));
  // The name label is the only one changed; the memo and the list keep the hidden state that
  // ShowRinging left.
  summary_ = labCallerNumber_->text() + QStringLiteral(", ") + labCallerName_->text();
  Announce();
}

QString CallerCard::Summary() const { return summary_; }

// The description is set before the event is sent, so a screen reader that reads it on
// DescriptionChanged gets the new text.
void CallerCard::Announce() {
  setAccessibleDescription(summary_);
  QAccessibleEvent event(this, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&event);
}
