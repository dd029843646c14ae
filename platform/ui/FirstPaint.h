// Start-up measurement: with ORV_EXIT_ON_FIRST_PAINT set, a program ends right after its main
// window has been painted once, so a benchmark can time exec to first paint from outside.
#pragma once

class QWidget;

namespace ui {

// Does nothing unless ORV_EXIT_ON_FIRST_PAINT is set in the environment.
void ExitAfterFirstPaintIfAsked(QWidget* window);

}  // namespace ui
