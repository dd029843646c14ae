/*
 * Tests of the main window's image-list commands: adding, deleting, changing the format of,
 * duplicating and exchanging the images of an icon. The ImageList fixture builds on EditWindow,
 * which supplies Open, the window w and the answer callback; the tests set answer to a NewImage
 * callback before a command opens the new-image dialog, and to nullptr to cancel it. Each test
 * runs a command, then checks the icon's image count, the list's entries, the current image and
 * the work bitmap. After any command that changed the set of images, it also checks that undo and
 * redo are off and save is on.
 */
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "edit_window.h"
#include "editor/ov_AddImage.h"
#include "platform/ui/SpinEdit.h"

namespace {

// Answers the new-image dialog with a custom size and a depth, and OK.
std::function<int(QDialog&)> NewImage(int width, int height, int bpp) {
  // dynamic_cast on a reference throws std::bad_cast if a different dialog reaches the callback,
  // so a test answering the wrong dialog fails at once.
  return [=](QDialog& d) {
    auto& dlg = dynamic_cast<TfrmNew&>(d);
    dlg.rdoSizCustom->setChecked(true);
    // Cleared before the sizes are set so width and height can differ, as the 20 x 48 and 16 x 40
    // images in these tests need.
    dlg.ckbQuadrate->setChecked(false);
    dlg.updWidth->SetValue(width);
    dlg.updHeight->SetValue(height);
    // The trailing space in the prefix keeps depths apart: for bpp 1 the prefix is "1 ", which a
    // caption beginning "16 " does not match.
    for (QRadioButton* r : {dlg.rdoClr1bpp, dlg.rdoClr4bpp, dlg.rdoClr8bpp, dlg.rdoClr16bpp,
                            dlg.rdoClr24bpp, dlg.rdoClr32bpp})
      if (r->text().startsWith(QString::number(bpp) + " ")) r->setChecked(true);
    // The OK handler is called directly rather than clicked, and the callback passes the dialog's
    // result back to whoever opened it.
    dlg.btnOkClick();
    return dlg.result();
  };
}

class ImageList : public EditWindow {
 public:
  // Four images 16, 24, 32 and 48 pixels high, the first 16 wide, each of another depth.
  void OpenFour() {
    // Image 0 is 16 x 16 at 24 bits, as the change-format title in a later test shows.
    Open(16, 24);
    // Each row gives width, height and depth for one add, so images 1 to 3 become 24 x 24 at 8
    // bits, 32 x 32 at 32 bits and 20 x 48 at 4 bits.
    const int sizes[][3] = {{24, 24, 8}, {32, 32, 32}, {20, 48, 4}};
    for (const auto& s : sizes) {
      answer = NewImage(s[0], s[1], s[2]);
      w->btnImageAddClick();
    }
    // Cleared so that any later dialog in the test is cancelled unless the test sets a new answer.
    answer = nullptr;
    ASSERT_EQ(w->FIcon->ImageCount(), 4);
  }
  QListWidget& List() { return *w->ListBox1; }
  // The centre is in viewport coordinates, which the QTest mouse events sent to the viewport
  // expect.
  QPoint EntryAt(int i) { return List().visualItemRect(List().item(i)).center(); }
  // Each of the four images has its own height, so the height tells which image now sits at a
  // given index.
  int Height(int image) { return w->FIcon->XorBitmap(image)->Height(); }
  QStringList Entries() {
    QStringList texts;
    for (int i = 0; i < List().count(); ++i) texts << List().item(i)->text();
    return texts;
  }
  // After a command that changed the set of images.
  void ExpectHistoriesGoneAndSaveOn() {
    EXPECT_FALSE(w->tbtnUndo->isEnabled());
    EXPECT_FALSE(w->tbtnRedo->isEnabled());
    EXPECT_TRUE(w->tbtnSave->isEnabled());
    // An undo position of 0 shows the history was reset along with the disabled buttons.
    EXPECT_EQ(w->FUndoRGB->Pos(), 0);
  }
};

TEST_F(ImageList, AddShowsTheNewImageAndCancelChangesNothing) {
  Open(32, 24);
  Pattern();
  answer = nullptr;  // cancelled
  w->btnImageAddClick();
  EXPECT_EQ(titles, QStringList{"添加新的图像"});
  EXPECT_EQ(w->FIcon->ImageCount(), 1);
  EXPECT_FALSE(w->tbtnSave->isEnabled());

  // Select-all makes a floating selection and the pixel is painted into it, so the later check on
  // image 0 shows the add merged the selection before switching images.
  w->mnuEditSelectAllClick();
  w->FSelBmp->Canvas().SetPixels(0, 0, RGB(1, 1, 1));
  answer = NewImage(16, 40, 8);
  w->mnuImageNew->trigger();
  ASSERT_EQ(w->FIcon->ImageCount(), 2);
  EXPECT_EQ(Entries(), (QStringList{"0", "1"}));
  EXPECT_EQ(w->CurrentImage(), 1);
  EXPECT_EQ(w->FWorkBmp->Width(), 16);
  EXPECT_EQ(w->FWorkBmp->Height(), 40);
  EXPECT_EQ(w->FIcon->IR()->Images[1].BitCount, 8u);
  EXPECT_FALSE(w->FHasSelection);
  // The floating selection went into image 0 before.
  EXPECT_EQ(w->FIcon->XorBitmap(0)->Canvas().Pixels(0, 0), RGB(1, 1, 1));
  ExpectHistoriesGoneAndSaveOn();
  QCoreApplication::processEvents();  // the list is painted
  // The label text includes the new count of 2.
  EXPECT_EQ(w->labImageCount->text(), "分支图像的数量:  2");
}

TEST_F(ImageList, AtThirtyTwoImagesAddChangeAndDuplicateFailAndChangeNothing) {
  Open(16, 24);
  // Thirty-one duplicates of the single opened image reach 32, the count at which the next add and
  // duplicate are expected to fail.
  for (int i = 1; i < 32; ++i) w->btnDuplicateClick();
  ASSERT_EQ(w->FIcon->ImageCount(), 32);
  ASSERT_EQ(List().count(), 32);
  w->btnImageAddClick();  // cancelled: no message
  EXPECT_TRUE(messages.shown.empty());
  struct Case {
    const char* name;
    void (*command)(TfrmMain&);
    const char* message;
  };
  const Case cases[] = {
      {"add", [](TfrmMain& m) { m.btnImageAddClick(); }, "添加新图像失败."},
      {"duplicate", [](TfrmMain& m) { m.btnDuplicateClick(); }, "复制图像失败."},
  };
  // An answer is set so the add gets past its dialog; the failure message then comes from the
  // image count, not from a cancel.
  answer = NewImage(24, 24, 8);
  // Save is switched off so the check in the loop shows the failed commands did not mark the
  // document changed.
  w->tbtnSave->setEnabled(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    c.command(*w);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.message);
    EXPECT_EQ(messages.shown[0].flags, unsigned(MB_OK));
    EXPECT_EQ(w->FIcon->ImageCount(), 32);
    EXPECT_EQ(List().count(), 32);
    EXPECT_FALSE(w->tbtnSave->isEnabled());
  }
}

