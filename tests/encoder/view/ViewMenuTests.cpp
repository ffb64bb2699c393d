// The menu commands of the encoding view as a person reaches them: the Options menu's Save Default Settings
// and the Edit menu, chosen with the mouse and through their keys.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <functional>

#include "MenuItems.h"
#include "Screenshot.h"
#include "ViewFixture.h"
#include "settings/Preferences.h"
#include "settings/RegistrySettings.h"

namespace {

const QString kEdit = QStringLiteral("&Edit");

// Fixture over ViewTest that adds two input helpers: typing into an edit found by its control id
// after clicking it, and sending Control shortcuts to it.
class ViewMenuTest : public ViewTest {
protected:
    // Clicks into the edit and types, as a person does.
    void TypeKeys(int id, const QString& text) {
        QLineEdit* edit = Edit(id);
        // The click gives the edit the focus, so the typed keys land there and the Edit menu later
        // acts on this field; the assertion stops the test, naming the id, if the click did not
        // focus it.
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(edit->hasFocus()) << id;
        QTest::keyClicks(edit, text);
    }
    // The key goes straight to the edit with Control held and no click first, so it acts on the
    // text and selection the edit already holds: A selects all, C copies, V pastes, Z undoes.
    void Keys(int id, Qt::Key key) { QTest::keyClick(Edit(id), key, Qt::ControlModifier); }
};

TEST_F(ViewMenuTest, SaveDefaultSettingsInTheOptionsMenuWritesTheForm) {
    StartActive();
    TypeKeys(1004, QStringLiteral("Menu Title"));
    // Removing the title from the store first means the check below can pass only if choosing the
    // item wrote it.
    m_settings->values.erase(Pref::Title);
    ASSERT_TRUE(ChooseMenuItem(Frame(), QStringLiteral("&Options"), QStringLiteral("Save &Default Settings")));
    EXPECT_EQ(m_settings->values[Pref::Title], "Menu Title");
    // The save writes more of the form than the typed title; the source file setting is expected
    // as "1".
    EXPECT_EQ(m_settings->values[Pref::SourceFile], "1");
    EXPECT_EQ(Frame().StatusPaneText(1), QStringLiteral("New Default Settings have been saved"));
}

TEST_F(ViewMenuTest, AStoreThatCannotBeWrittenIsReportedOnSaveAndWhenTheWindowCloses) {
    // The configuration directory is a file: no store can be made under it, not even by root.
    ScopedEnv blocked("XDG_CONFIG_HOME", m_dir.WriteText("not-a-directory", ""));
    // The app and its settings are created only after the variable is set, so the settings see the
    // blocked directory.
    m_app = std::make_unique<CEncoderApp>(CreateSettings());
    ASSERT_TRUE(m_app->InitInstance({QStringLiteral("encoder")}));
    // Pending events are processed so the window can appear; the wait then makes sure it is active
    // before clicks and keys are sent to it.
    QApplication::processEvents();
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    TypeKeys(1004, QStringLiteral("Menu Title"));
    // Clearing the recorded boxes here leaves only the box from this save for the check that
    // follows.
    ClearBoxes();
    ASSERT_TRUE(ChooseMenuItem(Frame(), QStringLiteral("&Options"), QStringLiteral("Save &Default Settings")));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"New Default Settings could not be saved."});
    EXPECT_NE(Frame().StatusPaneText(1), QStringLiteral("New Default Settings have been saved"));
    ClearBoxes();
    // Closing the window makes the app store the window's preferences, which fails in the same way
    // and gives its own box.
    Frame().close();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"The window's preferences could not be saved."});
    // The app is destroyed here, while the blocked variable is still set, before the ScopedEnv
    // goes out of scope.
    m_app.reset();
}

