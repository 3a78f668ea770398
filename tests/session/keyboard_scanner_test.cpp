// A label scanner that types into the main window like a keyboard: key
// events made up with their own times, at a scanner's speed and at a person's.
#include <QLineEdit>

#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "tests/session/session_fixture.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/scanner_keys.h"

namespace {

TEST_F(SessionTest, KeysTypedAtScannerSpeedAndEnterAreALabelSlowerOnesAreTyping) {
  const QString imei = "354043051234567";
  struct Case {
    const char* legend;
    bool session, serviceView;
    QString typed;
    int gapMs;
    const char* logged;    // after "Get IMEI : ", or null: no label
    QString intoPortList;  // what lands in the port list's box
    bool enterEnds;        // Enter ended the dialog: only outside a session, where it ends no session
  } cases[] = {
      {"a scan, 10 ms a key", true, false, imei, 10, "354043051234567\nCORRECT !!!", "", false},
      {"a scan in the service view", true, true, imei, 10, "354043051234567\nCORRECT !!!", "", false},
      {"a wrong label, 50 ms a key", true, false, "35404305", 50, "35404305\nERROR !!!", "", false},
      {"typed, 200 ms a key", true, false, imei, 200, nullptr, imei, false},
      {"seven keys are too few", true, false, "3540430", 10, nullptr, "3540430", false},
      {"a 60 ms gap is typing", true, false, "35404305", 60, nullptr, "35404305", false},
      {"outside a session", false, false, imei, 10, nullptr, imei, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    Open();
    if (c.serviceView) dialog_->ShowView(app::MainView::Service);
    if (c.session) StartSession();
    QLineEdit* box = PortList()->lineEdit();
    const QString before = box->text();
    box->setFocus();
    TypeKeys(box, c.typed, c.gapMs);
    if (c.logged != nullptr) {
      ASSERT_TRUE(LogHas(QStringLiteral("Get IMEI : ") + c.logged)) << Log().toStdString();
    } else {
      EXPECT_FALSE(Log().contains("Get IMEI")) << Log().toStdString();
    }
    EXPECT_EQ(box->text(), before + c.intoPortList);
    EXPECT_EQ(dialog_->isVisible(), !c.enterEnds);
  }
}

// Keys that stop coming are the user's: they reach the box after a moment.
TEST_F(SessionTest, ScannerSpeedKeysWithoutEnterLandWhereTheyWereTyped) {
  Open();
  StartSession();
  QLineEdit* box = PortList()->lineEdit();
  const QString before = box->text();
  box->setFocus();
  TypeKeys(box, "COM", 10, /*enter=*/false);
  EXPECT_EQ(box->text(), before) << "held while a scan may be under way";
  EXPECT_TRUE(WaitUntil([&] { return box->text() == before + "COM"; }, 2000)) << box->text().toStdString();
}

}  // namespace