TEST_F(ImageList, DeleteNeedsTwoImagesAndShowsImageZero) {
  Open(16, 24);
  // With a single image the delete is refused and nothing is marked changed.
  w->btnImageDelClick();
  EXPECT_EQ(w->FIcon->ImageCount(), 1);
  EXPECT_FALSE(w->tbtnSave->isEnabled());
  OpenFour();
  List().setCurrentRow(2);  // a user's choice
  ASSERT_EQ(w->FWorkBmp->Height(), 32);
  // Heights were 16, 24, 32, 48; deleting image 2 leaves 16, 24, 48, so the new image 2 is 48
  // high.
  w->pmuImgDel->trigger();
  EXPECT_EQ(Entries(), (QStringList{"0", "1", "2"}));
  EXPECT_EQ(w->CurrentImage(), 0);
  EXPECT_EQ(w->FWorkBmp->Height(), 16);
  EXPECT_EQ(Height(2), 48);
  ExpectHistoriesGoneAndSaveOn();
}

TEST_F(ImageList, ChangeFormatNamesTheOldFormatAndMeasuresTheEntryAgain) {
  OpenFour();
  // Row 2 is the 32 x 32, 32-bit image; the cancelled dialog's title still names that format.
  List().setCurrentRow(2);
  answer = nullptr;
  w->btnChangeFmtClick();
  EXPECT_EQ(titles.back(), "改变图像的格式 (原始:32x32 32位 )");
  List().setCurrentRow(0);
  // Before the change the entry for the 16-high image is 32 pixels tall; after it becomes 48 x 48
  // the entry grows to 56 and the next entry starts right below it.
  EXPECT_EQ(List().visualItemRect(List().item(0)).height(), 32);
  answer = NewImage(48, 48, 24);
  w->btnChangeFmtClick();
  EXPECT_EQ(titles.back(), "改变图像的格式 (原始:16x16 24位 )");
  EXPECT_EQ(w->CurrentImage(), 0);
  EXPECT_EQ(Height(0), 48);
  EXPECT_EQ(w->FWorkBmp->Width(), 48);
  QCoreApplication::processEvents();  // the list lays its entries out again
  EXPECT_EQ(List().visualItemRect(List().item(0)).height(), 56);
  EXPECT_EQ(List().visualItemRect(List().item(1)).top(),
            List().visualItemRect(List().item(0)).bottom() + 1);
  ExpectHistoriesGoneAndSaveOn();
}

