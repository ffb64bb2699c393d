// The description's limit, counted in bytes of UTF-8 text: what the form takes whole or refuses with the
// limit's message, and what a batch run takes of a longer text, as `encoder --help` says.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <filesystem>

#include "RunFiles.h"
#include "ViewFixture.h"
#include "batch/BatchKeys.h"

namespace {

constexpr std::uint32_t kRate = 8000;
const char kLimitMessage[] = "Please enter no more than 255 characters.";

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Texts at the limit and past it; "ü" is two bytes.
const std::string kUmlautsAtTheLimit = Repeated("\xC3\xBC", 127) + "x";
const std::string kManyUmlauts = Repeated("\xC3\xBC", 200);

// Types text key by key, as a keyboard with these letters does (QTest's own typing knows only ASCII).
void TypeLetters(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

class ViewDescription : public ViewTest {
protected:
    void SetUp() override {
        m_source = m_dir.Write("talk.wav", Wave16(BuzzSignal(kRate, kRate), kRate));
        m_destination = File("talk.qd");
    }
    // The toolbar's Start button.
    QWidget* StartButton() {
        QAction* start = Frame().ToolBar()->actions().front();
        EXPECT_EQ(start->toolTip(), QStringLiteral("Start encoding"));
        return Frame().ToolBar()->widgetForAction(start);
    }
    std::string m_source;
    std::string m_destination;
};

TEST_F(ViewDescription, TheFormTakesTheBytesTheFileStoresAndRefusesMore) {
    Start();
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    EnterPath(1010, m_source);
    const struct {
        int id;
        const std::string& text;
        bool taken;
    } cases[] = {
        {1004, kManyUmlauts, false},
        {1005, kManyUmlauts, false},
        {1006, kManyUmlauts, false},
        {1004, kUmlautsAtTheLimit, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::filesystem::remove(m_destination);
        for (int id : {1004, 1005, 1006}) Edit(id)->clear();
        QLineEdit* edit = Edit(c.id);
        QTest::mouseClick(edit, Qt::LeftButton);
        TypeLetters(edit, QString::fromStdString(c.text));
        ASSERT_EQ(edit->text().toStdString(), c.text);
        ClearBoxes();
        // The button follows the frame's command states, which a refused start leaves for the next idle update.
        ASSERT_TRUE(DispatchUntil([&] { return StartButton()->isEnabled(); }));
        QTest::mouseClick(StartButton(), Qt::LeftButton);
        QApplication::processEvents(); // the start is posted to the view
        ASSERT_TRUE(DispatchUntil(
            [&] { return !Frame().IsEncoding() && !View().Engine().IsEncoding() && !Frame().IsStopRequested(); }));
        if (!c.taken) {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{kLimitMessage});
            EXPECT_FALSE(std::filesystem::exists(m_destination));
            continue;
        }
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
        EXPECT_EQ(ReadClip(m_destination).title, c.text);
    }
}

// A batch run takes one byte less than the form: of a longer text it takes the first 254 bytes, cut back to
// whole characters, says so in a line, and encodes without a box. A line of Latin-1 counts in the bytes of
// its UTF-8 text.
TEST_F(ViewDescription, ABatchRunCutsALongerTextToWholeCharactersAndTheHelpSaysIt) {
    const std::string euros = Repeated("\xE2\x82\xAC", 100); // three bytes each
    const struct {
        const char* key;
        std::string text;
        std::string taken;
        bool cut;
    } cases[] = {
        {"Title", kManyUmlauts, Repeated("\xC3\xBC", 127), true},
        {"Author", std::string(300, 'a'), std::string(254, 'a'), true},
        {"Copyright", kUmlautsAtTheLimit, Repeated("\xC3\xBC", 127), true},
        {"Title", euros, euros.substr(0, 84 * 3), true},
        {"Copyright", std::string(254, 'c'), std::string(254, 'c'), false},
        {"Title", std::string(65530, 't'), std::string(254, 't'), true},
        {"Title", std::string(65533, 't'), std::string(254, 't'), true},
        {"Author", std::string(100, '\xE9'), Repeated("\xC3\xA9", 100), false},
        {"Author", std::string(200, '\xE9'), Repeated("\xC3\xA9", 127), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " of " + std::to_string(c.text.size()) + " bytes");
        std::filesystem::remove(m_destination);
        m_dir.WriteText("batch.ini", std::string("[Default Settings]\n") + c.key + "=" + c.text + "\n");
        ClearBoxes();
        testing::internal::CaptureStderr();
        const bool started = StartBatch({QString::fromStdString(m_source), QString::fromStdString(File("batch.ini"))});
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started);
        const std::string said = std::string(c.key) + " of settings file " + File("batch.ini") + " is longer than 254";
        EXPECT_EQ(err.find(said) != std::string::npos, c.cut) << err;
        DispatchUntil([&] { return !Frame().isVisible(); }, 10000);
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
        EXPECT_EQ(m_app->ExitStatus(0), 0);
        const ClipContents clip = ReadClip(m_destination);
        const std::string key = c.key;
        EXPECT_EQ(key == "Title" ? clip.title : key == "Author" ? clip.author : clip.copyright, c.taken);
        m_app.reset();
    }
    const std::string help = DescribeBatchKeys();
    for (const char* key : {"Title", "Author", "Copyright"}) {
        const std::size_t line = help.find(std::string("    ") + key + ' ');
        ASSERT_NE(line, std::string::npos) << key;
        EXPECT_NE(help.substr(line, help.find('\n', line) - line).find("cut to 254 bytes (UTF-8), whole characters"),
                  std::string::npos)
            << help;
    }
}

} // namespace
