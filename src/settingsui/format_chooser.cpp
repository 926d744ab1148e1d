/*
 * A modal chooser listing the capture formats from ChooserFormats, with one list row per format in
 * the same order, so a row number indexes formats_ directly. The constructor preselects the
 * caller's format, and every row change goes through ShowSelection, which enables OK only while a
 * row is selected and shows that format's bytes per second. ChooseFormat runs it with exec and
 * returns the selected format only when the dialog was accepted.
 */
#include "settingsui/format_chooser.h"

#include "settingsui/format_description.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

FormatChooser::FormatChooser(const QString& caption, const AudioFormat& initial, QWidget* parent)
    : QDialog(parent), formats_(format_description::ChooserFormats()) {
  setObjectName(QStringLiteral("FormatChooser"));
  setWindowTitle(caption);
  resize(360, 360);

  cbFormatTag_ = new QComboBox(this);
  cbFormatTag_->setObjectName(QStringLiteral("cbFormatTag"));
  // Only one tag item is added, named after the first format; ChooserFormats always returns 16 PCM
  // entries, so front() has an element.
  cbFormatTag_->addItem(format_description::TagName(formats_.front()));

  lbAttributes_ = new QListWidget(this);
  lbAttributes_->setObjectName(QStringLiteral("lbAttributes"));
  cbFormatTag_->setAccessibleName(QStringLiteral("형식"));
  lbAttributes_->setAccessibleName(QStringLiteral("속성"));
  for (const AudioFormat& f : formats_) lbAttributes_->addItem(format_description::Text(f));
  // Each row change, including one made by SelectFormat, re-enables or disables OK and rewrites
  // the bytes label.
  connect(lbAttributes_, &QListWidget::currentRowChanged, this, [this] { ShowSelection(); });
  // A double-click accepts with the clicked row already current, so SelectedFormat then returns
  // it.
  connect(lbAttributes_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

  labBytes_ = new QLabel(this);
  labBytes_->setObjectName(QStringLiteral("labBytes"));

  bcmdOk_ = new QPushButton(QStringLiteral("확인"), this);
  bcmdOk_->setObjectName(QStringLiteral("bcmdOk"));
  bcmdOk_->setDefault(true);
  bcmdCancel_ = new QPushButton(QStringLiteral("취소"), this);
  bcmdCancel_->setObjectName(QStringLiteral("bcmdCancel"));
  connect(bcmdOk_, &QPushButton::clicked, this, &QDialog::accept);
  connect(bcmdCancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("포맷:"), cbFormatTag_);
  form->addRow(QStringLiteral("속성:"), lbAttributes_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(labBytes_, 1);
  buttons->addWidget(bcmdOk_);
  buttons->addWidget(bcmdCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form, 1);
  layout->addLayout(buttons);

  // This must come after the buttons and the label exist, since ShowSelection writes to bcmdOk_
  // and labBytes_.
  SelectFormat(initial);
}

std::optional<AudioFormat> FormatChooser::SelectedFormat() const {
  const int row = lbAttributes_->currentRow();
  // currentRow() is -1 when no row is selected; that and any row past the end give no format.
  if (row < 0 || row >= formats_.size()) return std::nullopt;
  return formats_[row];
}

void FormatChooser::SelectFormat(const AudioFormat& format) {
  // indexOf gives -1 for a format that is not offered; setCurrentRow(-1) clears the selection, so
  // the chooser opens with OK disabled.
  const int row = static_cast<int>(formats_.indexOf(format));
  lbAttributes_->setCurrentRow(row);
  ShowSelection();
}

void FormatChooser::ShowSelection() {
  const std::optional<AudioFormat> f = SelectedFormat();
  bcmdOk_->setEnabled(f.has_value());
  labBytes_->setText(f ? QStringLiteral("%1 바이트/초").arg(f->BytesPerSecond()) : QString());
}

std::optional<AudioFormat> ChooseFormat(QWidget* parent, const QString& caption, const AudioFormat& initial) {
  FormatChooser chooser(caption, initial, parent);
  // Cancel or closing the window returns empty; an accepted dialog still returns an optional,
  // since SelectedFormat is empty when no row is selected.
  if (chooser.exec() != QDialog::Accepted) return std::nullopt;
  return chooser.SelectedFormat();
}
