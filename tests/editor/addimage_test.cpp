/*
 * Checks the new-image dialog TfrmNew. It is built on the fixture's width, height and bpp fields,
 * which it writes only when accepted. Its size and depth radios start from the stored
 * DefaultIconSize and DefaultIconBpp values, and unusable values fall back to 48 x 48 at 8 bpp.
 * The tests cover the custom size controls and the square option. They also cover the Default
 * button, which stores the choice without closing, the five ways of cancelling and the fixed
 * window.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <cstring>

#include "editor/ov_AddImage.h"
#include "editor_fixture.h"
#include "platform/ui/SpinEdit.h"

namespace {

// A settings store of its own per test, with the main window's three fields.
class NewImageDialog : public EditorTest {
 protected:
  // Opens the dialog, lets `act` work on it, and returns its modal result.
  template <class F>
  int Run(F act) {
    // The dialog writes the chosen width, height and depth into these three fields on OK; after
    // any cancel they stay at -1.
    TfrmNew dlg(width, height, bpp);
    dlg.show();
    act(dlg);
    // The dialog is only shown, not run modally, so `act` must close it itself; result() is then 1
    // after OK and 2 after a cancel, as the tests expect.
    return dlg.result();
  }

  // -1 marks a field the dialog never wrote, which the cancel and Default tests check.
  int width = -1, height = -1, bpp = -1;
};

// On the indicator: a radio or check box answers only over its mark and text.
void Click(QAbstractButton* b) {
  // x 6 falls on the mark at the button's left edge, at half its height.
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

void SetSpin(ui::TSpinEdit* spin, const char* digits) {
  // Selecting the whole text first makes the typed digits replace the value instead of joining it.
  spin->selectAll();
  QTest::keyClicks(spin, digits);
}

TEST_F(NewImageDialog, StartsFromTheStoredDefaults) {
  struct Case {
    QVariant size, depth;
    const char* sizeRadio;
    const char* depthRadio;
    int w, h, b;
  };
  // Unset, non-numeric or out-of-range sizes such as 7 or 129 fall back to 48 x 48; 1, 40 and 128
  // select the custom radio, with 1 showing as 32. Depths 0, 2, 9, 64 and "24x" fall back to 8
  // bpp.
  const Case cases[] = {
      {{}, {}, "rdoSiz48x48", "rdoClr8bpp", 48, 48, 8},
      {24, 32, "rdoSiz24x24", "rdoClr32bpp", 24, 24, 32},
      {16, 1, "rdoSiz16x16", "rdoClr1bpp", 16, 16, 1},
      {1, 4, "rdoSizCustom", "rdoClr4bpp", 32, 32, 4},
      {40, 2, "rdoSizCustom", "rdoClr8bpp", 40, 40, 8},
      {128, 0, "rdoSizCustom", "rdoClr8bpp", 128, 128, 8},
      {7, 9, "rdoSiz48x48", "rdoClr8bpp", 48, 48, 8},
      {129, 64, "rdoSiz48x48", "rdoClr8bpp", 48, 48, 8},
      {"abc", "24x", "rdoSiz48x48", "rdoClr8bpp", 48, 48, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.toString().toStdString() + " " + c.depth.toString().toStdString());
    // Clearing the store before each case makes an unset value mean a missing key, not the last
    // case's value.
    QSettings("Zembra", "Orvandi").clear();
    if (c.size.isValid()) Write("DefaultIconSize", c.size);
    if (c.depth.isValid()) Write("DefaultIconBpp", c.depth);
    const int result = Run([&](TfrmNew& d) {
      const std::pair<QRadioButton*, const char*> radios[] = {
          {d.rdoSiz16x16, "rdoSiz16x16"},   {d.rdoSiz24x24, "rdoSiz24x24"},
          {d.rdoSiz32x32, "rdoSiz32x32"},   {d.rdoSiz48x48, "rdoSiz48x48"},
          {d.rdoSizCustom, "rdoSizCustom"}, {d.rdoClr1bpp, "rdoClr1bpp"},
          {d.rdoClr4bpp, "rdoClr4bpp"},     {d.rdoClr8bpp, "rdoClr8bpp"},
          {d.rdoClr16bpp, "rdoClr16bpp"},   {d.rdoClr24bpp, "rdoClr24bpp"},
          {d.rdoClr32bpp, "rdoClr32bpp"}};
      // Exactly the expected size radio and depth radio are checked, every other one is off.
      for (const auto& [radio, name] : radios)
        EXPECT_EQ(radio->isChecked(), !strcmp(name, c.sizeRadio) || !strcmp(name, c.depthRadio))
            << name;
      // The custom group, width spin and square box are enabled only when the custom radio is
      // chosen.
      const bool custom = !strcmp(c.sizeRadio, "rdoSizCustom");
      EXPECT_EQ(d.grpCustom->isEnabled(), custom);
      EXPECT_EQ(d.updWidth->isEnabled(), custom);
      EXPECT_EQ(d.ckbQuadrate->isEnabled(), custom);
      EXPECT_EQ(d.NewWidth, c.w);
      EXPECT_EQ(d.NewBpp, c.b);
      QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(width, c.w);
    EXPECT_EQ(height, c.h);
    EXPECT_EQ(bpp, c.b);
  }
}

TEST_F(NewImageDialog, SquareOptionCarriesTheOtherSideAlong) {
  struct Case {
    bool square;
    int w, h;
  };
  // With the square option on, typing 40 pulls the height to 40 and typing 30 pulls both sides to
  // 30; with it off the height keeps 32, then takes 30 while the width stays 40.
  for (const Case& c : {Case{true, 30, 30}, Case{false, 40, 30}}) {
    SCOPED_TRACE(c.square);
    Run([&](TfrmNew& d) {
      Click(d.rdoSizCustom);
      ASSERT_TRUE(d.updWidth->isEnabled());
      d.ckbQuadrate->setChecked(c.square);
      SetSpin(d.updWidth, "40");
      EXPECT_EQ(d.updHeight->Value(), c.square ? 40 : 32);
      SetSpin(d.updHeight, "30");
      QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    EXPECT_EQ(width, c.w);
    EXPECT_EQ(height, c.h);
  }
  // Checking it makes the size square at the width.
  Run([&](TfrmNew& d) {
    Click(d.rdoSizCustom);
    d.ckbQuadrate->setChecked(false);
    SetSpin(d.updWidth, "40");
    SetSpin(d.updHeight, "30");
    // Clicked rather than set, so the user's path runs: checking it at 40 x 30 makes the height
    // 40.
    Click(d.ckbQuadrate);
    EXPECT_TRUE(d.ckbQuadrate->isChecked());
    EXPECT_EQ(d.updHeight->Value(), 40);
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
  });
  EXPECT_EQ(height, 40);
}

TEST_F(NewImageDialog, StandardSizeAfterCustomIgnoresTheSpinEdits) {
  Run([&](TfrmNew& d) {
    Click(d.rdoSizCustom);
    SetSpin(d.updWidth, "40");
    Click(d.rdoSiz32x32);
    // After a standard size every custom control is disabled, and the 40 typed before it is not
    // used.
    for (QWidget* w : std::initializer_list<QWidget*>{d.grpCustom, d.labWidth, d.updWidth,
                                                      d.labHeight, d.updHeight, d.ckbQuadrate})
      EXPECT_FALSE(w->isEnabled());
    Click(d.rdoClr24bpp);
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
  });
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  EXPECT_EQ(bpp, 24);
}

TEST_F(NewImageDialog, DefaultButtonStoresTheChoiceAndStaysOpen) {
  Run([&](TfrmNew& d) {
    Click(d.rdoSizCustom);
    d.ckbQuadrate->setChecked(false);
    SetSpin(d.updWidth, "40");
    SetSpin(d.updHeight, "30");
    // The stored size is the custom width 40 and the depth the untouched 8 bpp; the dialog stays
    // open.
    QTest::mouseClick(d.btnDefault, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Read("DefaultIconSize").toInt(), 40);
    EXPECT_EQ(Read("DefaultIconBpp").toInt(), 8);
    Click(d.rdoSiz16x16);
    Click(d.rdoClr4bpp);
    QTest::mouseClick(d.btnDefault, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
  });
  // The second press overwrote both values with 16 and 4.
  EXPECT_EQ(Read("DefaultIconSize").toInt(), 16);
  EXPECT_EQ(Read("DefaultIconBpp").toInt(), 4);
  EXPECT_EQ(width, -1);  // never accepted
  // The stored custom width comes back as that square.
  Write("DefaultIconSize", 40);
  Run([&](TfrmNew& d) {
    EXPECT_TRUE(d.rdoSizCustom->isChecked());
    EXPECT_EQ(d.updWidth->Value(), 40);
    EXPECT_EQ(d.updHeight->Value(), 40);
  });
}

TEST_F(NewImageDialog, CancelAndEscWriteNothing) {
  // The unary plus turns each captureless lambda into a function pointer, so the list has one
  // element type.
  const auto cancels = {
      +[](TfrmNew& d) { QTest::mouseClick(d.btnCancel, Qt::LeftButton); },
      +[](TfrmNew& d) { QTest::keyClick(d.updWidth, Qt::Key_Escape); },
      +[](TfrmNew& d) { QTest::keyClick(d.rdoClr32bpp, Qt::Key_Escape); },
      +[](TfrmNew& d) { QTest::keyClick(&d, Qt::Key_Escape); },
      +[](TfrmNew& d) { d.close(); },
  };
  int n = 0;
  for (auto cancel : cancels) {
    SCOPED_TRACE(n++);
    const int result = Run([&](TfrmNew& d) {
      Click(d.rdoSiz16x16);
      Click(d.rdoClr1bpp);
      cancel(d);
      EXPECT_FALSE(d.isVisible());
    });
    // Though 16 x 16 at 1 bpp was picked first, each cancel returns 2 and leaves all three fields
    // at -1.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_EQ(bpp, -1);
  }
}

TEST_F(NewImageDialog, FixedClientAreaWithCaptionFromTheOpener) {
  TfrmNew d(width, height, bpp);
  EXPECT_EQ(d.windowTitle(), "frmNew");
  EXPECT_EQ(d.size(), QSize(467, 281));
  // Equal minimum and maximum sizes keep the window from being resized.
  EXPECT_EQ(d.minimumSize(), d.maximumSize());
  EXPECT_EQ(d.font().pixelSize(), 12);
  EXPECT_FALSE(d.windowFlags() & Qt::WindowMinMaxButtonsHint);
  EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
}

}  // namespace
