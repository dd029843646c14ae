// The converter's window: opening pictures, the size box, the preview and saving the icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "RecordingMessages.h"
#include "RegionSpins.h"
#include "converter/ov_PicToIcon.h"
#include "external_tools.h"
#include "icon/ov_IcoClass.h"
#include "jpeg_check.h"
#include "pillow.h"
#include "platform/ui/PaintBox.h"
#include "platform/ui/SpinEdit.h"
#include "temp_dir.h"

namespace {

// The sample photo, copied under other names where the extension matters. The loading cases rely
// on it decoding to 113 x 150 pixels.
const std::string kJpeg =
    std::string(ORV_TESTDATA_DIR) + "/jpeg/image-rs/images_jpg_portrait_2.jpg";

// Within the 200 x 120 pictures used here, no two pixels share a colour, so a saved pixel points
// back to its source; e.g. (10, 20) gives RGB(10, 40, 30).
TColor PatternColor(int x, int y) { return RGB(x, y * 2, (x + y) & 0xFF); }

class Converter : public testing::Test {
 protected:
  // Each test gets a shown 800 x 600 form, exposed before any drawn pixel is checked. The save
  // dialog counts each time it is asked and always names out.ico in the test folder, which is
  // where Saved reads.
  void SetUp() override {
    form_ = std::make_unique<TfrmPicToIcon>();
    form_->resize(800, 600);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    form_->SaveDlg.Answer = [this](ui::TFileDialog& d) {
      ++saveAsked_;
      d.FileName = QString::fromStdString(dir_.File("out.ico"));
      return true;
    };
  }
  // A 24-bit BMP of w x h pixels of PatternColor.
  std::string MakeBmp(int w, int h, const std::string& name = "picture.bmp") {
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void.
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.Canvas().SetPixels(x, y, PatternColor(x, y));
    const std::string path = dir_.File(name);
    EXPECT_TRUE(b.SaveToFile(path));
    return path;
  }
  std::string CopyJpeg(const std::string& name) {
    const std::string path = dir_.File(name);
    // copy_file fails when the target exists, so each name may be copied once per test.
    std::filesystem::copy_file(kJpeg, path);
    return path;
  }
  void Open(const std::string& path) {
    // The open dialog answers with path, and the menu command then runs as the user's would.
    form_->OpenPicDlg.Answer = [path](ui::TFileDialog& d) {
      d.FileName = QString::fromStdString(path);
      return true;
    };
    form_->mnuFileOpen->trigger();
  }
  Sel Spins() const { return SpinsOf(*form_); }
  void SetSelection(const Sel& s) { SetSpins(*form_, s); }
  void ChooseSize(int index) {
    // Index 0 gives 16, 1 gives 32 and 2 gives 48 in the tests below, once the form's size handler
    // has run.
    form_->cmbSize->setCurrentIndex(index);
    form_->cmbSizeClick();
  }
  // Non-white pixels of a paint box's canvas.
  static int Drawn(ui::TPaintBox& box, const TRect& r) {
    int n = 0;
    // Half-open: Left and Top are counted, Right and Bottom are not.
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += box.Canvas().Pixels(x, y) != clWhite;
    return n;
  }
  std::unique_ptr<TZmIcon> Saved() {
    auto icon = std::make_unique<TZmIcon>();
    // A failed load is recorded, but the empty icon is still returned so the caller's checks fail
    // on it.
    EXPECT_TRUE(icon->LoadFromFile(dir_.File("out.ico")));
    return icon;
  }

