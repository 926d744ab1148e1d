/*
 * Turns the SORTNO values of a pick list into plans: whether to renumber the rows after a load,
 * and which two numbers a one-step move gives.
 */
#include "items/item_sort_order.h"

ItemLoadPlan PlanItemLoad(const std::vector<std::int64_t>& sort_nos) {
  ItemLoadPlan plan;
  plan.last_sort_no = 2;
  if (sort_nos.empty()) return plan;
  // Only the last value is checked because the rows come sorted: {0, 3, 5} keeps last_sort_no at 5
  // and renumbers nothing.
  if (sort_nos.back() > 1) {
    plan.last_sort_no = static_cast<int>(sort_nos.back());
    return plan;
  }
  // Every row is at 1 or below (missing numbers included): number them from 2 in list order.
  for (std::size_t i = 0; i < sort_nos.size(); ++i) plan.renumber.push_back(plan.last_sort_no++);
  return plan;
}

ItemMove PlanItemMove(MoveDirection direction, int row, int row_count, std::int64_t sort_no) {
  ItemMove move;
  if (row < 0 || row >= row_count) return move;
  if (direction == MoveDirection::Up) {
    if (row == 0 || sort_no <= 1) return move;
    move.current_sort_no = sort_no - 1;
  } else {
    if (row == row_count - 1) return move;
    move.current_sort_no = sort_no + 1;
  }
  move.moves = true;
  move.neighbour_sort_no = sort_no;
  return move;
}
