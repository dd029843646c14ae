// The main window's start-up, layout, settings and closing.
#include "editor/ov_main.h"

#include <sys/stat.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/ov_Cursors.h"
#include "paint/ov_BmpEffects.h"
#include "paint/ov_FreehandTools.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/Display.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/FileAssociation.h"
#include "platform/ui/Glyphs.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/Registry.h"
#include "platform/ui/SpinEdit.h"
#include "platform/ui/TempFolder.h"
#include "platform/ui/UiApp.h"
#include "platform/ui/UiMessages.h"

// Builds and runs the icon and cursor editor's main window: the constructor lays out the toolbar,
// menus, tool panel, canvas and right-hand panels, then FormCreate reads stored settings and
// creates the editing objects. Loading of the document named on the command line is deferred to
// FormActivate, which the first show or activation schedules once. An application-wide event
// filter routes tool letter keys, keypad zoom keys, image-list mouse presses and canvas viewport
// resizes to the window's handlers. Closing goes through closeEvent, which may wait for a busy
// paint tool via the RunWhenIdle queue, asks to save, and then FormClose frees the objects and
// writes the settings back. The global frmMain points at the live window so the spray host can
// redraw it.
TfrmMain* frmMain = nullptr;
const char* const kUntitledIcon = "无标题(图标)";
const char* const kUntitledCursor = "无标题(指针)";
const char* const kMainCaption = "Zembrani Orvandi 3.0";

namespace {

// Fixed height of the main toolbar's row, used by both size hints below.
constexpr int kToolBarHeight = 29;

// The main toolbar's one row is 29 pixels high, a little less than its buttons ask for. Only the
// row: in a narrow window the extension button shows the buttons that do not fit in rows below,
// the toolbar growing over the window.
class TMainToolBar : public QToolBar {
 public:
  using QToolBar::QToolBar;
  // Only the height is overridden; the width still comes from QToolBar, so the extension button
  // still appears when the buttons do not fit.
  QSize sizeHint() const override { return {QToolBar::sizeHint().width(), kToolBarHeight}; }
  QSize minimumSizeHint() const override {
    return {QToolBar::minimumSizeHint().width(), kToolBarHeight};
  }
};

// An owner-drawn list: the window measures and draws each entry.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  using Draw = std::function<void(QPainter&, int, const QRect&, bool)>;
  using Measure = std::function<int(int)>;
  // Draw is called with the painter, the row, the row's rectangle and whether it is selected;
  // Measure maps a row to its height in pixels.
  OwnerDrawDelegate(Draw draw, Measure measure, QObject* parent)
      : QStyledItemDelegate(parent), draw_(std::move(draw)), measure_(std::move(measure)) {}

  // save and restore bracket the callback, so font, pen or brush changes made while drawing one
  // entry do not leak into the next.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setFont(option.font);
    // The entry's background first, as the list's own brush would fill it.
    painter->fillRect(option.rect,
                      option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    draw_(*painter, index.row(), option.rect, selected);
    painter->restore();
  }
  // The width is whatever the view offers; only the height comes from the measure callback.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(option.rect.width(), measure_(index.row()));
  }

 private:
  Draw draw_;
  Measure measure_;
};

// The spray pumps the window's events between its bursts, and during its pauses.
class QtSprayHost : public SprayHost {
 public:
  // Called by the spray between bursts: the canvas is redrawn first, then events are processed for
  // the given number of milliseconds.
  void Pause(int ms) override {
    Show();
    ui::ProcessMessagesFor(ms);
  }
  // Same as Pause but processes only the events already waiting.
  void ProcessMessages() override {
    Show();
    ui::ProcessMessages();
  }

 private:
  // Each burst reports its own change: it is shown before the waiting events move on.
  static void Show() {
    // frmMain is null before construction and after destruction, so the spray can still run
    // without a window to redraw.
    if (frmMain) frmMain->ShowToolDrawing();
  }
};

// A single host lives for the whole process; the constructor installs it and the destructor
// removes it.
QtSprayHost& SprayPump() {
  static QtSprayHost host;
  return host;
}

// The opacity box steps by ten.
class OpacityBox : public ui::TSpinEdit {
 public:
  using ui::TSpinEdit::TSpinEdit;
  // One arrow or wheel step moves the value by ten, so from 100 a step down gives 90; the range is
  // set to 0 to 100 where the box is created.
  void stepBy(int steps) override { ui::TSpinEdit::stepBy(steps * 10); }
};

// Builds the flat, absolutely placed buttons of the side panels; NoFocus means a click leaves
// keyboard focus where it was.
QToolButton* NewSpeedButton(QWidget* parent, const QString& hint, const QRect& at) {
  auto* b = new QToolButton(parent);
  b->setAutoRaise(true);
  b->setToolTip(hint);
  b->setGeometry(at);
  b->setIconSize(QSize(16, 16));
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QFrame* NewPanel(QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setFrameStyle(QFrame::NoFrame);
  return f;
}

}  // namespace

// frmMain is set before anything else so code run during layout and FormCreate can reach the
// window through it.
TfrmMain::TfrmMain(const QStringList& args, QWidget* parent) : QMainWindow(parent), args_(args) {
  frmMain = this;
  InstallSprayHost(&SprayPump());
  CreateLayout();
  FormCreate();
}

// closed_ is set by FormClose, which deletes the undo files itself; the undo objects are checked
// because FormClose resets them.
TfrmMain::~TfrmMain() {
  // A window destroyed without closing still leaves no step files behind.
  if (!closed_ && FUndoRGB && FUndoAlpha) DeleteUndoFiles();
  // Matches the installEventFilter at the end of CreateLayout, so the application stops calling
  // into a destroyed window.
  qApp->removeEventFilter(this);
  // Only the window that is still registered clears the global and the spray host.
  if (frmMain == this) {
    frmMain = nullptr;
    InstallSprayHost(nullptr);
  }
}

// ---- layout -------------------------------------------------------------------------------