  TempFolder dir_;
  RecordingMessages messages_;
  // Declared last, so the form is destroyed before the recorded messages and the folder.
  std::unique_ptr<TfrmPicToIcon> form_;
  int saveAsked_ = 0;
};

TEST_F(Converter, StartsWithTheHintAndAnEmptyPreview) {
  // Repaint draws both boxes first, so their canvases hold what the user would see.
  form_->PaintBox1->Repaint();
  form_->PaintBox2->Repaint();
  EXPECT_FALSE(form_->PictureShown);
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("转换图片为图标"));
  // The hint text lies in the band from (10, 10) to (273, 33), with nothing above it or to its
  // left.
  EXPECT_GT(Drawn(*form_->PaintBox1, TRect{10, 10, 273, 33}), 50);
  EXPECT_EQ(Drawn(*form_->PaintBox1, TRect{0, 0, 273, 10}), 0);
  EXPECT_EQ(Drawn(*form_->PaintBox1, TRect{0, 0, 10, 33}), 0);
  EXPECT_EQ(Drawn(*form_->PaintBox2, TRect{0, 0, 103, 63}), 0);
}

TEST_F(Converter, OnlyTheJpgExtensionInAnyCaseIsReadAsJpeg) {
  struct Case {
    const char* name;
    bool loads;
  } const cases[] = {{"a.jpg", true}, {"b.Jpg", true}, {"c.JPG", true}, {"d.jpeg", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh form for each case, so an earlier picture cannot hide a failed load.
    form_ = std::make_unique<TfrmPicToIcon>();
    messages_.shown.clear();
    Open(CopyJpeg(c.name));
    EXPECT_EQ(form_->FileName.toStdString(), dir_.File(c.name));
    EXPECT_EQ(form_->PictureShown, c.loads);
    if (c.loads) {
      EXPECT_TRUE(messages_.shown.empty());
      EXPECT_EQ(form_->Picture->Width(), 113);
      EXPECT_EQ(form_->Picture->Height(), 150);
    } else {
      ASSERT_EQ(messages_.shown.size(), 1u);
      // The .jpeg file is not taken as JPEG, so the bitmap reader rejects it, and the message's
      // caption is the application title.
      EXPECT_NE(messages_.shown[0].text.find("Bitmap image is not valid"), std::string::npos);
      EXPECT_EQ(messages_.shown[0].caption, QApplication::applicationDisplayName().toStdString());
      EXPECT_TRUE(form_->Picture->Empty());
      EXPECT_EQ(Spins(), (Sel{0, 0, 0, 0}));
    }
  }
}

TEST_F(Converter, AFailedOpenKeepsThePictureAndTheSelection) {
  Open(MakeBmp(200, 120));
  SetSelection({5, 6, 70, 80});
  Open(dir_.File("missing.bmp"));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_NE(messages_.shown[0].text.find("missing.bmp"), std::string::npos);
  EXPECT_TRUE(form_->PictureShown);
  EXPECT_EQ(form_->Picture->Width(), 200);
  EXPECT_EQ(Spins(), (Sel{5, 6, 70, 80}));
}

// Each refusal shows the reader's message; the picture shown stays.
TEST_F(Converter, PicturesThatCostFarMoreThanTheyHoldAreRefusedWithAMessage) {
  std::ifstream in(kJpeg, std::ios::binary);
  const std::vector<unsigned char> photo{std::istreambuf_iterator<char>(in), {}};
  // Drops the last 2000 bytes and appends the end marker 0xFF 0xD9, so the file ends well but its
  // pixel data runs short.
  std::vector<unsigned char> cut(photo.begin(), photo.end() - 2000);
  cut.insert(cut.end(), {0xFF, 0xD9});
  struct Case {
    const char* name;
    std::vector<unsigned char> data;
    const char* reason;
  } const cases[] = {
      {"huge.jpg", jpegcheck::Claiming(photo, 16384, 16384), "too large (16384 x 16384 pixels)"},
      {"claims.jpg", jpegcheck::Claiming(photo, 16000, 12000), "too large (16000 x 12000 pixels)"},
      // Pixel data cut short before an end marker: libjpeg would fill the rest with grey.
      {"cut.jpg", cut, "premature end of data segment"},
  };
  // A picture and selection are loaded first, so each refusal can be seen to leave them.
  Open(MakeBmp(200, 120));
  SetSelection({5, 6, 70, 80});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir_.File(c.name), std::ios::binary)
        .write(reinterpret_cast<const char*>(c.data.data()), std::streamsize(c.data.size()));
    messages_.shown.clear();
    Open(dir_.File(c.name));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_NE(messages_.shown[0].text.find(c.reason), std::string::npos) << messages_.shown[0].text;
    EXPECT_EQ(form_->Picture->Width(), 200);
    EXPECT_EQ(Spins(), (Sel{5, 6, 70, 80}));
  }
}

