// Help, the companion programs, the about box, the cursor hot spot and the text tool.
#include "editor/ov_main.h"

void TfrmMain::CreateExtrasControls() {}

void TfrmMain::tbtnExeDllClick() {}
void TfrmMain::tbtnPicToIcoClick() {}
void TfrmMain::tbtnHelpClick() {}
void TfrmMain::tbtnWebsiteClick() {}
void TfrmMain::mnuHelpEmailClick() {}
void TfrmMain::mnuHelpAboutClick() {}
void TfrmMain::mnuToolHotSpotClick() {}
void TfrmMain::btnTextClick() {}