void TfrmMain::CreateLayout() {
  // Initial geometry only; FormCreate replaces it with the stored or screen-derived size and
  // position.
  setGeometry(90, 107, 669, 449);
  setFont(ui::WindowFont());
  // Order matters: CreateToolBar fills imgToolBar, whose entries CreateMenus takes by index as
  // menu icons.
  CreateToolBar();
  CreateMenus();
  auto* central = new QWidget(this);
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The three panels must exist before the row layout adds them; Panel3 gets the stretch so only
  // the canvas grows with the window.
  CreateToolPanel();
  CreateCanvas();
  CreateRightPanels();
  row->addWidget(Panel2);
  row->addWidget(Panel3, 1);
  row->addWidget(Panel4);
  setCentralWidget(central);
  // Four status bar sections with the given widths.
  StatusBar1 = new ui::TStatusBar({250, 80, 100, 50}, this);
  setStatusBar(StatusBar1);
  Timer1 = new QTimer(this);
  // Ticks once a second; it is started only after every area below has connected its handlers.
  Timer1->setInterval(1000);
  // Each area connects its own controls.
  CreateCanvasControls();
  CreateUndoControls();
  CreateToolControls();
  CreateEditControls();
  CreateFileControls();
  CreateColorControls();
  CreateExtrasControls();
  Timer1->start();
  // Letter keys choose tools whichever control has the focus.
  qApp->installEventFilter(this);
}

// Toolbar buttons are created in table order, and that order fixes the imgToolBar index of each
// glyph used by CreateMenus.
void TfrmMain::CreateToolBar() {
  ToolBar1 = new TMainToolBar(this);
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->toggleViewAction()->setVisible(false);
  addToolBar(Qt::TopToolBarArea, ToolBar1);
  // Qt's animated fold of the toolbar's rows leaves the extension button shown in a window
  // widened meanwhile.
  setAnimated(false);
  // One row per toolbar button: where to store it, its glyph name, its tooltip, and whether a
  // separator goes before it.
  struct Button {
    QToolButton** field;
    const char* glyph;
    const char* hint;
    bool separatorBefore;
  };
  const Button buttons[] = {
      {&tbtnNew, "tb_new", "新建图标 (Ctrl + N)", false},
      {&tbtnOpen, "tb_open", "打开图标 (Ctrl + O)", false},
      {&tbtnSave, "tb_save", "保存图标 (Ctrl + S)", false},
      {&tbtnUndo, "tb_undo", "撤销 (Ctrl + Z)", true},
      {&tbtnRedo, "tb_redo", "重做 (Ctrl + Y)", false},
      {&tbtnCut, "tb_cut", "剪切 (Ctrl + X)", true},
      {&tbtnCopy, "tb_copy", "复制 (Ctrl + C)", false},
      {&tbtnPaste, "tb_paste", "粘贴 (Ctrl + V)", false},
      {&tbtnClear, "tb_clear", "删除选择区 (Del)", false},
      {&tbtnRoomIn, "tb_zoomin", "放大 (Num +)", true},
      {&tbtnRoomAuto, "tb_zoomauto", "自动缩放 (Num *)", false},
      {&tbtnRoomOut, "tb_zoomout", "缩小 (Num -)", false},
      {&tbtnModeRGB, "tb_rgb", "RGB 模式", true},
      {&tbtnModeAlpha, "tb_alpha", "Alpha 模式 (适合 32 位图标)", false},
      {&tbtnExeDll, "tb_exedll", "提取/替换 EXE 图标", true},
      {&tbtnPicToIco, "tb_pictoico", "转换图像为图标", false},
      {&tbtnHelp, "tb_help", "帮助 (F1)", false},
      {&tbtnWebsite, "tb_web", "Orvandi 在 Web", false},
  };
  // Each glyph is appended to imgToolBar in step with its button, so button i has icon
  // imgToolBar[i].
  for (const Button& b : buttons) {
    if (b.separatorBefore) ToolBar1->addSeparator();
    auto* t = new QToolButton(ToolBar1);
    t->setAutoRaise(true);
    t->setToolTip(QString::fromUtf8(b.hint));
    t->setFocusPolicy(Qt::NoFocus);
    imgToolBar.push_back(ui::Glyph(QString::fromLatin1(b.glyph)));
    t->setIcon(imgToolBar.back());
    ToolBar1->addWidget(t);
    *b.field = t;
  }
  // Qt's own extension button, looked up by its internal object name; it may be null, and event()
  // checks that before using it.
  toolBarMore_ = ToolBar1->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
  tbtnModeRGB->setCheckable(true);
  tbtnModeAlpha->setCheckable(true);
  // Commands that need an open document or an edit start disabled; FormActivate enables zoom, mode
  // and image buttons once a document has loaded.
  for (QToolButton* t : {tbtnSave, tbtnUndo, tbtnRedo, tbtnCut, tbtnCopy, tbtnPaste, tbtnClear,
                         tbtnRoomIn, tbtnRoomAuto, tbtnRoomOut, tbtnModeRGB, tbtnModeAlpha})
    t->setEnabled(false);
}

