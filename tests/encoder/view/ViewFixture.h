// The program started offscreen with its encoding view, on a preference store in memory, a configuration
// directory and a plug-in directory of its own (the delivered codec, and test codecs a test adds), the fake
// audio device, and recording presenters for message boxes, file dialogs and the file-exists question.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MemorySettings.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "app/EncoderApp.h"
#include "sources/FileExistsDlg.h"
#include "view/TesselView.h"

class ViewTest : public testing::Test {
protected:
    ViewTest();
    ~ViewTest() override;

    // Starts the program; settings (owned by the frame) may hold preferences before the start.
    CTesselView& Start(MemorySettings* settings = nullptr);
    // Start with the window active, so that keys move the focus as on a desktop.
    CTesselView& StartActive();
    // Starts the program with a command line (a batch run, which has ended when this returns); false when the
    // program made no window.
    bool StartBatch(const QStringList& arguments);
    CMainFrame& Frame() const { return *m_app->MainFrame(); }
    CTesselView& View() const { return dynamic_cast<CTesselView&>(*Frame().ActiveView()); }
    QLineEdit* Edit(int id) const { return qobject_cast<QLineEdit*>(View().GetDlgItem(id)); }

    // Types text into an edit as a user does (the edit's change notifications follow).
    void Type(int id, const std::string& text);
    // Types a path into a path edit and leaves it with the Enter key.
    void EnterPath(int id, const std::string& path);
    // Starts a run from the frame's Start command and dispatches until it has ended; false on time-out.
    bool RunToEnd(int limitMs = 60000);
    // Dispatches events until until() holds; false on time-out.
    bool DispatchUntil(const std::function<bool()>& until, int limitMs = 60000);
    // Answers the next modal template dialog that opens with act (which must close it).
    void AnswerNextDialog(std::function<void(QWidget&)> act);

    std::vector<std::string> BoxTexts() const;
    void ClearBoxes();
    std::string File(const std::string& name) const { return m_dir.File(name); }
    // A test codec variant installed into the plug-in directory before Start.
    void AddCodec(const std::string& variant, const std::string& fileName);

    TempDir m_dir;
    TempDir m_config;
    TempDir m_plugins;
    ScopedEnv m_xdg{"XDG_CONFIG_HOME", m_config.Path()};
    ScopedEnv m_pluginDir{"QD_PLUGIN_DIR", m_plugins.Path()};
    ScopedEnv m_audio{"QD_AUDIO", "fake"};
    MemorySettings* m_settings = nullptr;
    std::unique_ptr<CEncoderApp> m_app;
    // The file-exists question: the answer and its choices (contents 0 Replace; description 0 keep).
    int m_existsAnswer = 2; // IDCANCEL
    int m_existsContents = 0;
    int m_existsDescription = 0;
    int m_existsAsked = 0;
    FileExistsPresenter m_previousExists;
};
