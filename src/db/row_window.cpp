/*
 * Keeps pushed rows in pages of page_rows_ rows, holding at most max_pages_ pages and dropping the
 * least recently used page when over budget. A shown row number maps to a stream position by
 * skipping the sorted erased_ positions. replaced_ overrides a row's text by stream position and
 * survives its page being dropped. At reloads a dropped page, with neighbouring dropped pages,
 * through reader_. FindInDropped reads dropped stretches without keeping them. clock_ stamps each
 * use of a page, and the oldest stamp is dropped first.
 */
#include "db/row_window.h"

#include "db/db_error.h"

#include <algorithm>
#include <utility>

namespace db {

// At least one row per page and at least two pages in the budget, whatever the caller passes.
RowWindow::RowWindow(int page_rows, int max_pages, Reader reader)
    : page_rows_(std::max(1, page_rows)), max_pages_(std::max(2, max_pages)), reader_(std::move(reader)) {}

// Walks the ascending erased positions, and each one at or below the candidate moves it up by one.
// With erased {2, 4}, row 3 starts at 3, becomes 4 past the 2, then 5 past the 4, so it returns 5.
int RowWindow::StreamOf(int row) const {
  int stream = row;
  for (int erased : erased_) {
    if (erased > stream) break;
    ++stream;
  }
  return stream;
}

// Subtracts how many erased positions lie below `stream`: with erased {2, 4}, stream 5 has two
// below and gives row 3.
int RowWindow::RowOf(int stream) const {
  const auto at = std::lower_bound(erased_.begin(), erased_.end(), stream);
  if (at != erased_.end() && *at == stream) return -1;
  return stream - static_cast<int>(at - erased_.begin());
}

bool RowWindow::IsErased(int stream) const { return std::binary_search(erased_.begin(), erased_.end(), stream); }

// A new page starts held. Only a new page can push the count over budget, and that new page is
// protected from being dropped.
void RowWindow::Push(std::string row) {
  const auto page = static_cast<std::size_t>(streamed_ / page_rows_);
  const bool new_page = page == pages_.size();
  if (new_page) {
    pages_.emplace_back();
    pages_.back().held = true;
    ++held_pages_;
  }
  pages_[page].rows.push_back(std::move(row));
  pages_[page].used = ++clock_;
  ++streamed_;
  if (new_page) DropOverBudget(static_cast<int>(page), static_cast<int>(page));
}

// A replaced row is returned without touching its page. Otherwise a dropped page is read again and
// its use stamp renewed. The reference points into the page or into replaced_.
std::string& RowWindow::At(int row) {
  if (row < 0 || row >= Count()) throw DbError("no row number " + std::to_string(row));
  const int stream = StreamOf(row);
  if (auto found = replaced_.find(stream); found != replaced_.end()) return found->second;
  const int page = stream / page_rows_;
  if (!pages_[static_cast<std::size_t>(page)].held) Load(page);
  Page& p = pages_[static_cast<std::size_t>(page)];
  p.used = ++clock_;
  return p.rows[static_cast<std::size_t>(stream % page_rows_)];
}

void RowWindow::Replace(int row, std::string value) {
  if (row < 0 || row >= Count()) return;
  replaced_[StreamOf(row)] = std::move(value);
}

void RowWindow::Erase(int row) {
  if (row < 0 || row >= Count()) return;
  const int stream = StreamOf(row);
  // Insertion keeps erased_ ascending. A row number always maps to a position not yet erased, so
  // no duplicates arise. Any replacement of that row is discarded.
  erased_.insert(std::upper_bound(erased_.begin(), erased_.end(), stream), stream);
  replaced_.erase(stream);
}

bool RowWindow::Held(int row) const {
  if (row < 0 || row >= Count()) return false;
  const int stream = StreamOf(row);
  // A replaced row counts as held even when its page has been dropped.
  return replaced_.count(stream) || pages_[static_cast<std::size_t>(stream / page_rows_)].held;
}

// Gathers the stream positions in held pages plus every replaced position, then sorts and removes
// duplicates, because a replaced row may also lie in a held page. Erased positions are left out
// when they are mapped back to row numbers.
std::vector<int> RowWindow::HeldRows() const {
  std::vector<int> streams;
  for (std::size_t page = 0; page < pages_.size(); ++page) {
    if (!pages_[page].held) continue;
    const int first = static_cast<int>(page) * page_rows_;
    for (std::size_t i = 0; i < pages_[page].rows.size(); ++i) streams.push_back(first + static_cast<int>(i));
  }
  for (const auto& entry : replaced_) streams.push_back(entry.first);
  std::sort(streams.begin(), streams.end());
  streams.erase(std::unique(streams.begin(), streams.end()), streams.end());
  std::vector<int> rows;
  rows.reserve(streams.size());
  for (int stream : streams)
    if (const int row = RowOf(stream); row >= 0) rows.push_back(row);
  return rows;
}

// Held pages are skipped whole, and each run of consecutive dropped pages is read in one reader_
// call. Erased rows are passed over, and a replacement is shown instead of the reread text.
// `visit` returning true stops the reader by returning false.
int RowWindow::FindInDropped(int first, const std::function<bool(int row, std::string& packed)>& visit) {
  if (first < 0) first = 0;
  if (first >= Count()) return -1;
  int stream = StreamOf(first);
  while (stream < streamed_) {
    int page = stream / page_rows_;
    if (pages_[static_cast<std::size_t>(page)].held) {
      // This also skips the rest of a held page when `first` falls inside it.
      stream = (page + 1) * page_rows_;
      continue;
    }
    int last_page = page;
    while (last_page + 1 < static_cast<int>(pages_.size()) && !pages_[static_cast<std::size_t>(last_page + 1)].held)
      ++last_page;
    // The last stretch ends at streamed_, since the final page may be partial.
    const int end = std::min(streamed_, (last_page + 1) * page_rows_);
    int at = stream;
    int found = -1;
    reader_(stream, end - stream, [&](std::string&& packed) {
      const int position = at++;
      if (IsErased(position)) return true;
      auto replaced = replaced_.find(position);
      std::string& row = replaced != replaced_.end() ? replaced->second : packed;
      const int shown = RowOf(position);
      if (!visit(shown, row)) return true;
      found = shown;
      return false;
    });
    if (found >= 0) return found;
    stream = end;
  }
  return -1;
}

int RowWindow::HeldRowCount() const {
  int rows = 0;
  for (const Page& page : pages_)
    if (page.held) rows += static_cast<int>(page.rows.size());
  return rows;
}

void RowWindow::Load(int page) {
  if (!reader_) throw DbError("these rows are no longer in memory and cannot be read again");
  // A stretch of dropped pages in one read, in the direction the reader is moving: the server
  // skips to the first of them once, which is the costly part.
  const int pages = static_cast<int>(pages_.size());
  // With max_pages_ 8 a stretch is up to 2 pages; below 8 it is 1. If the next page is held, the
  // reader came from later rows, so the stretch grows backward.
  const int stretch = std::max(1, max_pages_ / 4);
  int from = page, to = page;
  const bool moving_back = page + 1 < pages && pages_[static_cast<std::size_t>(page + 1)].held;
  if (moving_back) {
    while (from > 0 && !pages_[static_cast<std::size_t>(from - 1)].held && to - from + 1 < stretch) --from;
  } else {
    while (to + 1 < pages && !pages_[static_cast<std::size_t>(to + 1)].held && to - from + 1 < stretch) ++to;
  }
  const int first = from * page_rows_;
  const int count = std::min(streamed_, (to + 1) * page_rows_) - first;
  std::vector<std::string> rows;
  rows.reserve(static_cast<std::size_t>(count));
  reader_(first, count, [&](std::string&& row) {
    rows.push_back(std::move(row));
    return static_cast<int>(rows.size()) < count;
  });
  // A short read means the reader did not give the same result again. The pages stay dropped and
  // the error is raised.
  if (static_cast<int>(rows.size()) != count)
    throw DbError("the rows of this result could not be read again (" + std::to_string(rows.size()) + " of " +
                  std::to_string(count) + ")");
  // The rows are split back into their pages, and the last page of the stretch may hold fewer than
  // page_rows_.
  for (int p = from; p <= to; ++p) {
    Page& target = pages_[static_cast<std::size_t>(p)];
    const auto begin = rows.begin() + static_cast<std::ptrdiff_t>((p - from) * page_rows_);
    const auto end = rows.begin() + std::min(static_cast<std::ptrdiff_t>((p - from + 1) * page_rows_),
                                             static_cast<std::ptrdiff_t>(rows.size()));
    target.rows.assign(std::make_move_iterator(begin), std::make_move_iterator(end));
    target.held = true;
    target.used = ++clock_;
    ++held_pages_;
  }
  // The stretch just loaded is protected so that it is not dropped at once.
  DropOverBudget(from, to);
}

// Drops the held page with the oldest use stamp outside the protected range. If no page qualifies,
// it stops, and held_pages_ may stay over max_pages_.
void RowWindow::DropOverBudget(int keep_from, int keep_to) {
  // The last page is never dropped: the next pushed row goes there.
  const int tail = static_cast<int>(pages_.size()) - 1;
  while (held_pages_ > max_pages_) {
    int oldest = -1;
    for (int p = 0; p < tail; ++p) {
      const Page& page = pages_[static_cast<std::size_t>(p)];
      if (!page.held || (p >= keep_from && p <= keep_to)) continue;
      if (oldest < 0 || page.used < pages_[static_cast<std::size_t>(oldest)].used) oldest = p;
    }
    if (oldest < 0) return;
    Page& page = pages_[static_cast<std::size_t>(oldest)];
    // Swapping with an empty vector frees the page's memory, not only its rows.
    std::vector<std::string>().swap(page.rows);
    page.held = false;
    --held_pages_;
  }
}

}  // namespace db
