// The network preferences dialog: its one field from the store, the bounded check on OK with message 1107,
// what OK stores and Cancel does not.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "MemorySettings.h"
#include "ModalRun.h"
#include "Screenshot.h"
#include "dialogs/NetworkPrefsWnd.h"
#include "plat/message_box.h"
#include "settings/Preferences.h"

namespace {

// Each refused OK must show this text exactly once.
constexpr char kInvalid[] = "Invalid value for Outgoing Buffer Size. Default value will be assigned.";

// Clears the recorded message boxes around each test, so Messages returns only the boxes this test
// caused.
class NetworkPrefsDlg : public ::testing::Test {
protected:
    NetworkPrefsDlg() { plat::RecordedMessageBoxes().Clear(); }
    ~NetworkPrefsDlg() override { plat::RecordedMessageBoxes().Clear(); }

    static QLineEdit* Field(CNetworkPrefsDlg& d) { return d.Controls().Get<QLineEdit>(1091); }
    static void Click(CNetworkPrefsDlg& d, int id) {
        QTest::mouseClick(d.Controls().Get<QPushButton>(id), Qt::LeftButton);
    }
    static std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const auto& box : plat::RecordedMessageBoxes().shown) texts.push_back(box.text);
        return texts;
    }

    MemorySettings m_settings;
};

// An empty stored value, 5000 and 0 all show 64. "12abc" shows its leading digits, 12. "123456789"
// has nine characters, more than the field's read buffer takes under MemorySettings' n − 2 rule,
// so it reads as absent. Each case closes with Cancel (2), so nothing is written. A null store
// also shows 64, and its OK shows no message.
TEST_F(NetworkPrefsDlg, OpensWithTheStoredSizeOr64WithoutAMessage) {
    struct Case {
        const char* stored; // null: none
        const char* shown;
    };
    const Case cases[] = {{nullptr, "64"}, {"", "64"},  {"128", "128"},     {"5000", "64"},
                          {"12abc", "12"}, {"0", "64"}, {"123456789", "64"}}; // too long for the field's read: absent
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        MemorySettings settings;
        if (c.stored) settings.values[Pref::NetOutBufferSize] = c.stored;
        CNetworkPrefsDlg dialog(nullptr, &settings);
        QString shown;
        RunModal(dialog, [&] {
            shown = Field(dialog)->text();
            Click(dialog, 2);
        });
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        EXPECT_TRUE(settings.writes.empty());
    }
    CNetworkPrefsDlg dialog(nullptr, nullptr);
    RunModal(dialog, [&] {
        EXPECT_EQ(Field(dialog)->text(), QStringLiteral("64"));
        Click(dialog, 1);
    });
    EXPECT_TRUE(Messages().empty());
}

// " 16", "0128" and "12abc" are stored as 16, 128 and 12. The values 1 and 1025, letters, empty
// text, a negative number and values beyond 32 or 64 bits are refused. A refusal keeps the dialog
// open, resets the field to 64 and shows the message once. The second OK then closes it, so every
// case ends with ID_OK and a single write of 64.
TEST_F(NetworkPrefsDlg, OkAcceptsTwoTo1024AndRefusesTheRestWith1107) {
    struct Case {
        const char* typed;
        const char* stored; // null: refused, the field reset to 64
    };
    const Case cases[] = {
        {"2", "2"},
        {"1024", "1024"},
        {"12abc", "12"},
        {" 16", "16"},
        {"0128", "128"},
        {"1", nullptr},
        {"1025", nullptr},
        {"abc", nullptr},
        {"", nullptr},
        {"-5", nullptr},
        {"99999999999999999999", nullptr}, // 20 digits
        {"4294967298", nullptr},           // 2 more than 32 bits hold
        {"18446744073709551680", nullptr}, // 64 more than 64 bits hold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        plat::RecordedMessageBoxes().Clear();
        MemorySettings settings;
        CNetworkPrefsDlg dialog(nullptr, &settings);
        bool openAfterOk = false;
        QString shownAfterOk;
        const int result = RunModal(dialog, [&] {
            Field(dialog)->setText(QString::fromLatin1(c.typed));
            Click(dialog, 1);
            // An accepted OK has already closed the dialog, so isVisible tells whether the OK was
            // refused.
            openAfterOk = dialog.isVisible();
            shownAfterOk = Field(dialog)->text();
            if (openAfterOk) {
                if (std::string(c.typed) == "1025") SaveScreenshot(dialog, "refused");
                Click(dialog, 1); // OK again takes the 64 shown
            }
        });
        EXPECT_EQ(result, static_cast<int>(ID_OK));
        if (c.stored) {
            EXPECT_FALSE(openAfterOk);
            EXPECT_TRUE(Messages().empty());
            EXPECT_EQ(settings.values[Pref::NetOutBufferSize], c.stored);
        } else {
            EXPECT_TRUE(openAfterOk);
            EXPECT_EQ(shownAfterOk, QStringLiteral("64"));
            EXPECT_EQ(Messages(), std::vector<std::string>{kInvalid});
            EXPECT_EQ(settings.writes, (decltype(settings.writes){{Pref::NetOutBufferSize, "64"}}));
        }
    }
}

// Cancel after editing the field returns ID_CANCEL, with no write and no message.
TEST_F(NetworkPrefsDlg, CancelStoresNothing) {
    m_settings.values[Pref::NetOutBufferSize] = "256";
    CNetworkPrefsDlg dialog(nullptr, &m_settings);
    const int result = RunModal(dialog, [&] {
        Field(dialog)->setText(QStringLiteral("512"));
        SaveScreenshot(dialog);
        Click(dialog, 2);
    });
    EXPECT_EQ(result, static_cast<int>(ID_CANCEL));
    EXPECT_TRUE(m_settings.writes.empty());
    EXPECT_TRUE(Messages().empty());
}

} // namespace