TEST_F(ViewMenuTest, TheEditMenuCarriesItsCommandsWithTheirKeys) {
    StartActive();
    // Each Edit item's text, with its mnemonic ampersand, and its expected shortcut; the lookup
    // matches the text exactly.
    const struct {
        const char* text;
        QKeySequence key;
    } items[] = {
        {"&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"&Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
    };
    for (const auto& item : items) {
        QAction* action = FindMenuItem(Frame(), kEdit, QString::fromLatin1(item.text));
        ASSERT_NE(action, nullptr) << item.text;
        EXPECT_EQ(action->shortcut(), item.key) << item.text;
    }
}

TEST_F(ViewMenuTest, UndoIsEnabledOnlyWhileTheFocusedEditCanUndo) {
    CTesselView& view = StartActive();
    // Typing gives edit 1004 an undo history, which is what enables Undo.
    TypeKeys(1004, QStringLiteral("Talk"));
    EXPECT_TRUE(MenuItemEnabled(Frame(), kEdit, QStringLiteral("&Undo")));
    ASSERT_TRUE(ChooseMenuItem(Frame(), kEdit, QStringLiteral("&Undo")));
    // One Undo clears all four typed characters, and nothing is left to undo, so the item turns
    // disabled.
    EXPECT_EQ(Edit(1004)->text(), QString());
    EXPECT_FALSE(MenuItemEnabled(Frame(), kEdit, QStringLiteral("&Undo")));
    // The key undoes as the item does.
    TypeKeys(1004, QStringLiteral("Walk"));
    Keys(1004, Qt::Key_Z);
    EXPECT_EQ(Edit(1004)->text(), QString());
    // Away from the form's edits every Edit item is disabled.
    QTest::mouseClick(view.GetDlgItem(1008), Qt::LeftButton);
    QTest::keyClick(view.GetDlgItem(1008), Qt::Key_Escape);
    ASSERT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    for (const char* item : {"&Undo", "Cu&t", "&Copy", "&Paste"}) {
        EXPECT_FALSE(MenuItemEnabled(Frame(), kEdit, QString::fromLatin1(item))) << item;
    }
}

TEST_F(ViewMenuTest, CopyCutAndPasteMoveTextBetweenTheEditsByKeyAndByMenu) {
    StartActive();
    // Clearing first means the clipboard check cannot pass on text left there earlier.
    QApplication::clipboard()->clear();
    TypeKeys(1004, QStringLiteral("Talk"));
    Keys(1004, Qt::Key_A);
    Keys(1004, Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Talk"));
    // Typing an empty string only clicks edit 1005, giving it the focus for the paste.
    TypeKeys(1005, QString());
    Keys(1005, Qt::Key_V);
    EXPECT_EQ(Edit(1005)->text(), QStringLiteral("Talk"));

    // The menu's items do the same to the edit that has the focus.
    Keys(1005, Qt::Key_A);
    ASSERT_TRUE(ChooseMenuItem(Frame(), kEdit, QStringLiteral("Cu&t")));
    EXPECT_EQ(Edit(1005)->text(), QString());
    // The cursor stays after the typed text, so Paste appends: "(c) " plus "Talk" gives "(c)
    // Talk".
    TypeKeys(1006, QStringLiteral("(c) "));
    ASSERT_TRUE(ChooseMenuItem(Frame(), kEdit, QStringLiteral("&Paste")));
    EXPECT_EQ(Edit(1006)->text(), QStringLiteral("(c) Talk"));
    Keys(1006, Qt::Key_A);
    // Clearing again makes the next check prove that the menu's Copy wrote the clipboard.
    QApplication::clipboard()->clear();
    ASSERT_TRUE(ChooseMenuItem(Frame(), kEdit, QStringLiteral("&Copy")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("(c) Talk"));
}

TEST_F(ViewMenuTest, OpeningAMenuOverATypedPathCommitsNothing) {
    CTesselView& view = StartActive();
    const std::string typed = File("not-there.wav");
    TypeKeys(1010, QString::fromStdString(typed));
    ClearBoxes();
    // The clipboard text shows up as a suffix, so the expected text is the typed path followed by
    // "-2".
    QApplication::clipboard()->setText(QStringLiteral("-2"));
    // The menu opens over the edit, which keeps the focus and its text; the item pastes into it.
    ASSERT_TRUE(ChooseMenuItem(Frame(), kEdit, QStringLiteral("&Paste")));
    // The streamed text is built only when the expectation fails, so front() is read only when a
    // box was recorded.
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    EXPECT_TRUE(Edit(1010)->hasFocus());
    EXPECT_EQ(Edit(1010)->text().toStdString(), typed + "-2");
    EXPECT_EQ(view.GetSource(), nullptr);
}

TEST_F(ViewMenuTest, TheEditMenuOpenedByItsKeyActsOnTheFieldThatHadTheFocus) {
    CTesselView& view = StartActive();
    // Looks up the Edit menu by its title's exact text; if no title matches, menu stays null and
    // the assertion ends the test.
    QMenu* menu = nullptr;
    for (QAction* title : Frame().menuBar()->actions()) {
        if (title->text() == kEdit) menu = title->menu();
    }
    ASSERT_NE(menu, nullptr);
    // A field of the description, and a typed source path, which opening the menu leaves uncommitted.
    const struct {
        int id;
        QString typed;
    } fields[] = {{1004, QStringLiteral("Talk")}, {1010, QString::fromStdString(File("not-there.wav"))}};
    for (const auto& field : fields) {
        SCOPED_TRACE(field.id);
        // On the second pass field 1010 gets the path, while 1004 keeps its "Talk-2" from the
        // first pass.
        TypeKeys(field.id, field.typed);
        ClearBoxes();
        QApplication::clipboard()->setText(QStringLiteral("-2"));
        // Alt+E is the mnemonic of "&Edit", so the menu opens from the keyboard while the field
        // keeps the focus.
        QTest::keyClick(Edit(field.id), Qt::Key_E, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
        // The items' states as the window keeps them up to date while the menu is open.
        QTest::qWait(300);
        for (const char* item : {"&Undo", "Cu&t", "&Copy", "&Paste"}) {
            EXPECT_TRUE(FindMenuItem(Frame(), kEdit, QString::fromLatin1(item))->isEnabled()) << item;
        }
        if (field.id == 1004) {
            // The window with the open menu drawn where it shows.
            QImage shot = Frame().grab().toImage();
            QPainter painter(&shot);
            // The menu is a separate window that the frame's grab does not include, so its pixmap
            // is drawn at the menu's global origin minus the frame's.
            painter.drawPixmap(menu->mapToGlobal(QPoint()) - Frame().mapToGlobal(QPoint()), menu->grab());
            painter.end();
            SaveScreenshot(shot, "alt-e");
        }
        // P is the mnemonic of "&Paste".
        QTest::keyClick(menu, Qt::Key_P);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
        EXPECT_EQ(Edit(field.id)->text(), field.typed + QStringLiteral("-2"));
        EXPECT_TRUE(Edit(field.id)->hasFocus());
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    }
    EXPECT_EQ(view.GetSource(), nullptr);
}

TEST_F(ViewMenuTest, TheEditMenuOpenedByItsKeyActsOnTheFieldsSelection) {
    StartActive();
    QMenu* menu = nullptr;
    for (QAction* title : Frame().menuBar()->actions()) {
        if (title->text() == kEdit) menu = title->menu();
    }
    ASSERT_NE(menu, nullptr);
    const QString typed = QStringLiteral("Hello World");
    const QString clip = QStringLiteral("Clip");
    // Worked cases: Cut empties the field and puts "Hello World" on the clipboard; Copy keeps
    // both; Paste replaces the selection with "Clip"; Undo of the only typing empties the field
    // and leaves "Clip".
    const struct {
        const char* item;
        Qt::Key mnemonic;
        QString text;
        QString clipboard;
    } cases[] = {
        {"Cu&t", Qt::Key_T, QString(), typed},
        {"&Copy", Qt::Key_C, typed, typed},
        {"&Paste", Qt::Key_P, clip, clip},
        {"&Undo", Qt::Key_U, QString(), clip},
    };
    // An item of the menu opened by Alt+E is chosen by its mnemonic or by a click.
    const struct {
        const char* how;
        std::function<void(QAction*, Qt::Key)> choose;
    } ways[] = {
        {"mnemonic", [menu](QAction*, Qt::Key key) { QTest::keyClick(menu, key); }},
        {"click",
         [menu](QAction* action, Qt::Key) {
             // Clicks the centre of the item's rectangle within the open menu.
             QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
         }},
    };
    QLineEdit* title = Edit(1004);
    for (const auto& way : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.item) + " by " + way.how);
            // Each case starts from an empty field without an undo history.
            title->clear();
            QApplication::clipboard()->setText(clip);
            // Waits until the clipboard reads "Clip", so the Paste and Undo cases start from it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::clipboard()->text() == clip; }, 5000));
            TypeKeys(1004, typed);
            // Shift+Home from the end of the typed text selects all of it back to the start.
            QTest::keyClick(title, Qt::Key_Home, Qt::ShiftModifier);
            ASSERT_EQ(title->selectedText().toStdString(), typed.toStdString());
            QTest::keyClick(title, Qt::Key_E, Qt::AltModifier);
            ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000));
            QAction* action = FindMenuItem(Frame(), kEdit, QString::fromLatin1(c.item));
            ASSERT_NE(action, nullptr);
            // The items' states follow the field while the menu is open; the field still shows its selection.
            EXPECT_TRUE(QTest::qWaitFor([action] { return action->isEnabled(); }, 5000));
            EXPECT_EQ(title->selectedText().toStdString(), typed.toStdString());
            // A single screenshot, for Cut by mnemonic; the std::string wrap compares the contents
            // of how, not its pointer.
            if (c.mnemonic == Qt::Key_T && way.how == std::string("mnemonic")) {
                QImage shot = Frame().grab().toImage();
                QPainter painter(&shot);
                painter.drawPixmap(menu->mapToGlobal(QPoint()) - Frame().mapToGlobal(QPoint()), menu->grab());
                painter.end();
                SaveScreenshot(shot, "selection");
            }
            // Each way uses only one of its two arguments: the mnemonic way the key, the click way
            // the action.
            way.choose(action, c.mnemonic);
            ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000));
            EXPECT_EQ(title->text().toStdString(), c.text.toStdString());
            EXPECT_EQ(QApplication::clipboard()->text().toStdString(), c.clipboard.toStdString());
            // The focus comes back to the title after the menu closes, which takes up to five
            // seconds to wait for.
            EXPECT_TRUE(QTest::qWaitFor([title] { return title->hasFocus(); }, 5000));
        }
    }
}

} // namespace
