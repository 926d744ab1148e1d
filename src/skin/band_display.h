#pragma once
// Bars of frequency bands: the band magnitudes of one block (0..32768 each, as the peak detector
// gives them) gathered into a few bars, each showing its strongest band in dB against the level
// scale's range, with a peak cap that falls back slowly.

#include <QVector>
#include <QWidget>

#include <span>

class BandDisplay : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFullScale = 32768;

  explicit BandDisplay(QWidget* parent = nullptr);

  // Shows one block's band magnitudes; values outside 0..kFullScale are taken at its ends.
  void setBands(std::span<const int> magnitudes);
  void setBands(const QVector<int>& magnitudes) { setBands(std::span<const int>(magnitudes.data(), magnitudes.size())); }
  // Lets the bars and their peaks fall to nothing.
  void clear();

  void setBarCount(int count);
  int barCount() const { return static_cast<int>(heights_.size()); }
  // Lower end of the dB range, as LevelScale::sensitivity (kept within -90..-9).
  void setSensitivity(int db);
  int sensitivity() const { return sensitivity_; }

  // Height of bar `index` as a share of the full height, 0..1, and of its peak cap.
  double barHeight(int index) const { return heights_[index]; }
  double peakHeight(int index) const { return peaks_[index]; }
  QRect barRect(int index) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double shareOf(int magnitude) const;

  QVector<double> heights_;
  QVector<double> peaks_;
  int sensitivity_ = -50;
};
