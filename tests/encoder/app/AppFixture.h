// Every test with its own configuration directory and the recording message-box presenter; a started
// frame on a store in memory.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "MemorySettings.h"
#include "ScopedEnv.h"
#include "StandInView.h"
#include "TempDir.h"
#include "app/EncoderApp.h"
#include "plat/message_box.h"

// The frame's own tests run on a plain encoding view (the encoding view has tests of its own) and the event
// view.
inline ViewFactory StandInViews() {
    ViewFactory views;
    views.encoding = [](CViewFrame& frame, QWidget* parent) { return std::make_unique<CStandInView>(parent, &frame); };
    return views;
}

class AppTest : public testing::Test {
protected:
    void SetUp() override {
        plat::SetMessageBoxPresenter({});
        plat::RecordedMessageBoxes().Clear();
    }
    void TearDown() override { plat::RecordedMessageBoxes().Clear(); }

    // The frame of a started application; settings may hold preferences before the start.
    CMainFrame& Start(MemorySettings* settings = nullptr) {
        m_settings = settings != nullptr ? settings : new MemorySettings;
        m_app = std::make_unique<CEncoderApp>(m_settings, StandInViews());
        EXPECT_TRUE(m_app->InitInstance({QStringLiteral("encoder")}));
        QApplication::processEvents();
        return *m_app->MainFrame();
    }
    CStandInView& View() { return static_cast<CStandInView&>(*m_app->MainFrame()->ActiveView()); }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : plat::RecordedMessageBoxes().shown) texts.push_back(box.text);
        return texts;
    }

    TempDir m_config;
    ScopedEnv m_xdg{"XDG_CONFIG_HOME", m_config.Path()};
    MemorySettings* m_settings = nullptr; // owned by the frame
    std::unique_ptr<CEncoderApp> m_app;
};
