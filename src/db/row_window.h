#pragma once
// The fetched rows of a large result, held in pages of a fixed number of rows with at most a given
// number of pages in memory. A page dropped to stay within that budget is read again when one of
// its rows is wanted, through the reader the owner gives; the reader must give the same rows again
// (the dataset reads them in one snapshot of the database).
//
// Two kinds of position: a stream position is a row's place in the result as the server sent it;
// a row number is its place among the rows still shown, that is without those erased here. Rows
// replaced here (edited, refreshed) are kept apart, so a page read again does not bring back their
// old values. Erased and replaced rows are the user's own changes, few by nature.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace db {

class RowWindow {
 public:
  // Hands the rows at stream positions first, first + 1, ... (at most count of them) one by one to
  // `take` until it returns false. Raises db::DbError when it cannot read.
  using Take = std::function<bool(std::string&& row)>;
  using Reader = std::function<void(int first, int count, const Take& take)>;

  RowWindow(int page_rows, int max_pages, Reader reader);

  int Count() const { return streamed_ - static_cast<int>(erased_.size()); }
  int Streamed() const { return streamed_; }
  int PageRows() const { return page_rows_; }

  // The next row of the result, after every row before it.
  void Push(std::string row);

  // A shown row (0 <= row < Count()). The reference stays valid until the next call that may read
  // or drop pages (At, Push). Raises db::DbError when its dropped page cannot be read again.
  std::string& At(int row);
  void Replace(int row, std::string value);
  void Erase(int row);
  bool Held(int row) const;

  // Shown rows now in memory, in order.
  std::vector<int> HeldRows() const;
  // Visits the shown rows from `first` on that are not in memory, in order, reading them again in
  // one pass per dropped stretch; stops when `visit` returns true and gives that row, else -1.
  // Nothing read here is kept, so a search through every row needs no more memory.
  int FindInDropped(int first, const std::function<bool(int row, std::string& packed)>& visit);

  int HeldRowCount() const;  // rows whose full values are in memory

 private:
  struct Page {
    std::vector<std::string> rows;
    std::uint64_t used = 0;
    bool held = false;
  };

  int StreamOf(int row) const;
  int RowOf(int stream) const;  // -1 when that stream position was erased
  bool IsErased(int stream) const;
  void Load(int page);
  void DropOverBudget(int keep_from, int keep_to);

  int page_rows_;
  int max_pages_;
  Reader reader_;
  std::vector<Page> pages_;
  int held_pages_ = 0;
  int streamed_ = 0;
  std::uint64_t clock_ = 0;
  std::vector<int> erased_;                // stream positions, ascending
  std::map<int, std::string> replaced_;    // by stream position
};

}  // namespace db
