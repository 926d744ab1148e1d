#pragma once
// A label that reports a left click, for the "그룹 [▼]" style labels that open a pick list.
//
//   auto* labGubun = new ClickLabel(QStringLiteral("그룹 [▼]"), this);
//   connect(labGubun, &ClickLabel::clicked, this, &TfrmMember::labGubunClick);

#include <QLabel>

class ClickLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};
