// The editor's main window: one document per process, edited one image at a time through a
// 24-bit working bitmap, with the tool panel, the canvas, the colour and image columns.
#pragma once

#include <QColor>
#include <QFont>
#include <QMainWindow>
#include <QPixmap>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "icon/ov_IcoClass.h"
#include "paint/ov_PaintClass.h"
#include "paint/ov_RecentFile.h"
#include "paint/ov_Unredo.h"
#include "platform/gdi/Graphics.h"

class QAction;
class QButtonGroup;
class QDialog;
class QColorDialog;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPainter;
class QScrollArea;
class QTimer;
class QToolBar;
class QToolButton;

namespace ui {
class Clipboard;
class TPaintBox;
class TFileNameDialog;
class TPanel;
class TSpinEdit;
class TStatusBar;
}  // namespace ui

// Numbers of the program's own cursors and of the standard ones the tools use.
constexpr int crDefault = 0;
constexpr int crCross = -3;
constexpr int crSizeNESW = -6;
constexpr int crSizeNS = -7;
constexpr int crSizeNWSE = -8;
constexpr int crSizeWE = -9;
constexpr int crSizeAll = -22;
constexpr int crPencil = 16381;
constexpr int crBrush = 16382;
constexpr int crEraser = 16383;
constexpr int crDropper = 16384;
constexpr int crFill = 16385;
constexpr int crSpray = 16386;

// How the canvas drives the tool of a tool number.
enum class TToolStroke {
  None,    // no tool object: the text tool, or none chosen yet
  Drag,    // pressed, dragged and released: one undo step
  Click,   // the fill: pressed and released, one undo step
  Curve,   // three clicks make one curve
  Pick,    // the dropper: moves read the colour out, the release picks it
  Move,    // Move/Scale of the floating selection
  Select,  // the rectangle selection
  Lasso,   // the lasso: clicks and drags until its path closes
};

