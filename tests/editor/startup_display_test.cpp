// Start-up on a display too shallow for true colour: the user is told, and the program ends
// at once without asking to save and without storing the window's bounds.
#include <QTimer>
#include <QToolButton>

#include "editor_fixture.h"
#include "platform/ui/Display.h"

namespace {

class ShallowDisplayTest : public EditorTest {
 protected:
  void TearDown() override {
    ui::OverrideDisplayBitsPerPixel(0);
    EditorTest::TearDown();
  }
};

TEST_F(ShallowDisplayTest, DepthDecidesTheWarningAndTheEnd) {
  struct Case {
    int bits;
    bool warned;
  } cases[] = {{8, true}, {15, true}, {16, false}, {24, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    messages.shown.clear();
    ui::OverrideDisplayBitsPerPixel(c.bits);
    window = std::make_unique<TfrmMain>();
    window->show();
    // Changes the user could lose would normally bring the save prompt.
    window->tbtnSave->setEnabled(true);
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    fallback.start(c.warned ? 20000 : 300);
    const int rc = QApplication::exec();
    if (!c.warned) {
      EXPECT_EQ(rc, 7);
      EXPECT_TRUE(messages.shown.empty());
      window.reset();
      continue;
    }
    EXPECT_EQ(rc, 0) << "the program did not end";
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Orvandi 必须工作在真彩色的显示模式下.\n"
              "请设置显示模式为 16 位真彩或更高并重启 Orvandi.");
    EXPECT_EQ(messages.shown[0].caption, QApplication::applicationDisplayName().toStdString());
    EXPECT_EQ(messages.shown[0].flags & 0xF, unsigned(MB_OK));
    EXPECT_FALSE(Read("FormWidth").isValid());
    EXPECT_FALSE(Read("IcoOpenPath").isValid());
    window.reset();
  }
}

}  // namespace
