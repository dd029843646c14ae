// File commands and recent files; colours, palette and preview; the settings dialog.
#include "editor/ov_main.h"

void TfrmMain::CreateFileControls() {}

void TfrmMain::LoadRecentFiles() {}
void TfrmMain::SaveRecentFiles() {}

void TfrmMain::tbtnNewClick() {}
void TfrmMain::mnuFileNewCursorClick() {}
void TfrmMain::tbtnOpenClick() {}
void TfrmMain::tbtnSaveClick() {}
void TfrmMain::mnuFileSaveAsClick() {}
void TfrmMain::mnuRecent0Click(int) {}
void TfrmMain::mnuFileExitClick() { close(); }
void TfrmMain::mnuSettingsClick() {}

void TfrmMain::panFrgrdClick() {}
void TfrmMain::panBkgrdClick() {}
void TfrmMain::btnClrDefaultClick() {}
void TfrmMain::btnClrInvertClick() {}
void TfrmMain::btnClrTransClick() {}
void TfrmMain::PaintBox4Paint() {}
void TfrmMain::PaintBox2Paint() {}
void TfrmMain::PaintBox2MouseMove(TShiftState, int, int) {}
void TfrmMain::PaintBox2MouseUp(Qt::MouseButton, TShiftState, int, int) {}
void TfrmMain::PaintBox3Paint() {}
void TfrmMain::DrawPalette(const TImagePalette*) {}