// The untitled names mark a document that was never saved.
extern const char* const kUntitledIcon;    // "无标题(图标)"
extern const char* const kUntitledCursor;  // "无标题(指针)"
extern const char* const kMainCaption;     // "Zembrani Orvandi 3.0"

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // args: the command line after the program name; the first one names the document.
  explicit TfrmMain(const QStringList& args = {}, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // ---- layout: toolbar ---------------------------------------------------------------------
  QToolBar* ToolBar1 = nullptr;
  QToolButton* tbtnNew = nullptr;
  QToolButton* tbtnOpen = nullptr;
  QToolButton* tbtnSave = nullptr;
  QToolButton* tbtnUndo = nullptr;
  QToolButton* tbtnRedo = nullptr;
  QToolButton* tbtnCut = nullptr;
  QToolButton* tbtnCopy = nullptr;
  QToolButton* tbtnPaste = nullptr;
  QToolButton* tbtnClear = nullptr;
  QToolButton* tbtnRoomIn = nullptr;
  QToolButton* tbtnRoomAuto = nullptr;
  QToolButton* tbtnRoomOut = nullptr;
  QToolButton* tbtnModeRGB = nullptr;
  QToolButton* tbtnModeAlpha = nullptr;
  QToolButton* tbtnExeDll = nullptr;
  QToolButton* tbtnPicToIco = nullptr;
  QToolButton* tbtnHelp = nullptr;
  QToolButton* tbtnWebsite = nullptr;

  // ---- layout: tool panel ------------------------------------------------------------------
  QFrame* Panel2 = nullptr;
  QButtonGroup* ToolGroup = nullptr;
  QToolButton* btnSelectBas = nullptr;
  QToolButton* btnSelectAdv = nullptr;
  QToolButton* btnEraser = nullptr;
  QToolButton* btnDropper = nullptr;
  QToolButton* btnPencil = nullptr;
  QToolButton* btnBrush = nullptr;
  QToolButton* btnSpray = nullptr;
  QToolButton* btnFill = nullptr;
  QToolButton* btnMoveScale = nullptr;
  QToolButton* btnText = nullptr;
  QToolButton* btnLine = nullptr;
  QToolButton* btnCurve = nullptr;
  QToolButton* btnRect = nullptr;
  QToolButton* btnRectFilled = nullptr;
  QToolButton* btnEllipse = nullptr;
  QToolButton* btnEllipseFilled = nullptr;
  QToolButton* btnRndRect = nullptr;
  QToolButton* btnRndRectFilled = nullptr;
  // The 18 tool buttons in the panel's order.
  std::vector<QToolButton*> ToolButtons;
  QListWidget* lbxToolOption = nullptr;
  QLabel* Label1 = nullptr;
  ui::TSpinEdit* updOpacity = nullptr;
  // Option pictures, 32 x 16 each.
  std::vector<QPixmap> imgPencil, imgBrush, imgEraser, imgSpray;

  // ---- layout: canvas ----------------------------------------------------------------------
  QFrame* Panel3 = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QWidget* ScrollContent = nullptr;
  QFrame* Panel1 = nullptr;
  ui::TPaintBox* PaintBox1 = nullptr;

  // ---- layout: colour column (Panel6) and image column (Panel5) ----------------------------
  QFrame* Panel4 = nullptr;
  QFrame* Panel6 = nullptr;
  QFrame* Bevel1 = nullptr;
  ui::TPanel* panFrgrd = nullptr;
  ui::TPaintBox* PaintBox4 = nullptr;
  ui::TPanel* panBkgrd = nullptr;
  QToolButton* btnClrDefault = nullptr;
  QToolButton* btnClrInvert = nullptr;
  QToolButton* btnClrTrans = nullptr;
  ui::TPaintBox* PaintBox2 = nullptr;
  QFrame* Panel5 = nullptr;
  QFrame* Panel7 = nullptr;
  QLabel* Label2 = nullptr;
  QFrame* Bevel2 = nullptr;
  ui::TPaintBox* PaintBox3 = nullptr;
  QLabel* labImageCount = nullptr;
  QToolButton* btnImageAdd = nullptr;
  QToolButton* btnImageDel = nullptr;
  QToolButton* btnChangeFmt = nullptr;
  QToolButton* btnDuplicate = nullptr;
  QListWidget* ListBox1 = nullptr;

  ui::TStatusBar* StatusBar1 = nullptr;
  QTimer* Timer1 = nullptr;
  // Toolbar pictures in button order; the menus share them.
  std::vector<QPixmap> imgToolBar;

  // Dialog objects kept for the window's life (made by their commands' owners).
  ui::TFileNameDialog* OpenDlg1 = nullptr;
  ui::TFileNameDialog* SaveDlg1 = nullptr;
  QColorDialog* ColorDlg1 = nullptr;

  // ---- menus -------------------------------------------------------------------------------
  QMenu* mnuFile = nullptr;
  QMenu* mnuFileNew = nullptr;
  QAction* mnuFileNewIcon = nullptr;
  QAction* mnuFileNewCursor = nullptr;
  QAction* mnuFileOpen = nullptr;
  QAction* mnuFileSave = nullptr;
  QAction* mnuFileSaveAs = nullptr;
  QAction* mnuSettings = nullptr;
  QAction* mnuRecent0 = nullptr;
  QAction* mnuRecent1 = nullptr;
  QAction* mnuRecent2 = nullptr;
  QAction* mnuRecent3 = nullptr;
  QAction* mnuRecent4 = nullptr;
  QAction* mnuFileExit = nullptr;
  QMenu* mnuEdit = nullptr;
  QAction* mnuEditUndo = nullptr;
  QAction* mnuEditRedo = nullptr;
  QAction* mnuEditCopy = nullptr;
  QAction* mnuEditCut = nullptr;
  QAction* mnuEditPaste = nullptr;
  QAction* mnuEditDel = nullptr;
  QAction* mnuEditSelectAll = nullptr;
  QMenu* mnuView = nullptr;
  QAction* mnuViewRoomIn = nullptr;
  QAction* mnuViewRoomAuto = nullptr;
  QAction* mnuViewRoomOut = nullptr;
  QMenu* mnuImage = nullptr;
  QAction* mnuImageNew = nullptr;
  QAction* mnuImageDel = nullptr;
  QAction* mnuImageDup = nullptr;
  QAction* mnuImageConv = nullptr;
  QAction* mnuImageRGB = nullptr;
  QAction* mnuImageAlpha = nullptr;
  QMenu* mnuEffect = nullptr;
  QAction* mnuEffectFilpHor = nullptr;
  QAction* mnuEffectFilpVer = nullptr;
  QAction* mnuEffectRotateArb = nullptr;
  QAction* mnuEffectRotate90 = nullptr;
  QAction* mnuEffectRotate270 = nullptr;
  QAction* mnuEffectRotate180 = nullptr;
  QMenu* mnuTool = nullptr;
  QAction* mnuToolExtract = nullptr;
  QAction* mnuToolPicToIco = nullptr;
  QAction* mnuToolHotSpot = nullptr;
  QMenu* mnuHelp = nullptr;
  QAction* mnuHelpCont = nullptr;
  QAction* mnuHelpWeb = nullptr;
  QAction* mnuHelpEmail = nullptr;
  QAction* mnuHelpAbout = nullptr;
  // Image list pop-up.
  QMenu* PopupMenu1 = nullptr;
  QAction* pmuImgAdd = nullptr;
  QAction* pmuImgDel = nullptr;
  QAction* pmuImgConv = nullptr;
  QAction* pmuImgDup = nullptr;
  // Canvas pop-up.
  QMenu* PopupMenu2 = nullptr;
  QAction* pmuCut = nullptr;
  QAction* pmuCopy = nullptr;
  QAction* pmuPaste = nullptr;
  QAction* pmuDelete = nullptr;
  QAction* pmuSelectAll = nullptr;
  QAction* pmuMerge = nullptr;

  // ---- own fields --------------------------------------------------------------------------
  bool FDrawing = false;
  bool FLassoActive = false;
  bool FHasSelection = false;
  bool FAlphaMode = false;
  bool FAlphaDrawing = false;
  int FAlphaX0 = 0, FAlphaY0 = 0;
  int FAlphaX1 = 0, FAlphaY1 = 0;
  std::unique_ptr<TBitmap> FAlphaScratch;
  int FTool = 0;
  int FLastTool = 0;
  int FZoom = 8;
  int FOpacity = 100;
  int FBrushInner = 4;
  int FCurveStage = 0;
  int FPenWidth = 1;
  int FPenStyle = 65536;
  int FBrushStyle = 0;
  int FPenOption = 0;
  std::unique_ptr<TImagePalette> FPalette;
  std::unique_ptr<ZUnredoClass> FUndoRGB;
  std::unique_ptr<ZUnredoClass> FUndoAlpha;
  std::unique_ptr<ZRecentFile> FRecent;
  bool FListDragging = false;
  int FListDragFrom = 0;
  std::unique_ptr<TBitmap> FWorkBmp;
  std::unique_ptr<TBitmap> FSelBmp;
  std::unique_ptr<TBitmap> FAlphaBmp;
  std::unique_ptr<TZmPaint> FPaintTool;
  std::unique_ptr<TZmIcon> FIcon;
  int FItemHeight = 0;
  TColor FForeColor = clBlack;
  TColor FBackColor = clWhite;
  int FNewWidth = 48;
  int FNewHeight = 48;
  int FNewBpp = 8;
  int FSelLeft = 0, FSelTop = 0;
  // The text tool's font; its colour is kept beside it.
  QFont FTextFont;
  TColor FTextColor = clBlack;
  QString FTextString;
  std::unique_ptr<ui::Clipboard> FClipboard;
  QString FAppPath;
  QString FIcoOpenPath;
  QString FIcoSavePath;
  QString FCurSavePath;
  QString FFileName;
  QString FTempDir;

  // ---- start-up, settings and close --------------------------------------------------------
  static int RegReadInt(const QString& Name);
  static void RegWriteInt(const QString& Name, int Value);
  int GetTextLineHeight(const QWidget* Control) const;
  // The process's own temporary folder: step files named by window id are this editor's alone.
  static QString GetTempDirectory();
  // The current image: the selected entry of the image list, -1 for none.
  int CurrentImage() const;
  // Selects an image-list entry from code, which runs no click handler.
  void SelectImageEntry(int Index);
  // Runs fn now, or once the spray's running mouse call has returned.
  void RunWhenIdle(std::function<void()> fn);
  bool ToolBusy() const;

  // ---- working image and alpha channel -----------------------------------------------------
  void LoadWorkImage(int Index);
  // Takes the current image's palette entries 0 and 1 as the foreground and background colours;
  // false, with nothing changed, when it has no palette.
  bool TakeDefaultColors();
  void StoreWorkImage();
  void EnableColorTools(bool Enable);
  void AlphaMouseDown(int X, int Y);
  void AlphaMouseMove(int X, int Y);
  void AlphaMouseUp(int X, int Y);
  // Shows the alpha plane zoomed with the grid on the canvas during a stroke.
  void ShowAlphaScratch();

  // ---- undo and redo -----------------------------------------------------------------------
  void BeginUndoStep();
  void EndUndoStep();
  void UndoStep();
  void RedoStep();
  void DeleteUndoFiles();
  QString UndoFileName(int Step, bool Alpha) const;

  // ---- canvas and zoom ---------------------------------------------------------------------
  void LayoutCanvas(int Index);
  // The floating selection in view pixels.
  TRect SelectionViewRect() const;
  // A finished rectangle or lasso selection becomes the floating selection of Move/Scale.
  void HandOverSelection(TZmPaint& Tool, bool Lasso);
  // Shows the canvas's bitmap after a tool drew into it.
  void ShowToolDrawing();

  // ---- tools -------------------------------------------------------------------------------
  static TToolStroke ToolStroke(int N);
  void ReapplyCurrentTool();
  void RestoreLastTool();
  void SetCanvasCursor(int Cursor);
  // Emits the button's clicked signal, so its handler runs even while the button is disabled
  // (QAbstractButton::click would do nothing then).
  static void ClickButton(QToolButton* Button);

  // ---- floating selection, image list (edit) -----------------------------------------------
  void DropSelection();
  void FillImageList();
  void ListBox1MeasureItem(int Index, int& Height) const;
  void ListBox1DrawItem(QPainter& Painter, int Index, const QRect& Rect, bool Selected);
  void UpdateImageCount();
  // Shows a command's modal dialog and returns its result; tests answer it here.
  std::function<int(QDialog&)> RunModal;
  // The selection tools draw here; a hand-over moves a selection that is not empty into FSelBmp.
  std::unique_ptr<TBitmap> FNewSelBmp;
  // The one start of a floating selection in FSelBmp; false, starting none, when it is empty.
  bool StartSelection(int Left, int Top);

  // ---- file commands (file), colours (colors) ---------------------------------------------
  void LoadRecentFiles();
  void SaveRecentFiles();
  void DrawPalette(const TImagePalette* Palette);
  // Shows the recent names in mnuRecent0..4.
  void RefreshRecentMenu();
  // Starts another editor process with these arguments.
  void StartEditor(const QStringList& Args);
  // Shows a file dialog with a filter "text|patterns|...", at Folder when given; the chosen
  // name, or empty when cancelled.
  QString RunFileDialog(ui::TFileNameDialog* Dialog, const char* Filter, const QString* Folder);
  // Shows the save result: the success text, or a box naming the file that failed.
  bool ReportWrite(bool Ok, const QString& Name);
  bool ChooseColor(TColor& Color);
  // The palette box's pixel as the display shows it; false outside the box.
  bool PaletteBoxColor(int X, int Y, TColor& Color) const;
  // The last Save could not write: the close prompt's Yes then keeps the window open.
  bool FSaveFailed = false;
  // The images of the opened file when it held more than the document keeps; 0 once the
  // file holds the document's images.
  int FFileImages = 0;
  // The opened file as the system tells it, taken when it was read: a name may since lead
  // elsewhere, and another name to it.
  struct TFileIdentity {
    bool Known = false;
    unsigned long long Device = 0, Inode = 0;
  } FFileIdentity;
  // Whether a write to Name would land on the opened file itself.
  bool IsOpenedFile(const QString& Name) const;
  // Asks before a write to Name would leave out images of the opened file; false, with the
  // file untouched, when the user declines.
  bool ConfirmCutSave(const QString& Name);
  // The colour last taken in ColorDlg1: Qt forgets it on a cancel, the dialog reopens at it.
  QColor FLastDialogColor = Qt::black;
  // Starts a program detached; tests see the starts here in place of processes.
  std::function<void(const QString&, const QStringList&)> StartProgram;
  // Moves a picked foreground off display white and the two reserved colours.
  void TestForeColor();
  // A picked colour (dropper, palette box) becomes the foreground, or with Alt the background.
  void PickColor(TColor Color, TShiftState Shift);

 public slots:
  // start-up, settings and close
  void FormCreate();
  void FormActivate();
  void FormCloseQuery(bool& CanClose);
  void FormClose();

  // working image and alpha channel
  void tbtnModeRGBClick();
  void tbtnModeAlphaClick();

  // undo and redo
  void tbtnUndoClick();
  void tbtnRedoClick();

  // canvas and zoom
  void PaintBox1MouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
  void PaintBox1MouseMove(TShiftState Shift, int X, int Y);
  void PaintBox1MouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
  void PaintBox1Paint();
  void tbtnRoomInClick();
  void tbtnRoomAutoClick();
  void tbtnRoomOutClick();

  // tool selection and options
  void btnPencilClick();
  void btnBrushClick();
  void btnLineClick();
  void btnCurveClick();
  void btnRectFilledClick();
  void btnRectClick();
  void btnRndRectFilledClick();
  void btnRndRectClick();
  void btnEllipseFilledClick();
  void btnEllipseClick();
  void btnEraserClick();
  void btnFillClick();
  void btnDropperClick();
  void btnSprayClick();
  void btnMoveScaleClick();
  void btnSelectBasClick();
  void btnSelectAdvClick();
  void lbxToolOptionDrawItem(QPainter& Painter, int Index, const QRect& Rect, bool Selected);
  void lbxToolOptionClick();
  void updOpacityChange();
  // Key filters: a dropped key is set to 0.
  void updOpacityKeyPress(QChar& Key);
  void FormKeyPress(QChar& Key);

  // floating selection, clipboard, effects (edit)
  void tbtnCutClick();
  void tbtnCopyClick();
  void tbtnPasteClick();
  void tbtnClearClick();
  void mnuEditSelectAllClick();
  void pmuMergeClick();
  void mnuEffectFilpHorClick();
  void mnuEffectFilpVerClick();
  void mnuEffectRotateArbClick();
  void mnuEffectRotate90Click();
  void mnuEffectRotate270Click();
  void mnuEffectRotate180Click();
  void Timer1Timer();
  void PopupMenu2Popup();
  void WMMenuSelect();

  // image list and image commands (edit)
  void ListBox1Click();
  void ListBox1MouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
  void ListBox1MouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
  void btnImageAddClick();
  void btnImageDelClick();
  void btnChangeFmtClick();
  void btnDuplicateClick();

  // file commands and recent files (file)
  void tbtnNewClick();
  void mnuFileNewCursorClick();
  void tbtnOpenClick();
  void tbtnSaveClick();
  void mnuFileSaveAsClick();
  // Serves the five recent items; Index is the item's number.
  void mnuRecent0Click(int Index);
  void mnuFileExitClick();
  void mnuSettingsClick();

  // colours, palette and preview (colors)
  void panFrgrdClick();
  void panBkgrdClick();
  void btnClrDefaultClick();
  void btnClrInvertClick();
  void btnClrTransClick();
  void PaintBox4Paint();
  void PaintBox2Paint();
  void PaintBox2MouseMove(TShiftState Shift, int X, int Y);
  void PaintBox2MouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
  void PaintBox3Paint();

  // help, companion programs, hot spot, text tool (extras)
  void tbtnExeDllClick();
  void tbtnPicToIcoClick();
  void tbtnHelpClick();
  void tbtnWebsiteClick();
  void mnuHelpEmailClick();
  void mnuHelpAboutClick();
  void mnuToolHotSpotClick();
  void btnTextClick();

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Layout, by area; the areas of the other commands add their own setup after it.
  void CreateLayout();
  void CreateToolBar();
  void CreateMenus();
  void CreateToolPanel();
  void CreateCanvas();
  void CreateRightPanels();
  // Connects a command's button (none for a menu-only command) and its menu and pop-up items
  // to its one handler.
  void ConnectCommand(void (TfrmMain::*Slot)(), QToolButton* Button,
                      std::initializer_list<QAction*> Items = {});
  // The shift state of a mouse event of a paint box: its keys and the buttons still held.
  static TShiftState MouseShift(Qt::KeyboardModifiers Keys);
  void CreateCanvasControls();
  void CreateUndoControls();
  void CreateToolControls();
  void CreateEditControls();
  bool CanEditImage() const;
  void CopySelection();
  void ClearUnderSelection();
  bool SelectionForEffect();
  void ApplyEffect(void (*Effect)(TBitmap&));
  void DiscardHistories();
  void RepaintImageViews();
  void RefillImageList();
  bool StartImageCommand();
  void FinishImageCommand();
  void AppendImageEntry();
  void CreateFileControls();
  void CreateColorControls();
  void CreateExtrasControls();

  // The tool-button handler's steps for tool number N.
  void SelectTool(int N, QToolButton* Sender);
  // The width fields of the current tool from option index i.
  void ApplyOptionIndex(int i);
  // After a zoom change: lays out the shown image and creates the tool again.
  void AfterZoom();
  void CreateTool(int N);
  void RunPending();

  QStringList args_;
  bool activated_ = false;
  bool closed_ = false;
  // Set when the display check ends the program before its first message loop.
  bool quitAtStart_ = false;
  std::vector<std::function<void()>> pending_;
  // The toolbar's own button for the buttons a narrow window leaves out.
  QToolButton* toolBarMore_ = nullptr;
};

// The one main window of the process; dialogs reach it through this.
extern TfrmMain* frmMain;
