#pragma once
// Every change a user may make to a grid's rows, allowed or refused at once: editing cells, inserting a
// row, appending one below the last, deleting.
#include "workbench/GridView.h"

namespace kel
{

inline void allowRowChanges(GridView& grid, bool on)
{
    grid.setEditing(on);
    grid.setInserting(on);
    grid.setAppending(on);
    grid.setDeleting(on);
}

} // namespace kel
