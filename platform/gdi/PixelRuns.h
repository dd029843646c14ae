// Runs of one colour written straight into a section's rows. Internal to gdi.
#pragma once

#include "platform/gdi/Dib.h"

namespace gdi_runs {

// Sets pixels x0..x1-1 of row y to c, as DibSection::Put would, with the colour matched once.
// The caller keeps the run inside the section.
void FillRun(DibSection& dib, int y, int x0, int x1, TColor c);

}  // namespace gdi_runs
