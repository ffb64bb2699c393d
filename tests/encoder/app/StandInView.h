// A plain encoding view for the frame's own tests, behind the frame's view interfaces: it takes a source file by path, reports a drawing as a
// test sets it, and ends a stopped run at once, as a run engine does once its buffers are out. A run it
// starts goes on until it is stopped or a test ends it.
#pragma once

#include <QLabel>
#include <functional>
#include <memory>

#include "engine/RunFrame.h"
#include "view/EncodingFrameView.h"

class CStandInView : public QLabel, public CEncodingFrameView {
public:
    // frame: told when a stopped run has ended; may be null.
    CStandInView(QWidget* parent, CRunFrame* frame = nullptr);

    QWidget& Widget() override { return *this; }

    plat::BOOL IsDrawingSignal() const override { return m_drawing; }
    void StopEncoding() override;
    plat::BOOL NeedsSourceFile() const override { return m_source.empty() ? plat::TRUE : plat::FALSE; }
    // Taken when the file opens for reading.
    void SetSourceFile(const std::string& path) override;
    void ResetSignalPanels() override { ++m_panelResets; }
    void SetCloseWhenStopped(plat::BOOL close) override { m_closeWhenStopped = close; }
    const CCodecDll* ChosenCodec() const override { return m_codec; }
    // Takes the source; TRUE when it opened. The settings file is only remembered.
    plat::BOOL ApplyBatchSettings(const std::string& source, CProfileFile* profile) override;
    // Runs while a batch preparation takes its files, as a signal may come then.
    static inline std::function<void()> whileBatchPreparing;

    void SetDrawingSignal(plat::BOOL drawing) { m_drawing = drawing; }
    void SetChosenCodec(const CCodecDll* codec) { m_codec = codec; }
    // The end of a drawing or a run: a close asked for meanwhile is posted to the window.
    void EndDrawing();
    // The run going on ends as the engine ends one: the stop command to the frame, then the outcome.
    void EndRun(plat::BOOL complete);
    bool IsRunning() const { return m_running; }
    // The settings file of the last batch preparation: its path, or empty when none was given.
    const std::string& BatchSettingsPath() const { return m_batchSettingsPath; }
    int BatchPreparations() const { return m_batchPreparations; }
    const std::string& SourceFile() const { return m_source; }
    plat::BOOL IsCloseWhenStopped() const { return m_closeWhenStopped; }
    int PanelResets() const { return m_panelResets; }
    int RunsStarted() const { return m_runsStarted; }

private:
    void ShowState();

    CRunFrame* m_frame;
    std::string m_source;
    plat::BOOL m_drawing = plat::FALSE;
    plat::BOOL m_closeWhenStopped = plat::FALSE;
    const CCodecDll* m_codec = nullptr;
    int m_panelResets = 0;
    int m_runsStarted = 0;
    bool m_running = false;
    std::string m_batchSettingsPath;
    int m_batchPreparations = 0;
};