// Menu icons come from imgToolBar by toolbar position, for example Copy uses tb[6] and Cut tb[5]
// because the toolbar puts Cut first.
void TfrmMain::CreateMenus() {
  QMenuBar* bar = menuBar();
  // Adds one action to a menu; an empty key sequence means no shortcut and a null picture means no
  // icon.
  auto item = [](QMenu* menu, const char* caption, const QKeySequence& key = {},
                 const QPixmap* picture = nullptr) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    if (!key.isEmpty()) a->setShortcut(key);
    if (picture) a->setIcon(*picture);
    return a;
  };
  // The reference keeps the index expressions short; imgToolBar is not changed while the menus are
  // built, so the addresses taken here stay valid.
  const auto& tb = imgToolBar;

  mnuFile = bar->addMenu(QStringLiteral("文件(&F)"));
  mnuFileNew = mnuFile->addMenu(QStringLiteral("新建..."));
  mnuFileNewIcon = item(mnuFileNew, "图标", QKeySequence(Qt::CTRL | Qt::Key_N), &tb[0]);
  mnuFileNewCursor = item(mnuFileNew, "指针");
  mnuFileOpen = item(mnuFile, "打开", QKeySequence(Qt::CTRL | Qt::Key_O), &tb[1]);
  mnuFileSave = item(mnuFile, "保存", QKeySequence(Qt::CTRL | Qt::Key_S), &tb[2]);
  mnuFileSaveAs = item(mnuFile, "另存为...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  mnuFile->addSeparator();
  mnuSettings = item(mnuFile, "设置...");
  mnuFile->addSeparator();
  // Five recent-file slots are created hidden with empty captions; they exist from the start so
  // other code can fill and show them.
  QAction** recent[] = {&mnuRecent0, &mnuRecent1, &mnuRecent2, &mnuRecent3, &mnuRecent4};
  for (QAction** r : recent) {
    *r = item(mnuFile, "");
    (*r)->setVisible(false);
  }
  mnuFile->addSeparator();
  mnuFileExit = item(mnuFile, "退出(&X)", QKeySequence(Qt::ALT | Qt::Key_F4));

  mnuEdit = bar->addMenu(QStringLiteral("编辑(&E)"));
  mnuEditUndo = item(mnuEdit, "撤销", QKeySequence(Qt::CTRL | Qt::Key_Z), &tb[3]);
  mnuEditRedo = item(mnuEdit, "重做", QKeySequence(Qt::CTRL | Qt::Key_Y), &tb[4]);
  mnuEdit->addSeparator();
  mnuEditCopy = item(mnuEdit, "复制", QKeySequence(Qt::CTRL | Qt::Key_C), &tb[6]);
  mnuEditCut = item(mnuEdit, "剪切", QKeySequence(Qt::CTRL | Qt::Key_X), &tb[5]);
  mnuEditPaste = item(mnuEdit, "粘贴", QKeySequence(Qt::CTRL | Qt::Key_V), &tb[7]);
  mnuEditDel = item(mnuEdit, "删除选择区", QKeySequence(Qt::Key_Delete), &tb[8]);
  mnuEdit->addSeparator();
  mnuEditSelectAll = item(mnuEdit, "全选", QKeySequence(Qt::CTRL | Qt::Key_A));

  // The zoom keys are the keypad's, as the toolbar hints say; the letters stay with the tools.
  mnuView = bar->addMenu(QStringLiteral("视图(&V)"));
  // The keypad modifier keeps these from matching the main-keyboard plus, minus and asterisk;
  // eventFilter also matches these shortcuts against key presses.
  mnuViewRoomIn = item(mnuView, "放大", QKeySequence(Qt::KeypadModifier | Qt::Key_Plus), &tb[9]);
  mnuViewRoomOut = item(mnuView, "缩小", QKeySequence(Qt::KeypadModifier | Qt::Key_Minus), &tb[11]);
  mnuViewRoomAuto =
      item(mnuView, "自动缩放", QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk), &tb[10]);

  mnuImage = bar->addMenu(QStringLiteral("图像(&I)"));
  mnuImageNew = item(mnuImage, "新的图像", QKeySequence(Qt::CTRL | Qt::Key_Insert));
  mnuImageDel = item(mnuImage, "删除图像", QKeySequence(Qt::CTRL | Qt::Key_Delete));
  mnuImageDup = item(mnuImage, "复制图像");
  mnuImageConv = item(mnuImage, "转换图像格式");
  mnuImage->addSeparator();
  mnuImageRGB = item(mnuImage, "RGB 模式", {}, &tb[12]);
  mnuImageAlpha = item(mnuImage, "Alpha 模式 (针对 32 位)", {}, &tb[13]);
  mnuImageRGB->setCheckable(true);
  mnuImageAlpha->setCheckable(true);

  mnuEffect = bar->addMenu(QStringLiteral("特效(&C)"));
  mnuEffectFilpHor = item(mnuEffect, "水平翻转");
  mnuEffectFilpVer = item(mnuEffect, "垂直翻转");
  mnuEffect->addSeparator();
  mnuEffectRotateArb = item(mnuEffect, "任意旋转");
  mnuEffectRotate90 = item(mnuEffect, "向右旋转 90 度");
  mnuEffectRotate270 = item(mnuEffect, "向左旋转 90 度");
  mnuEffectRotate180 = item(mnuEffect, "旋转 180 度");

  mnuTool = bar->addMenu(QStringLiteral("工具(&T)"));
  mnuToolExtract = item(mnuTool, "提取/替换 EXE 图标", {}, &tb[14]);
  mnuToolPicToIco = item(mnuTool, "转换图片为图标", {}, &tb[15]);
  mnuTool->addSeparator();
  // Only meaningful for cursors; FormActivate enables it when a cursor is opened or created.
  mnuToolHotSpot = item(mnuTool, "设置指针热点");
  mnuToolHotSpot->setEnabled(false);

  mnuHelp = bar->addMenu(QStringLiteral("帮助(&H)"));
  mnuHelpCont = item(mnuHelp, "内容", QKeySequence(Qt::Key_F1), &tb[16]);
  mnuHelp->addSeparator();
  mnuHelpWeb = item(mnuHelp, "Orvandi 在 Web", {}, &tb[17]);
  mnuHelpEmail = item(mnuHelp, "写信给我们");
  mnuHelp->addSeparator();
  mnuHelpAbout = item(mnuHelp, "关于");

  // Context menu for the image list.
  PopupMenu1 = new QMenu(this);
  pmuImgAdd = item(PopupMenu1, "添加图像");
  pmuImgDel = item(PopupMenu1, "删除图像");
  pmuImgConv = item(PopupMenu1, "转换图像格式");
  pmuImgDup = item(PopupMenu1, "复制图像");

  // Context menu for the canvas selection.
  PopupMenu2 = new QMenu(this);
  pmuCut = item(PopupMenu2, "剪切");
  pmuCopy = item(PopupMenu2, "复制");
  pmuPaste = item(PopupMenu2, "粘贴");
  pmuDelete = item(PopupMenu2, "删除");
  PopupMenu2->addSeparator();
  pmuSelectAll = item(PopupMenu2, "全选");
  PopupMenu2->addSeparator();
  pmuMerge = item(PopupMenu2, "合并向下");
}

