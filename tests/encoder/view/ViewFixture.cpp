/*
 * Sets up and tears down the fixture and gives tests their ways to drive the program. The
 * constructor prepares the fake device, the recorders and the plug-in directory before any Start.
 * The Start variants build the application on a settings store. The helpers type into edits, send
 * commands and pump the Qt event loop until a condition holds. The file-exists presenter installed
 * here reads the fixture's answer fields each time it is asked, so a test sets them before the
 * question comes and reads m_existsAsked afterwards.
 */
#include "ViewFixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "Fixtures.h"
#include "plat/fake_wave.h"
#include "plat/message_box.h"
#include "ui/dialogs/TemplateDialog.h"
#include "ui/files/FileDialogPresenter.h"

ViewTest::ViewTest() {
    // A test moves the fake device's blocks itself, or chooses another timing.
    plat::FakeWave().outputTiming = plat::FakeTiming::Manual;
    plat::SetMessageBoxPresenter({});
    plat::RecordedMessageBoxes().Clear();
    RecordedFileDialogs().Clear();
    // The delivered codec is copied into this test's own plug-in directory, so every program
    // started here finds it beside any codec added with AddCodec.
    std::filesystem::copy_file(DeliveredCodecPath(), std::filesystem::path(m_plugins.Path()) / "qd3214_4.so");
    // The previous presenter is kept so that the destructor can put it back.
    m_previousExists = SetFileExistsPresenter([this](CFileExistsDlg& question) {
        ++m_existsAsked;
        question.m_contentsChoice = m_existsContents;
        question.m_descriptionChoice = m_existsDescription;
        return m_existsAnswer;
    });
}

ViewTest::~ViewTest() {
    // The application goes before the presenter is restored, so a question asked while it shuts
    // down still reaches this fixture's presenter.
    m_app.reset();
    SetFileExistsPresenter(m_previousExists);
    plat::RecordedMessageBoxes().Clear();
}

void ViewTest::AddCodec(const std::string& variant, const std::string& fileName) {
    InstallTestCodec(m_plugins.Path(), variant, fileName);
}

CTesselView& ViewTest::Start(MemorySettings* settings) {
    m_settings = settings != nullptr ? settings : new MemorySettings;
    m_app = std::make_unique<CEncoderApp>(m_settings);
    EXPECT_TRUE(m_app->InitInstance({QStringLiteral("encoder")}));
    QApplication::processEvents();
    return View();
}

CTesselView& ViewTest::StartActive() {
    CTesselView& view = Start();
    Frame().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    return view;
}

bool ViewTest::StartBatch(const QStringList& arguments) {
    m_settings = new MemorySettings;
    m_app = std::make_unique<CEncoderApp>(m_settings);
    const bool made = m_app->InitInstance(QStringList{QStringLiteral("encoder")} + arguments);
    QApplication::processEvents();
    return made;
}

void ViewTest::Type(int id, const std::string& text) {
    QLineEdit* edit = Edit(id);
    ASSERT_NE(edit, nullptr) << id;
    edit->setFocus(Qt::OtherFocusReason);
    // Selecting everything first makes the inserted text replace what the edit held instead of
    // joining it.
    edit->selectAll();
    edit->insert(QString::fromStdString(text));
    QApplication::processEvents();
}

void ViewTest::EnterPath(int id, const std::string& path) {
    Type(id, path);
    // Enter is given as the OK button's click command handed straight to the view, not as a key
    // event.
    View().HandleCommand(MakeCommandParam(ID_OK, BN_CLICKED));
    QApplication::processEvents();
}

bool ViewTest::DispatchUntil(const std::function<bool()>& until, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    // The condition is checked before every pass, so one that already holds returns at once; the
    // time-out is only checked between passes of at most 5 ms.
    while (!until()) {
        if (clock.elapsed() > limitMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool ViewTest::RunToEnd(int limitMs) {
    Frame().Invoke(ID_START_ENCODING);
    // The start is posted to the view; the run has ended once neither the frame nor the engine runs.
    QApplication::processEvents();
    return DispatchUntil(
        [this] { return !Frame().IsEncoding() && !View().Engine().IsEncoding() && !Frame().IsStopRequested(); },
        limitMs);
}

void ViewTest::AnswerNextDialog(std::function<void(QWidget&)> act) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || dynamic_cast<CTemplateDialog*>(modal) == nullptr) return;
        // The timer stops before act runs: act may wait in the event loop, and a running timer
        // would fire again and answer the same dialog twice.
        poll->stop();
        poll->deleteLater();
        act(*modal);
    });
    poll->start();
}

std::vector<std::string> ViewTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : plat::RecordedMessageBoxes().shown) texts.push_back(box.text);
    return texts;
}

void ViewTest::ClearBoxes() { plat::RecordedMessageBoxes().Clear(); }
