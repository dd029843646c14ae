// The extractor's window: the icon groups of a module as a list of icons, saved one at a
// time or all at once, or one of them replaced in a copy of the module.
#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>
#include <vector>

#include "extractor/ov_BmpModule.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FolderDialog.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPushButton;

namespace ui {
class TSpinEdit;
}

extern const char* const kExtractorTitle;

class TfrmMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  QWidget* Panel2;
  QListWidget* ListBox1;
  QWidget* Panel1;
  QPushButton* btnExtract;
  QPushButton* btnReplace;
  QFrame* Bevel1;
  QLabel* Label1;
  QLineEdit* edtName;
  QLabel* Label2;
  ui::TSpinEdit* updName;
  QLabel* Label3;
  QLabel* labExample;
  QPushButton* btnExtAll;
  QPushButton* btnExit;
  QLabel* StatusPanel0;
  QLabel* StatusPanel1;
  QAction* mnuFileOpen;
  QAction* mnuFileExit;
  ui::TFileDialog OpenDlg1{ui::TFileDialog::Open};
  ui::TFileDialog SaveDlg1{ui::TFileDialog::Save};
  ui::TFileDialog OpenDlg2{ui::TFileDialog::Open};
  ui::TFileDialog SaveDlg2{ui::TFileDialog::Save};

  int CxIcon = kSystemIconSize;
  QString FileName;
  QString MainName;
  QString NumFormat;
  int StartNo = 0;

  bool LoadIconList(const QString& Module);
  void ClearIconList();
  // The list item's group; null outside the list.
  ZIconInfo* Info(int Index) const;
  // The selected item, -1 for none.
  int ItemIndex() const;
  void ListBox1DrawItem(QPainter& Painter, int Index, const QRect& Rect, bool Selected);
  // True when the key is swallowed.
  bool edtNameKeyPress(const QString& Key);
  // Adds one group to the list (the enumeration callback's work).
  void AddIconItem(const pe::TResName& Name);

 public slots:
  void FormCreate();
  void mnuFileOpenClick();
  void mnuFileExitClick();
  void btnExtractClick();
  void btnExtAllClick();
  void btnReplaceClick();
  void edtNameChange();
  void updNameChange();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildControls();
  QString Example() const;
  std::vector<std::unique_ptr<ZIconInfo>> infos_;
};

bool EnumIconNameProc(const pe::TPeModule* Module, const pe::TResName& Type,
                      const pe::TResName& Name, void* Param);