// Narrow left column holding the tool buttons, the tool option list and the opacity box.
void TfrmMain::CreateToolPanel() {
  Panel2 = NewPanel(this);
  Panel2->setFixedWidth(57);
  // Exclusive group: checking one tool button unchecks the one before.
  ToolGroup = new QButtonGroup(Panel2);
  ToolGroup->setExclusive(true);
  struct Tool {
    QToolButton** field;
    const char* glyph;
    const char* hint;
    int left, top;
  };
  // Each tool sits in a two-column grid: columns at x 4 and 28, rows every 24 pixels from y 4 down
  // to y 196.
  const Tool tools[] = {
      {&btnSelectBas, "tool_selectbas", "选取框 (M)", 4, 4},
      {&btnSelectAdv, "tool_selectadv", "套索 (L)", 28, 4},
      {&btnEraser, "tool_eraser", "橡皮擦 (E)", 4, 28},
      {&btnDropper, "tool_dropper", "吸管 (I)", 28, 28},
      {&btnPencil, "tool_pencil", "画笔 (Y)", 4, 52},
      {&btnBrush, "tool_brush", "刷子 (B)", 28, 52},
      {&btnSpray, "tool_spray", "喷雾器 (A)", 4, 76},
      {&btnFill, "tool_fill", "填充器 (K)", 28, 76},
      {&btnMoveScale, "tool_movescale", "移动和刻度 (V)", 4, 100},
      {&btnText, "tool_text", "文字 (T)", 28, 100},
      {&btnLine, "tool_line", "直线 (N)", 4, 124},
      {&btnCurve, "tool_curve", "曲线 (C)", 28, 124},
      {&btnRect, "tool_rect", "矩形 (R)", 4, 148},
      {&btnRectFilled, "tool_rectfilled", "矩形填充", 28, 148},
      {&btnEllipse, "tool_ellipse", "椭圆", 4, 172},
      {&btnEllipseFilled, "tool_ellipsefilled", "椭圆填充", 28, 172},
      {&btnRndRect, "tool_rndrect", "圆角矩形", 4, 196},
      {&btnRndRectFilled, "tool_rndrectfilled", "圆角矩形填充", 28, 196},
  };
  // ToolButtons keeps the same order as the table, so a button's position in it matches its row
  // here.
  for (const Tool& t : tools) {
    QToolButton* b =
        NewSpeedButton(Panel2, QString::fromUtf8(t.hint), QRect(t.left, t.top, 23, 22));
    b->setIcon(ui::Glyph(QString::fromLatin1(t.glyph)));
    b->setCheckable(true);
    ToolGroup->addButton(b);
    ToolButtons.push_back(b);
    *t.field = b;
  }
  // The pencil is the tool checked at start-up.
  btnPencil->setChecked(true);

  lbxToolOption = new QListWidget(Panel2);
  lbxToolOption->setGeometry(4, 224, 46, 71);
  lbxToolOption->setToolTip(QStringLiteral("工具选项"));
  lbxToolOption->setUniformItemSizes(true);
  lbxToolOption->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Every option entry is 16 pixels high, the height of the option pictures built below.
  lbxToolOption->setItemDelegate(new OwnerDrawDelegate(
      [this](QPainter& p, int i, const QRect& r, bool s) { lbxToolOptionDrawItem(p, i, r, s); },
      [](int) { return 16; }, lbxToolOption));
  Label1 = new QLabel(QStringLiteral("不透明:"), Panel2);
  Label1->move(4, 299);
  updOpacity = new OpacityBox(Panel2);
  updOpacity->setGeometry(4, 315, 46, 22);
  updOpacity->setToolTip(QStringLiteral("不透明"));
  // Percent range; it stays disabled until FormActivate has a document to paint on.
  updOpacity->SetMinValue(0);
  updOpacity->SetMaxValue(100);
  updOpacity->SetValue(100);
  updOpacity->setEnabled(false);

  // Option pictures: lines for the pencil, soft bands for the brush, squares for the eraser,
  // dot clusters for the spray.
  auto picture = [](auto paint) {
    // Each option picture is 32 by 16 pixels on a transparent background, centred on the point
    // (16, 8).
    QPixmap p(32, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    paint(painter);
    return p;
  };
  // Four sizes each for pencil, brush and eraser.
  for (int i = 0; i < 4; ++i) {
    // The pencil line is i + 1 pixels thick, centred on row 8: for i = 3 it is 4 high starting at
    // row 6.
    imgPencil.push_back(
        picture([i](QPainter& p) { p.fillRect(QRect(4, 8 - (i + 1) / 2, 24, i + 1), Qt::black); }));
    // The brush band is 5 + i high, a grey edge around a black core two rows shorter: for i = 0 a
    // 5 high band from row 6 with a 3 high black core from row 7.
    imgBrush.push_back(picture([i](QPainter& p) {
      const int h = 5 + i;
      const int top = 8 - h / 2;
      p.fillRect(QRect(4, top, 24, h), QColor(128, 128, 128));
      p.fillRect(QRect(4, top + 1, 24, h - 2), Qt::black);
    }));
    imgEraser.push_back(picture([i](QPainter& p) {
      // Square outline sides; drawRect with a size of s - 1 draws an outline exactly s pixels
      // across, so i = 2 gives a 7 by 7 square from (13, 5).
      static const int kSides[] = {3, 4, 7, 9};
      const int s = kSides[i];
      p.setPen(Qt::black);
      p.drawRect(QRect(16 - s / 2, 8 - s / 2, s - 1, s - 1));
    }));
  }
  // Three spray sizes, with radii 4, 6 and 8.
  for (int i = 0; i < 3; ++i) {
    imgSpray.push_back(picture([i](QPainter& p) {
      static const int kRadii[] = {4, 6, 8};
      const int r = kRadii[i];
      // Dots lie on every second row and every third column, shifted one column on alternate rows,
      // and only inside the circle: for r = 4 the row y = 0 has dots at x = -3, 0 and 3.
      for (int y = -r; y <= r; y += 2)
        for (int x = -r + ((y / 2) & 1); x <= r; x += 3)
          if (x * x + y * y <= r * r) p.fillRect(QRect(16 + x, 8 + y, 1, 1), Qt::black);
    }));
  }
}

// Central area: a scroll box with a grey work space, and inside it the framed canvas panel holding
// the paint box.
void TfrmMain::CreateCanvas() {
  Panel3 = NewPanel(this);
  auto* fill = new QVBoxLayout(Panel3);
  fill->setContentsMargins(0, 0, 0, 0);
  ScrollBox1 = new QScrollArea(Panel3);
  ScrollBox1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  // Not resizable, so the content widget keeps the size eventFilter gives it rather than the
  // viewport's.
  ScrollBox1->setWidgetResizable(false);
  QPalette workSpace = ScrollBox1->palette();
  workSpace.setColor(QPalette::Window, QColor(171, 171, 171));
  ScrollBox1->setPalette(workSpace);
  ScrollBox1->setBackgroundRole(QPalette::Window);
  fill->addWidget(ScrollBox1);
  ScrollContent = new QWidget;
  ScrollContent->setAutoFillBackground(true);
  ScrollContent->setPalette(workSpace);
  ScrollBox1->setWidget(ScrollContent);
  // Panel1 starts disabled and hidden: FormCreate enables it, and FormActivate shows it once a
  // document has loaded.
  Panel1 = new QFrame(ScrollContent);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setAutoFillBackground(true);
  // The canvas frame takes the application palette rather than the grey work-space palette.
  Panel1->setPalette(QApplication::palette());
  Panel1->setEnabled(false);
  Panel1->setVisible(false);
  PaintBox1 = new ui::TPaintBox(Panel1);
  // The paint box starts at zero size inside the five-pixel frame margin.
  PaintBox1->setGeometry(5, 5, 0, 0);
  PaintBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  // Viewport resizes reach eventFilter, which keeps the work space at least as large as the
  // visible area.
  ScrollBox1->viewport()->installEventFilter(this);
}

// Right side, 192 pixels wide: a 64-pixel colour column and a 128-pixel image column.
void TfrmMain::CreateRightPanels() {
  Panel4 = NewPanel(this);
  Panel4->setFixedWidth(192);
  auto* columns = new QHBoxLayout(Panel4);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);

  Panel6 = NewPanel(Panel4);
  Panel6->setFixedWidth(64);
  auto* colour = new QVBoxLayout(Panel6);
  colour->setContentsMargins(0, 0, 0, 0);
  colour->setSpacing(0);
  Bevel1 = new QFrame(Panel6);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setFixedHeight(47);
  // Foreground and background swatches sit side by side in the top bevel, with three 16-pixel
  // colour buttons beneath.
  panFrgrd = new ui::TPanel(Bevel1);
  panFrgrd->setGeometry(6, 4, 24, 24);
  panFrgrd->setToolTip(QStringLiteral("前景颜色"));
  PaintBox4 = new ui::TPaintBox(panFrgrd);
  PaintBox4->setGeometry(1, 1, 22, 22);
  panBkgrd = new ui::TPanel(Bevel1);
  panBkgrd->setGeometry(34, 4, 24, 24);
  panBkgrd->setToolTip(QStringLiteral("背景颜色"));
  panBkgrd->SetColor(clWhite);
  btnClrDefault = NewSpeedButton(Bevel1, QStringLiteral("默认前景/背景颜色"), QRect(5, 30, 16, 16));
  btnClrInvert =
      NewSpeedButton(Bevel1, QStringLiteral("反向颜色 (针对指针)"), QRect(24, 30, 16, 16));
  btnClrTrans = NewSpeedButton(Bevel1, QStringLiteral("透明颜色"), QRect(43, 30, 16, 16));
  for (QToolButton* b : {btnClrDefault, btnClrInvert, btnClrTrans}) b->setIconSize(QSize(12, 12));
  // The palette area below the swatches takes the column's remaining height.
  PaintBox2 = new ui::TPaintBox(Panel6);
  PaintBox2->setFixedWidth(60);
  colour->addWidget(Bevel1);
  colour->addWidget(PaintBox2, 1);

  Panel5 = NewPanel(Panel4);
  Panel5->setFixedWidth(128);
  auto* images = new QVBoxLayout(Panel5);
  images->setContentsMargins(2, 0, 2, 2);
  images->setSpacing(0);
  // Preview block 80 high, command block 46 high, and the image list takes what is left through
  // its stretch factor.
  Panel7 = NewPanel(Panel5);
  Panel7->setFixedHeight(80);
  Label2 = new QLabel(QStringLiteral("当前图像预览:"), Panel7);
  Label2->move(6, 2);
  Bevel2 = new QFrame(Panel7);
  Bevel2->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel2->setGeometry(4, 18, 116, 60);
  PaintBox3 = new ui::TPaintBox(Panel7);
  PaintBox3->setGeometry(6, 20, 112, 56);
  auto* commands = NewPanel(Panel5);
  commands->setFixedHeight(46);
  btnImageAdd = NewSpeedButton(commands, QStringLiteral("添加新的图像"), QRect(4, 2, 23, 22));
  btnImageDel = NewSpeedButton(commands, QStringLiteral("删除图像"), QRect(28, 2, 23, 22));
  btnChangeFmt = NewSpeedButton(commands, QStringLiteral("转换图像格式"), QRect(52, 2, 23, 22));
  btnDuplicate = NewSpeedButton(commands, QStringLiteral("复制图像"), QRect(76, 2, 23, 22));
  btnImageAdd->setIcon(ui::Glyph(QStringLiteral("img_add")));
  btnImageDel->setIcon(ui::Glyph(QStringLiteral("img_del")));
  btnChangeFmt->setIcon(ui::Glyph(QStringLiteral("img_conv")));
  btnDuplicate->setIcon(ui::Glyph(QStringLiteral("img_dup")));
  // Disabled until FormActivate has a document.
  for (QToolButton* b : {btnImageAdd, btnImageDel, btnChangeFmt, btnDuplicate})
    b->setEnabled(false);
  labImageCount = new QLabel(commands);
  labImageCount->setGeometry(4, 28, 120, 16);
  ListBox1 = new QListWidget(Panel5);
  ListBox1->setFixedWidth(124);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  // Row heights start at 16 and ListBox1MeasureItem may change that value, so entries can differ
  // in height.
  ListBox1->setItemDelegate(new OwnerDrawDelegate(
      [this](QPainter& p, int i, const QRect& r, bool s) { ListBox1DrawItem(p, i, r, s); },
      [this](int i) {
        int h = 16;
        ListBox1MeasureItem(i, h);
        return h;
      },
      ListBox1));
  // Mouse presses and releases on the list reach eventFilter, which passes them to
  // ListBox1MouseDown and ListBox1MouseUp.
  ListBox1->viewport()->installEventFilter(this);
  images->addWidget(Panel7);
  images->addWidget(commands);
  images->addWidget(ListBox1, 1);

  columns->addWidget(Panel6);
  columns->addWidget(Panel5);
}

