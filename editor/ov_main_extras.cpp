// Help, the companion programs, the about box, the cursor hot spot and the text tool.
#include <QApplication>
#include <QDesktopServices>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "editor/ov_About.h"
#include "editor/ov_AddText.h"
#include "editor/ov_CurTest.h"
#include "editor/ov_main.h"
#include "paint/ov_BmpEffects.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/Process.h"
#include "platform/ui/SpinEdit.h"
#include "platform/ui/TextBitmap.h"
#include "platform/ui/UiApp.h"

void TfrmMain::CreateExtrasControls() {
  ConnectCommand(&TfrmMain::tbtnExeDllClick, tbtnExeDll, {mnuToolExtract});
  ConnectCommand(&TfrmMain::tbtnPicToIcoClick, tbtnPicToIco, {mnuToolPicToIco});
  ConnectCommand(&TfrmMain::mnuToolHotSpotClick, nullptr, {mnuToolHotSpot});
  ConnectCommand(&TfrmMain::tbtnHelpClick, tbtnHelp, {mnuHelpCont});
  ConnectCommand(&TfrmMain::tbtnWebsiteClick, tbtnWebsite, {mnuHelpWeb});
  ConnectCommand(&TfrmMain::mnuHelpEmailClick, nullptr, {mnuHelpEmail});
  ConnectCommand(&TfrmMain::mnuHelpAboutClick, nullptr, {mnuHelpAbout});
  // Every window of the process shows the program's own icon.
  const QIcon icon = ProgramIcon();
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

// ---- companion programs, help, web ------------------------------------------------------

void TfrmMain::tbtnExeDllClick() { ui::WinExec(ui::ProgramFolder() + QStringLiteral("_vextor")); }

void TfrmMain::tbtnPicToIcoClick() {
  ui::WinExec(ui::ProgramFolder() + QStringLiteral("_morphex"));
}

void TfrmMain::tbtnHelpClick() {
  ui::ShowHelp(this, ui::ProgramFolder() + QStringLiteral("orvandi.html"), 1);
}

void TfrmMain::tbtnWebsiteClick() { QDesktopServices::openUrl(QUrl(QString::fromUtf8(kWebSite))); }

void TfrmMain::mnuHelpEmailClick() {
  QDesktopServices::openUrl(QUrl(QString::fromUtf8(kSupportMail)));
}

void TfrmMain::mnuHelpAboutClick() {
  TfrmAbout frmAbout(mnuHelpWeb, this);
  frmAbout.exec();
}

// ---- cursor hot spot ----------------------------------------------------------------------

void TfrmMain::mnuToolHotSpotClick() {
  if (!FIcon || FIcon->ImageCount() < 1) return;
  // The dialog keeps the image it opened with, whatever the list shows meanwhile.
  const int index = std::max(0, CurrentImage());
  const TPoint opened = FIcon->GetHotSpot(index);
  TfrmCurTest frmCurTest(*FIcon, index, FTempDir, this);
  frmCurTest.updX->SetMaxValue(FWorkBmp->Width() - 1);
  frmCurTest.updY->SetMaxValue(FWorkBmp->Height() - 1);
  frmCurTest.updX->SetValue(opened.X);
  frmCurTest.updY->SetValue(opened.Y);
  frmCurTest.exec();
  // A hot spot is saved with the document: a changed one must not be lost unasked at close.
  if (FIcon->GetHotSpot(index) != opened) tbtnSave->setEnabled(true);
}

// ---- text tool ----------------------------------------------------------------------------

void TfrmMain::btnTextClick() {
  if (ToolBusy()) return RunWhenIdle([this] { btnTextClick(); });
  FTool = kToolText;
  FLastTool = kToolText;
  btnText->setChecked(true);
  {
    const QSignalBlocker block(lbxToolOption);
    lbxToolOption->clear();
  }
  SetCanvasCursor(crDefault);
  // Without an image (a failed start) there is nothing to write on.
  if (!FIcon || FIcon->ImageCount() < 1 || FWorkBmp->Empty()) return;
  if (FHasSelection) DropSelection();
  FTextColor = FForeColor;
  {
    TfrmText frmText(FTextFont, FTextColor, FTextString, this);
    if (frmText.exec() != TfrmText::mrOk) return;
  }
  ui::TextToBitmap({FTextFont, FTextColor}, FTextString, TransColor, *FSelBmp);
  // An empty text makes an empty bitmap, and an empty selection is no selection.
  if (FSelBmp->Empty()) return;
  FSelLeft = (FWorkBmp->Width() - FSelBmp->Width()) / 2;
  FSelTop = (FWorkBmp->Height() - FSelBmp->Height()) / 2;
  FHasSelection = true;
  PaintBox1->Repaint();
  ClickButton(btnMoveScale);
}
