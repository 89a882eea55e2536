// Window-position arithmetic of the game window and the exit dialog.
// No Windows calls here: the same code builds natively for the fuzz targets.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"

namespace lzg {

// Round(n / 2) with halves to the even neighbour (571 -> 286, 569 -> 284).
int HalfRoundEven(int64_t n);

// Integer halving toward zero, as the dialog placement does it.
int HalfTowardZero(int64_t n);

// Position after a size preset is chosen: centred from the configuration's base
// size (not the preset's), with the frame measured before the change.
Point PresetPosition(int screen_w, int screen_h, int base_w, int base_h, int border_w, int border_h);

// A client size that gives a usable window: wider and higher than 0, and no wider or higher than all monitors
// together (`all_width` x `all_height`, the virtual screen).
bool IsUsableClientSize(int width, int height, int all_width, int all_height);

// The exit dialog's placement on every showing: centred on a box of the game
// window's client size placed at the game window's outer top-left corner.
Point DialogPosition(int owner_left, int owner_top, int owner_client_w, int owner_client_h, int dialog_client_w,
                     int dialog_client_h);

// Top-left corner of a width x height window centred on `area` (the exit dialog's first showing); the halves are
// integer divisions that truncate toward zero (a window larger than the area gets a negative offset). The result
// is never left of min_left nor above min_top (the virtual desktop's edges).
Point CenterOn(const Rect& area, int width, int height, int min_left, int min_top);

// A display: its whole rectangle and the part of it that windows may use (its work area).
struct Monitor {
  Rect bounds;
  Rect work;
};

// The work area of the monitor that holds `window`: the one it overlaps most, else the one nearest to it
// (the first of equals: list the primary monitor first). An empty list gives an empty rectangle.
Rect WorkAreaFor(const Rect& window, const std::vector<Monitor>& monitors);

// The top-left corner a width x height box at `p` moves to, by the least distance, to lie wholly inside
// `area`; a box larger than the area keeps to its top-left corner.
Point KeepInside(Point p, int width, int height, const Rect& area);

}  // namespace lzg