// Connects one handler to an optional toolbar button and to any number of menu actions; a null
// Button is skipped.
void TfrmMain::ConnectCommand(void (TfrmMain::*Slot)(), QToolButton* Button,
                              std::initializer_list<QAction*> Items) {
  if (Button) connect(Button, &QToolButton::clicked, this, Slot);
  for (QAction* item : Items) connect(item, &QAction::triggered, this, Slot);
}

// Combines the given keyboard modifiers with the mouse buttons held right now into one
// TShiftState.
TShiftState TfrmMain::MouseShift(Qt::KeyboardModifiers Keys) {
  // The handlers take the keys and the buttons still held.
  return ui::ShiftStateOf(Keys, QGuiApplication::mouseButtons());
}

// ---- events -------------------------------------------------------------------------------

bool TfrmMain::event(QEvent* e) {
  // The first showing stands for the first activation: without a window manager (or with
  // one that does not focus new windows) no activation would come.
  if ((e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) && !activated_) {
    // After the event itself, so boxes shown by FormActivate have a shown owner.
    QTimer::singleShot(0, this, &TfrmMain::FormActivate);
  }
  // A resize folds the toolbar's rows back into one, as the pointer leaving them does: a window
  // widened while they show would keep them, and the extension button.
  if (e->type() == QEvent::Resize && toolBarMore_ && toolBarMore_->isChecked())
    toolBarMore_->click();
  // Both cases above only add work; the event always continues to the base class.
  return QMainWindow::event(e);
}