TEST_F(Converter, OpeningStartsTheIconSquareCutToThePicture) {
  Open(MakeBmp(200, 120));
  EXPECT_EQ(form_->IconSize, 48);
  // The 48 square fits in the 200 x 120 picture; after choosing 32, the 20 x 30 picture cuts the
  // square to its own size.
  EXPECT_EQ(Spins(), (Sel{0, 0, 48, 48}));
  EXPECT_EQ(form_->PaintBox1->width(), 200);
  // The picture shows with the frame over it.
  EXPECT_EQ(form_->PaintBox1->Canvas().Pixels(100, 100), PatternColor(100, 100));
  // (45, 45) lies on the frame drawn over the picture, just inside the 48 square.
  EXPECT_EQ(form_->PaintBox1->Canvas().Pixels(45, 45), clBlack);
  ChooseSize(1);
  Open(MakeBmp(20, 30, "small.bmp"));
  EXPECT_EQ(Spins(), (Sel{0, 0, 20, 30}));
}

TEST_F(Converter, TheSizeBoxClearsThePreviewAndKeepsTheSelection) {
  Open(MakeBmp(200, 120));
  form_->PaintBox2->Repaint();
  // The 48 x 48 preview area holds well over 1000 drawn pixels before the size change clears it.
  EXPECT_GT(Drawn(*form_->PaintBox2, TRect{27, 7, 75, 55}), 1000);
  SetSelection({10, 10, 60, 60});
  ChooseSize(0);
  EXPECT_EQ(form_->IconSize, 16);
  EXPECT_EQ(Drawn(*form_->PaintBox2, TRect{0, 0, 103, 63}), 0);
  EXPECT_EQ(Spins(), (Sel{10, 10, 60, 60}));
  form_->btnSave->click();
  // The save uses the newly chosen 16, not the 48 shown before.
  EXPECT_EQ(Saved()->XorBitmap(0)->Width(), 16);
}

TEST_F(Converter, ResizingPutsTheSelectionBack) {
  Open(MakeBmp(200, 120));
  SetSelection({10, 10, 60, 60});
  form_->resize(900, 700);
  // Delivers the pending resize, after which the selection is the opening square again.
  QApplication::processEvents();
  EXPECT_EQ(Spins(), (Sel{0, 0, 48, 48}));
}

TEST_F(Converter, DraggingShowsTheIconAsItWillBeSaved) {
  Open(MakeBmp(200, 120));
  ChooseSize(1);
  SetSelection({10, 20, 100, 50});
  // Dragging from (50, 40) to (52, 41) moves the selection by (2, 1), from (10, 20) to (12, 21),
  // with its size kept.
  form_->PaintBox1MouseDown(Qt::LeftButton, {}, 50, 40);  // inside
  form_->PaintBox1MouseMove({}, 52, 41);
  form_->PaintBox1MouseUp(Qt::LeftButton, {}, 52, 41);
  EXPECT_EQ(Spins(), (Sel{12, 21, 100, 50}));
  form_->btnSave->click();
  const auto icon = Saved();
  TBitmap* saved = icon->XorBitmap(0);
  ASSERT_EQ(form_->Preview->Width(), 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The preview box shows the same square at (35, 15).
      ASSERT_EQ(form_->PaintBox2->Canvas().Pixels(35 + x, 15 + y), saved->Canvas().Pixels(x, y));
      ASSERT_EQ(form_->Preview->Canvas().Pixels(x, y), saved->Canvas().Pixels(x, y));
    }
}

