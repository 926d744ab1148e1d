#pragma once
// How the item list window shows one kind of pick list (kind 1 customer groups, 2 call states).
// The data module keeps one record per kind; the items subsystem fills it (PrepareItemPicker)
// right before opening the window.

#include "config/fixed_text.h"

#include <cstdint>

struct ItemPickerSpec {
  std::int32_t kind = 0;       // ITEMOID to edit
  std::int32_t left = -1;      // -1: no explicit position
  std::int32_t top = -1;
  std::int32_t width = 0;      // 0: derived from max_length
  FixedText<40> title;         // window caption and header (at most 39 bytes)
  FixedText<40> column_title;  // list column title
  std::int32_t max_length = 0; // maximum DOC length in CP949 bytes
};