// Installed on the whole application, on the scroll viewport and on the image list viewport; it
// never stops mouse or resize events, only some key presses.
bool TfrmMain::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    // Only the event as the focus widget receives it: its propagation to parents is not a
    // second key press.
    const bool focused =
        w == QApplication::focusWidget() || (!QApplication::focusWidget() && w == this);
    // Key presses in other top-level windows, such as dialogs, are left alone.
    if (focused && w->window() == this) {
      auto* key = static_cast<QKeyEvent*>(e);
      // Qt's shortcut map on X11 drops the keypad modifier from the keys it tries, so the zoom
      // items' keypad shortcuts never match there: their keys arrive here as key presses.
      for (QAction* zoom : {mnuViewRoomIn, mnuViewRoomOut, mnuViewRoomAuto}) {
        // A match is consumed even when the action is disabled, so the key does nothing else.
        if (zoom->shortcut() != QKeySequence(key->keyCombination())) continue;
        if (zoom->isEnabled()) zoom->trigger();
        return true;
      }
      // Only keys that produce one character go to the tool letter handler; the opacity box also
      // gets them when it or its inner editor has focus.
      if (key->text().size() == 1) {
        QChar c = key->text().at(0);
        FormKeyPress(c);
        if (w->parentWidget() == updOpacity || w == updOpacity) {
          updOpacityKeyPress(c);
          // If the character is null after updOpacityKeyPress, the key press is consumed and the
          // box does not see it.
          if (c.isNull()) return true;
        }
      }
    }
  }
  // The event is still passed on, so the list keeps its own selection handling.
  if (watched == ListBox1->viewport()) {
    // The second press of a double click is a press too: a quick click and drag exchanges.
    const bool press =
        e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    if (press || e->type() == QEvent::MouseButtonRelease) {
      auto* m = static_cast<QMouseEvent*>(e);
      const QPoint p = m->position().toPoint();
      const TShiftState shift = ui::ShiftStateOf(m->modifiers(), m->buttons());
      if (press)
        ListBox1MouseDown(m->button(), shift, p.x(), p.y());
      else
        ListBox1MouseUp(m->button(), shift, p.x(), p.y());
    }
  }
  if (watched == ScrollBox1->viewport() && e->type() == QEvent::Resize) {
    // The work space fills the visible box also where the canvas does not reach.
    const QSize v = ScrollBox1->viewport()->size();
    // Needed size is the panel's right and bottom edge, or zero while it is hidden: a 400 by 300
    // viewport with the panel at (10, 10) sized 200 by 500 gives content of 400 by 510.
    const QSize need(Panel1->isVisible() ? Panel1->x() + Panel1->width() : 0,
                     Panel1->isVisible() ? Panel1->y() + Panel1->height() : 0);
    ScrollContent->resize(need.expandedTo(v));
  }
  return QMainWindow::eventFilter(watched, e);
}

// Order: a start-up abort closes at once, a busy tool defers the close, then the save question,
// then the cleanup.
void TfrmMain::closeEvent(QCloseEvent* e) {
  // Set when the display check in FormCreate failed: nothing was loaded, so nothing is asked or
  // saved.
  if (quitAtStart_) {
    e->accept();
    return;
  }
  if (ToolBusy()) {
    // The spray's loop is on the stack: stop it and close once it has returned.
    if (auto* spray = dynamic_cast<TZmSpray*>(FPaintTool.get())) spray->Stop = true;
    e->ignore();
    // The tool is busy, so RunWhenIdle queues the close and RunPending runs it once the tool is no
    // longer busy.
    RunWhenIdle([this] { close(); });
    return;
  }
  bool canClose = true;
  FormCloseQuery(canClose);
  if (!canClose) {
    e->ignore();
    return;
  }
  // Reached only when the close will go ahead.
  FormClose();
  e->accept();
}

// ---- start-up -----------------------------------------------------------------------------

int TfrmMain::RegReadInt(const QString& Name) {
  // Opens the settings key, creating it if missing; a missing value reads as 100, a value callers
  // test for.
  ui::TRegistry reg;
  reg.OpenKey(QString::fromLatin1(ui::kSettingsKey), true);
  return reg.ReadInteger(Name).value_or(100);
}