TEST_F(Converter, SavesTheRegionStretchedOrTheSquareAtItsCorner) {
  Open(MakeBmp(200, 120));
  ChooseSize(1);
  SetSelection({10, 20, 100, 50});
  form_->btnSave->click();
  // The second status panel reports the save.
  EXPECT_EQ(form_->StatusPanels[1]->text(), QStringLiteral("保存图标成功."));
  {
    const auto icon = Saved();
    TBitmap* colour = icon->XorBitmap(0);
    ASSERT_EQ(colour->Width(), 32);
    ASSERT_EQ(colour->Height(), 32);
    // Whole source pixels: target i takes source i * 100 / 32 across, i * 50 / 32 down.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(colour->Canvas().Pixels(x, y), PatternColor(10 + x * 100 / 32, 20 + y * 50 / 32))
            << x << "," << y;
  }
  ChooseSize(2);
  SetSelection({150, 100, 10, 10});
  // Unchecked, the icon is the square of its own size at the selection's corner, unscaled. The 10
  // x 10 selection size is ignored.
  form_->CheckBox1->setChecked(false);
  form_->btnSave->click();
  const auto icon = Saved();
  TBitmap* colour = icon->XorBitmap(0);
  ASSERT_EQ(colour->Width(), 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x)
      ASSERT_EQ(colour->Canvas().Pixels(x, y),
                100 + y < 120 ? PatternColor(150 + x, 100 + y) : clWhite)
          << x << "," << y;
}

TEST_F(Converter, TheSavedFileHoldsOneOpaqueTwentyFourBitImage) {
  Open(CopyJpeg("photo.JPG"));
  form_->btnSave->click();
  const std::string ico = dir_.File("out.ico");
  std::string listing;
  ASSERT_TRUE(tools::Shell(std::string(tools::kIcotool) + " -l " + tools::Quote(ico), &listing));
  // icotool must list one 48 x 48 image of 24 bits with no palette.
  EXPECT_EQ(listing, "--icon --index=1 --width=48 --height=48 --bit-depth=24 --palette-size=0\n");
  std::string alpha;
  ASSERT_TRUE(
      pillow::Run("from PIL import Image\n"
                  "im = Image.open(" +
                      pillow::Quote(ico) +
                      ")\n"
                      "print(len(im.info.get('sizes', [])), im.size, "
                      "im.convert('RGBA').getextrema()[3])\n",
                  &alpha));
  // Pillow must see one size with every alpha at 255, i.e. fully opaque.
  EXPECT_EQ(alpha, "1 (48, 48) (255, 255)\n");
  pillow::RgbImage theirs;
  ASSERT_TRUE(pillow::Decode(ico, theirs));
  const auto icon = Saved();
  TBitmap* colour = icon->XorBitmap(0);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const unsigned char* p = &theirs.rgb[std::size_t(3 * (y * 48 + x))];
      // Pillow's decoding and the program's own loader must agree on every pixel.
      ASSERT_EQ(colour->Canvas().Pixels(x, y), RGB(p[0], p[1], p[2])) << x << "," << y;
    }
}

TEST_F(Converter, SavingWithoutAPictureAsksForOne) {
  form_->btnSave->click();
  // Without a picture, the save dialog is never asked.
  EXPECT_EQ(saveAsked_, 0);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, "请先打开一张图片.");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.ico")));
  // A cancelled save dialog writes nothing either.
  Open(MakeBmp(60, 60));
  form_->SaveDlg.Answer = [](ui::TFileDialog&) { return false; };
  form_->btnSave->click();
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out.ico")));
  // A cancelled dialog leaves no file and no success status.
  EXPECT_TRUE(form_->StatusPanels[1]->text().isEmpty());
}

TEST_F(Converter, ClosingStopsPictureAndPreview) {
  Open(MakeBmp(60, 60));
  form_->mnuFileExit->trigger();
  // Exit hides the form and drops the shown picture.
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(form_->PictureShown);
}

}  // namespace