TEST_F(ImageList, DuplicateAppendsACopyAndShowsIt) {
  OpenFour();
  // StoreWorkImage writes the painted pixel into the icon before duplicating, since the copy is
  // checked in the icon's bitmap 4 as well as in the work bitmap.
  List().setCurrentRow(0);  // 24 bits: the colour is kept as it is
  w->FWorkBmp->Canvas().SetPixels(2, 3, RGB(5, 6, 7));
  w->StoreWorkImage();
  w->mnuImageDup->trigger();
  ASSERT_EQ(Entries(), (QStringList{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(w->CurrentImage(), 4);
  EXPECT_EQ(w->FIcon->XorBitmap(4)->Canvas().Pixels(2, 3), RGB(5, 6, 7));
  EXPECT_EQ(Work(2, 3), RGB(5, 6, 7));
  ExpectHistoriesGoneAndSaveOn();
}

TEST_F(ImageList, ImageCommandsDoNothingInAlphaMode) {
  Open(32, 32);
  w->tbtnModeAlphaClick();
  ASSERT_TRUE(w->FAlphaMode);
  answer = NewImage(24, 24, 8);
  // An answer is set, yet none of the three commands opens a dialog in alpha mode, so no title is
  // recorded and the count stays 1.
  for (auto command :
       {&TfrmMain::btnImageAddClick, &TfrmMain::btnDuplicateClick, &TfrmMain::btnChangeFmtClick})
    ((*w).*command)();
  EXPECT_TRUE(titles.isEmpty());
  EXPECT_EQ(w->FIcon->ImageCount(), 1);
}

TEST_F(ImageList, ChoosingAnEntryDropsSelectionAndHistoriesWhileCommandsChooseSilently) {
  OpenFour();
  w->mnuEditSelectAllClick();
  ASSERT_TRUE(w->FHasSelection);
  // Image 3 is current here, since each add in OpenFour shows the new image; the selection and
  // pattern belong to it.
  Pattern();
  w->BeginUndoStep();
  w->EndUndoStep();
  // setCurrentRow acts as a user's choice: it drops the selection, clears undo and shows the
  // 24-high image 1.
  List().setCurrentRow(1);
  EXPECT_FALSE(w->FHasSelection);
  EXPECT_FALSE(w->tbtnUndo->isEnabled());
  EXPECT_EQ(w->FWorkBmp->Height(), 24);
  // The selection is discarded, not merged.
  EXPECT_NE(w->FIcon->XorBitmap(3)->Canvas().Pixels(0, 0), PatternAt(0, 0));
}

TEST_F(ImageList, DraggingAnEntryOntoAnotherExchangesThem) {
  OpenFour();
  List().setCurrentRow(3);
  w->mnuEditSelectAllClick();
  w->BeginUndoStep();
  w->EndUndoStep();
  // Save is switched off so the later check shows the exchange marked the document changed.
  w->tbtnSave->setEnabled(false);
  QWidget* view = List().viewport();
  // Press on entry 3, pass over entry 2, release on entry 1: images 1 and 3 swap (heights 48 and
  // 24), image 2 keeps 32, entry texts stay 0 to 3, image 0 is shown, and the selection made
  // before survives.
  QTest::mousePress(view, Qt::LeftButton, {}, EntryAt(3));
  QTest::mouseMove(view, EntryAt(2));
  EXPECT_EQ(w->CurrentImage(), 3);  // passed over, not chosen
  QTest::mouseRelease(view, Qt::LeftButton, {}, EntryAt(1));
  EXPECT_EQ(Height(1), 48);
  EXPECT_EQ(Height(3), 24);
  EXPECT_EQ(Height(2), 32);
  EXPECT_EQ(Entries(), (QStringList{"0", "1", "2", "3"}));
  EXPECT_EQ(w->CurrentImage(), 0);
  EXPECT_EQ(w->FWorkBmp->Height(), 16);
  EXPECT_TRUE(w->FHasSelection);
  ExpectHistoriesGoneAndSaveOn();
  // Entries take the heights of their new images.
  EXPECT_EQ(List().visualItemRect(List().item(1)).height(), 56);

  // A release on the pressed entry or outside the entries exchanges nothing.
  w->tbtnSave->setEnabled(false);
  // A press and release on the same entry is not a drag.
  QTest::mousePress(view, Qt::LeftButton, {}, EntryAt(0));
  QTest::mouseRelease(view, Qt::LeftButton, {}, EntryAt(0));
  QTest::mousePress(view, Qt::LeftButton, {}, EntryAt(0));
  // This point near the bottom of the viewport lies below the four entries.
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(5, view->height() - 2));
  EXPECT_FALSE(w->tbtnSave->isEnabled());
  EXPECT_EQ(Height(0), 16);
}

TEST_F(ImageList, APressInAlphaModeLeavesIt) {
  Open(32, 32);
  w->tbtnModeAlphaClick();
  ASSERT_TRUE(w->FAlphaMode);
  // A click on an entry while in alpha mode switches back to RGB mode and checks its button.
  QTest::mousePress(List().viewport(), Qt::LeftButton, {}, EntryAt(0));
  QTest::mouseRelease(List().viewport(), Qt::LeftButton, {}, EntryAt(0));
  EXPECT_FALSE(w->FAlphaMode);
  EXPECT_TRUE(w->tbtnModeRGB->isChecked());
}

}  // namespace