void TfrmMain::RegWriteInt(const QString& Name, int Value) {
  ui::TRegistry reg;
  reg.OpenKey(QString::fromLatin1(ui::kSettingsKey), true);
  reg.WriteInteger(Name, Value);
}

// Line spacing of the control's current font, used as the image list's item height.
int TfrmMain::GetTextLineHeight(const QWidget* Control) const {
  return QFontMetrics(Control->font()).lineSpacing();
}

QString TfrmMain::GetTempDirectory() { return ui::ProcessTempFolder(); }

void TfrmMain::FormCreate() {
  // Below 16 bits per pixel the user is told and a quit is queued; it runs after construction, and
  // the rest of FormCreate still executes.
  if (ui::DisplayBitsPerPixel() < 16) {
    ui::ShowMessage(this, QStringLiteral("Orvandi 必须工作在真彩色的显示模式下.\n"
                                         "请设置显示模式为 16 位真彩或更高并重启 Orvandi."));
    quitAtStart_ = true;
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  }
  FAppPath = ui::ProgramFolder();
  // Default reserved colours, replaced by stored ones where present.
  TColor trans = RGB(234, 234, 234);
  TColor invert = RGB(218, 109, 109);
  {
    ui::TRegistry reg;
    reg.OpenKey(QString::fromLatin1(ui::kSettingsKey), true);
    reg.WriteString(QStringLiteral("AppPath"), FAppPath);
    FIcoOpenPath = reg.ReadString(QStringLiteral("IcoOpenPath")).value_or(FAppPath);
    FIcoSavePath = reg.ReadString(QStringLiteral("IcoSavePath")).value_or(FAppPath);
    FCurSavePath = reg.ReadString(QStringLiteral("CurSavePath")).value_or(FAppPath);
    // Stored colours keep only their low 24 bits, the RGB part.
    if (auto v = reg.ReadInteger(QStringLiteral("ColorTrans"))) trans = TColor(*v) & 0xFFFFFF;
    if (auto v = reg.ReadInteger(QStringLiteral("ColorInvert"))) invert = TColor(*v) & 0xFFFFFF;
  }
  // The desktop's association is a convenience: the editor works without it.
  ui::RegisterIconAssociation(QCoreApplication::applicationFilePath(),
                              QString::fromUtf8(kMainCaption), QApplication::windowIcon());
  FPenStyle = 65536;
  FBrushStyle = 0;
  FPenOption = 0;
  FPenWidth = 1;
  FOpacity = 100;
  FZoom = 8;
  FBrushInner = 4;
  FCurveStage = 0;
  FTool = 0;
  FForeColor = clBlack;
  FBackColor = clWhite;
  // Separate undo histories for the RGB and alpha modes.
  FUndoRGB = std::make_unique<ZUnredoClass>();
  FUndoAlpha = std::make_unique<ZUnredoClass>();
  FRecent = std::make_unique<ZRecentFile>();
  LoadRecentFiles();
  FTempDir = GetTempDirectory();
  // The reserved colours are fitted to the display's colour depth before being registered.
  const TColor fittedTrans = ui::FitColorToDisplay(trans);
  const TColor fittedWhite = ui::FitColorToDisplay(clWhite);
  const TColor fittedInvert = ui::FitColorToDisplay(invert);
  SetReservedColors(fittedTrans, fittedInvert, fittedWhite, true);
  FItemHeight = GetTextLineHeight(ListBox1);
  // With no stored value RegReadInt gives 100, which is above 96, so new icons default to 48 by
  // 48.
  FNewWidth = RegReadInt(QStringLiteral("DefaultIconSize"));
  if (FNewWidth > 96) FNewWidth = 48;
  FNewHeight = FNewWidth;
  // Likewise a missing depth reads 100 and becomes 8 bits per pixel.
  FNewBpp = RegReadInt(QStringLiteral("DefaultIconBpp"));
  if (FNewBpp > 32) FNewBpp = 8;
  // The icon draws through the canvas paint box's canvas.
  FIcon = std::make_unique<TZmIcon>(&PaintBox1->Canvas());
  FClipboard = std::make_unique<ui::Clipboard>();
  FTextFont = ui::WindowFont();
  auto bitmap24 = [] {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    return b;
  };
  FWorkBmp = bitmap24();
  FSelBmp = bitmap24();
  FAlphaBmp = bitmap24();
  FAlphaScratch = bitmap24();
  FDrawing = FHasSelection = FLassoActive = FAlphaMode = false;

  // First run: width and height read 100, below 200, so the window is the screen minus 60 each
  // way; on a 1920-wide screen that is 1860 wide.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QRect bounds = geometry();
  bounds.setWidth(RegReadInt(QStringLiteral("FormWidth")));
  if (bounds.width() < 200) bounds.setWidth(screen.width() - 60);
  bounds.setHeight(RegReadInt(QStringLiteral("FormHeight")));
  if (bounds.height() < 200) bounds.setHeight(screen.height() - 60);
  int left = RegReadInt(QStringLiteral("FormLeft"));
  // A left or top of exactly 100, which is also what a missing value reads as, centres the window:
  // with 1860 on 1920 the left becomes 30.
  if (left == 100) left = (screen.width() - bounds.width()) / 2;
  int top = RegReadInt(QStringLiteral("FormTop"));
  if (top == 100) top = (screen.height() - bounds.height()) / 2;
  bounds.moveTo(left, top);
  resize(bounds.size());
  move(bounds.topLeft());

  // Tool cursors are registered from the program folder before the dropper cursor is used.
  RegisterToolCursors(FAppPath);
  PaintBox2->setCursor(ui::ScreenCursor(crDropper));
  setWindowTitle(QString::fromUtf8(kMainCaption));
  Panel1->setEnabled(true);
}

