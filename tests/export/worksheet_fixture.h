/*
 * An in-memory WorksheetSource that serves fixed columns and rows of byte strings to the worksheet
 * writer, plus a reader that splits the writer's output into records and pulls out its label
 * cells. Tests build a VectorSource and can make its count disagree with its rows or make one
 * record unreadable. They pass it to the writer and compare LabelCells of the bytes with the
 * expected row, column and text of each cell.
 */
#pragma once
// An in-memory list for the worksheet writer, and a reader of the records it writes.

#include "export/worksheet_writer.h"

#include <QByteArray>

#include <string>
#include <vector>

struct FakeColumn {
  std::string field_name;
  std::string caption;
};

class VectorSource : public WorksheetSource {
 public:
  VectorSource(std::vector<FakeColumn> columns, std::vector<std::vector<std::string>> rows)
      : columns_(std::move(columns)), rows_(std::move(rows)) {}

  int ColumnCount() const override { return static_cast<int>(columns_.size()); }
  std::string FieldName(int column) const override { return columns_[column].field_name; }
  std::string TitleCaption(int column) const override { return columns_[column].caption; }
  // A negative counted_ means no count was set, so the count is the number of rows held.
  qint64 RecordCount() const override { return counted_ >= 0 ? counted_ : static_cast<qint64>(rows_.size()); }
  bool First() override {
    pos_ = 0;
    return true;
  }
  // Next never fails; the writer can only learn that the list has ended through AtEnd.
  bool Next() override {
    ++pos_;
    return true;
  }
  bool AtEnd() const override { return pos_ >= rows_.size(); }
  // Every column of the chosen record fails. Record indexes start at 0, so FailReadingRecord(2)
  // makes the third record unreadable.
  bool CellText(int column, std::string* text) override {
    if (fail_at_record_ >= 0 && pos_ == static_cast<std::size_t>(fail_at_record_)) return false;
    *text = rows_[pos_][column];
    return true;
  }

  // A record count other than the rows held, as a list that changed after it was counted.
  void SetCountedRecords(qint64 count) { counted_ = count; }
  void FailReadingRecord(int index) { fail_at_record_ = index; }

 private:
  std::vector<FakeColumn> columns_;
  std::vector<std::vector<std::string>> rows_;
  std::size_t pos_ = 0;
  qint64 counted_ = -1;
  int fail_at_record_ = -1;
};

struct BiffRecord {
  int id = 0;
  QByteArray data;
};

struct LabelCell {
  int row = 0;
  int column = 0;
  std::string text;
  bool operator==(const LabelCell&) const = default;
};

// Little-endian 16-bit word: the bytes 0x34, 0x12 give 0x1234.
inline int Word(const QByteArray& bytes, int offset) {
  return static_cast<unsigned char>(bytes[offset]) | (static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// Splits a stream into records; stops at a record that runs past the end.
inline std::vector<BiffRecord> ReadRecords(const QByteArray& bytes) {
  std::vector<BiffRecord> records;
  int pos = 0;
  // Each record has a 4-byte header, an id word then a length word, followed by that many data
  // bytes. A partial record at the end is dropped without any error.
  while (pos + 4 <= bytes.size()) {
    const int length = Word(bytes, pos + 2);
    if (pos + 4 + length > bytes.size()) break;
    records.push_back({Word(bytes, pos), bytes.mid(pos + 4, length)});
    pos += 4 + length;
  }
  return records;
}

inline std::vector<LabelCell> LabelCells(const QByteArray& bytes) {
  std::vector<LabelCell> cells;
  for (const BiffRecord& r : ReadRecords(bytes)) {
    // Only 0x0204 records are read as labels. Their data holds the row at offset 0, the column at
    // 2 and the text length at 6, with the text starting at 8. With the 4-byte header, that makes
    // 12 bytes before the text.
    if (r.id != 0x0204) continue;
    const int length = Word(r.data, 6);
    cells.push_back({Word(r.data, 0), Word(r.data, 2), r.data.mid(8, length).toStdString()});
  }
  return cells;
}
