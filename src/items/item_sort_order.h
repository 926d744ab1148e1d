#pragma once
// The ordering rules of a pick list (column SORTNO), apart from the window that applies them.
//
//   ItemLoadPlan plan = PlanItemLoad({0, 0, 1});   // plan.renumber = {2, 3, 4}, last_sort_no = 5
//   ItemMove m = PlanItemMove(MoveDirection::Up, row, row_count, sort_no);
//   if (m.moves) { current gets m.current_sort_no; its neighbour gets m.neighbour_sort_no; }

#include <cstdint>
#include <vector>

struct ItemLoadPlan {
  int last_sort_no = 2;       // highest SORTNO handed out so far; a new row gets one more
  std::vector<int> renumber;  // when not empty: the SORTNO of each row, in list order
};

// After loading the rows of one kind in SORTNO order (NULL read as 0): with no rows, 2; when the
// last row's number is above 1, that number; otherwise every row is renumbered 2, 3, 4 ... and the
// last number ends one above the last given.
ItemLoadPlan PlanItemLoad(const std::vector<std::int64_t>& sort_nos);

enum class MoveDirection { Up, Down };

struct ItemMove {
  bool moves = false;
  std::int64_t current_sort_no = 0;    // new SORTNO of the moved entry
  std::int64_t neighbour_sort_no = 0;  // new SORTNO of the entry it passes
};

// Up: nothing for the first row or a SORTNO of 1 or less; Down: nothing for the last row.
// Otherwise the entry takes n - 1 (n + 1) and its neighbour n.
ItemMove PlanItemMove(MoveDirection direction, int row, int row_count, std::int64_t sort_no);