// Runs once, deferred from event(); it picks a new or loaded document from the first command-line
// argument.
void TfrmMain::FormActivate() {
  if (activated_) return;
  activated_ = true;
  const QString arg = args_.isEmpty() ? QString() : args_.first();
  // Extension compared in upper case, so "a.ico" and "A.ICO" both load as icons.
  const QString ext = QFileInfo(arg).suffix().toUpper();
  bool ok = false;
  QString failure = QStringLiteral("创建新的图标失败.");
  // New documents get one image of the default size and depth.
  auto newImage = [this] { return FIcon->AddImage(FNewWidth, FNewHeight, WORD(FNewBpp)); };
  if (args_.isEmpty()) {
    FFileName = QString::fromUtf8(kUntitledIcon);
    FIcon->IsIcon = true;
    ok = newImage();
  } else if (ext == "ICO" || ext == "CUR") {
    FFileName = arg;
    FIcon->IsIcon = ext == "ICO";
    if (!FIcon->IsIcon) mnuToolHotSpot->setEnabled(true);
    failure = QStringLiteral("从文件载入图标失败.");
    // Taken around the read: a file put in its place meanwhile leaves only the name to go by.
    struct stat before, after;
    // Device and inode are recorded only when stat succeeds before and after the load and both
    // give the same file.
    const bool statted = ::stat(QFile::encodeName(arg).constData(), &before) == 0;
    ok = FIcon->LoadFromFile(arg.toStdString());
    if (statted && ::stat(QFile::encodeName(arg).constData(), &after) == 0 &&
        before.st_dev == after.st_dev && before.st_ino == after.st_ino)
      FFileIdentity = {true, before.st_dev, before.st_ino};
    // When the file holds more images than were loaded, the total is kept for the warning below:
    // 12 in the file and 10 loaded reports 12, 10 and 2.
    if (ok && FIcon->SourceImageCount() > FIcon->ImageCount())
      FFileImages = FIcon->SourceImageCount();
  } else if (arg == QString::fromUtf8(kUntitledIcon)) {
    FFileName = arg;
    FIcon->IsIcon = true;
    ok = newImage();
  } else {
    FFileName = QString::fromUtf8(kUntitledCursor);
    FIcon->IsIcon = false;
    mnuToolHotSpot->setEnabled(true);
    ok = newImage();
  }
  // On failure the window stays empty: canvas hidden, commands disabled.
  if (!ok) {
    ui::MessageBoxS(this, failure, QStringLiteral("错误"), MB_OK | MB_ICONERROR);
    return;
  }
  setWindowTitle(windowTitle() + " - " + FFileName);
  FillImageList();
  LoadWorkImage(0);
  LayoutCanvas(0);
  PaintBox2->Repaint();
  updOpacity->setEnabled(true);
  Panel1->setVisible(true);
  for (QToolButton* b : {tbtnRoomIn, tbtnRoomOut, tbtnRoomAuto, tbtnModeRGB, tbtnModeAlpha,
                         btnImageAdd, btnImageDel, btnChangeFmt, btnDuplicate})
    b->setEnabled(true);
  ReapplyCurrentTool();
  if (FFileImages)
    ui::ShowMessage(
        this, QStringLiteral("文件中有 %1 个图像, 只打开了前 %2 个.\n保存到此文件将丢失其余 %3 个.")
                  .arg(FFileImages)
                  .arg(FIcon->ImageCount())
                  .arg(FFileImages - FIcon->ImageCount()));
}

// The save button's enabled state marks unsaved changes; with it disabled the window closes
// without asking.
void TfrmMain::FormCloseQuery(bool& CanClose) {
  if (!tbtnSave->isEnabled()) return;
  const int answer = ui::MessageBoxS(this, QStringLiteral("保存 ") + FFileName + " ?",
                                     QStringLiteral("确认"), MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDYES) {
    tbtnSaveClick();
    // A write that failed keeps the window, and the edits, open; a cancelled dialog does not.
    if (FSaveFailed) CanClose = false;
  } else if (answer != IDNO)
    CanClose = false;
}

// closed_ guards against a second run and tells the destructor the undo files are already gone.
void TfrmMain::FormClose() {
  if (closed_) return;
  closed_ = true;
  // The paint tool goes first, before the bitmaps and the icon it works on are freed.
  FPaintTool.reset();
  FWorkBmp.reset();
  FSelBmp.reset();
  FAlphaBmp.reset();
  FAlphaScratch.reset();
  FIcon.reset();
  // Undo files are deleted while the undo objects still exist; they are freed afterwards.
  DeleteUndoFiles();
  FUndoRGB.reset();
  FUndoAlpha.reset();
  FRecent.reset();
  // Settings are written after the objects are freed; only paths and window geometry are stored
  // here.
  ui::TRegistry reg;
  reg.OpenKey(QString::fromLatin1(ui::kSettingsKey), true);
  reg.WriteString(QStringLiteral("IcoOpenPath"), FIcoOpenPath);
  reg.WriteString(QStringLiteral("IcoSavePath"), FIcoSavePath);
  reg.WriteString(QStringLiteral("CurSavePath"), FCurSavePath);
  // Size without the frame and place with it: what resize() and move() take at the next start.
  reg.WriteInteger(QStringLiteral("FormWidth"), width());
  reg.WriteInteger(QStringLiteral("FormHeight"), height());
  reg.WriteInteger(QStringLiteral("FormLeft"), x());
  reg.WriteInteger(QStringLiteral("FormTop"), y());
}

// ---- shared helpers -----------------------------------------------------------------------

int TfrmMain::CurrentImage() const { return ListBox1->currentRow(); }

// Signals are blocked so changing the row programmatically does not run the list's change
// handlers.
void TfrmMain::SelectImageEntry(int Index) {
  const QSignalBlocker block(ListBox1);
  ListBox1->setCurrentRow(Index);
}

// False when there is no paint tool.
bool TfrmMain::ToolBusy() const { return FPaintTool && FPaintTool->Busy(); }

// Runs fn now when no tool is busy, otherwise queues it in order for RunPending.
void TfrmMain::RunWhenIdle(std::function<void()> fn) {
  if (ToolBusy()) {
    pending_.push_back(std::move(fn));
    return;
  }
  fn();
}

// Runs queued work first in, first out, and stops as soon as the tool is busy again; each entry is
// removed before it runs, so one that queues more work leaves the queue consistent.
void TfrmMain::RunPending() {
  while (!pending_.empty() && !ToolBusy()) {
    auto fn = std::move(pending_.front());
    pending_.erase(pending_.begin());
    fn();
  }
}
