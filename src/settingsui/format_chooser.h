#pragma once
// The capture format chooser: the format tag and the attributes (rate, bits, channels) the capture
// device can deliver, with the initial format selected. It only reports the choice.

#include "recorder/audio_format.h"

#include <QDialog>
#include <QVector>

#include <optional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class FormatChooser : public QDialog {
  Q_OBJECT

 public:
  FormatChooser(const QString& caption, const AudioFormat& initial, QWidget* parent = nullptr);

  // The format of the selected attributes; empty when none is selected.
  std::optional<AudioFormat> SelectedFormat() const;
  void SelectFormat(const AudioFormat& format);

 private:
  void ShowSelection();

  QVector<AudioFormat> formats_;
  QComboBox* cbFormatTag_;
  QListWidget* lbAttributes_;
  QLabel* labBytes_;
  QPushButton* bcmdOk_;
  QPushButton* bcmdCancel_;
};

// Shows the chooser modally; the chosen format, or empty when the user cancelled.
std::optional<AudioFormat> ChooseFormat(QWidget* parent, const QString& caption, const AudioFormat& initial);
