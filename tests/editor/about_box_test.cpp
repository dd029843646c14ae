/*
 * Checks the editor's about box. Each Help > About command opens a new modal box. The box shows
 * its title, fixed size, labels, the program's 32-pixel icon and a web label. A click on that
 * label triggers the action handed to the box's constructor and leaves the box open.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "ModalAnswer.h"
#include "Screenshots.h"
#include "editor/ov_About.h"
#include "extras_window.h"

namespace {

// The "seen" property is set on each box once it has been answered, so a second opening that found
// it already set would mean the first box came back.
TEST(AboutBox, EachOpeningIsAFreshBox) {
  ExtrasWindow e({{32, 32, 4, {}}});
  int boxes = 0;
  for (int i = 0; i < 2; ++i) {
    WhenModal([&](QWidget* d) {
      auto* about = qobject_cast<TfrmAbout*>(d);
      ASSERT_NE(about, nullptr);
      EXPECT_FALSE(about->property("seen").toBool());
      about->setProperty("seen", true);
      ++boxes;
      about->Button1->click();
    });
    // The callback above answers the box this command opens by clicking Button1, so each trigger
    // returns with its box closed.
    e.w().mnuHelpAbout->trigger();
  }
  EXPECT_EQ(boxes, 2);
}

TEST(AboutBox, TextsIconAndTheWebLabel) {
  // Points the program folder at the build's program directory before the box is built, the same
  // folder ProgramIconImage is compared against below.
  ui::SetProgramFolder(QStringLiteral(ORV_PROGRAM_DIR "/"));
  QAction web(nullptr);
  int opened = 0;
  QObject::connect(&web, &QAction::triggered, [&] { ++opened; });
  // The action given here is what the web label triggers; counting its triggered signals shows the
  // click at the end reaches it.
  TfrmAbout about(&web);
  about.show();
  EXPECT_EQ(about.windowTitle(), QStringLiteral("关于 Zembrani Orvandi"));
  EXPECT_EQ(about.size(), QSize(331, 181));
  EXPECT_EQ(about.Label1->text(), QStringLiteral("Zembrani Orvandi"));
  EXPECT_TRUE(about.Label1->font().bold());
  EXPECT_EQ(about.Label2->text(), QStringLiteral("版本: 3.0"));
  EXPECT_EQ(about.Label4->text(), QStringLiteral("https://zembra.example/orvandi/"));
  EXPECT_EQ(about.Label4->pos(), QPoint(88, 64));

  // The program's 32-pixel icon at (25, 12): its opaque pixels show as they are.
  const QImage icon = ProgramIconImage(32);
  ASSERT_EQ(icon.size(), QSize(32, 32));
  const QImage shown = about.grab().toImage();
  int opaque = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const QColor c = icon.pixelColor(x, y);
      // Only fully opaque icon pixels are compared, since the grab blends the others with the
      // box's background.
      if (c.alpha() != 255) continue;
      ++opaque;
      ASSERT_EQ(shown.pixelColor(25 + x, 12 + y).rgb(), c.rgb()) << x << "," << y;
    }
  // More than 300 of the 1024 pixels keeps the comparison from passing on an icon that is nearly
  // empty.
  EXPECT_GT(opaque, 300);
  SaveScreenshot(about, QStringLiteral("about_box"));

  QTest::mouseClick(about.Label4, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(about.isVisible());
  about.Button1->click();
  EXPECT_FALSE(about.isVisible());
}

}  // namespace
