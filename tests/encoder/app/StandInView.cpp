#include "StandInView.h"

#include <QFile>
#include <QTimer>

#include "batch/ProfileFile.h"
#include "engine/EngineIds.h"
#include "ui/commands/CommandIds.h"

CStandInView::CStandInView(QWidget* parent, CRunFrame* frame) : QLabel(parent), m_frame(frame) {
    setAlignment(Qt::AlignCenter);
    setMinimumSize(360, 200);
    setAutoFillBackground(true);
    // Each command id gets a handler: a start counts and marks the run, and a clear forgets the
    // source; both refresh the label.
    OnCommand(ID_ENCODING_START, [this] {
        ++m_runsStarted;
        m_running = true;
        ShowState();
    });
    OnCommand(ID_CLEAR, [this] {
        m_source.clear();
        ShowState();
    });
    ShowState();
}

void CStandInView::StopEncoding() {
    // Nothing is buffered: the run ends with the next turn of the event loop.
    const bool run = m_running;
    m_running = false;
    // Without a run, as the engine, it leaves the frame's stop request alone.
    QTimer::singleShot(0, this, [this, run] {
        if (m_frame != nullptr && run) {
            m_frame->SetStopRequested(plat::FALSE);
            m_frame->UpdateToolBar();
            m_frame->OnRunEnded(plat::FALSE);
        }
        // Reached with or without a run, so a close asked for meanwhile still happens after a stop
        // that found no run.
        EndDrawing();
    });
}

void CStandInView::EndRun(plat::BOOL complete) {
    m_running = false;
    if (m_frame == nullptr) return;
    // Same order as the engine: the stop command first, then the request is withdrawn, then the
    // outcome is reported.
    m_frame->SendStopEncoding();
    m_frame->SetStopRequested(plat::FALSE);
    m_frame->OnRunEnded(complete);
}

plat::BOOL CStandInView::ApplyBatchSettings(const std::string& source, CProfileFile* profile) {
    ++m_batchPreparations;
    // Lets a test act in the middle of a preparation, for example by sending a signal.
    if (whileBatchPreparing) whileBatchPreparing();
    m_batchSettingsPath = profile != nullptr ? profile->GetPath() : std::string();
    SetSourceFile(source);
    // TRUE only when the source opened, because SetSourceFile keeps a path only then.
    return NeedsSourceFile() ? plat::FALSE : plat::TRUE;
}

void CStandInView::SetSourceFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // A path that cannot be opened for reading clears the source, so NeedsSourceFile turns TRUE;
    // the file is closed when it goes out of scope.
    m_source = file.open(QIODevice::ReadOnly) ? path : std::string();
    ShowState();
}

void CStandInView::EndDrawing() {
    m_drawing = plat::FALSE;
    if (m_closeWhenStopped) {
        m_closeWhenStopped = plat::FALSE;
        // The close is posted rather than called, so the window closes only after the current call
        // has returned.
        if (QWidget* frame = window()) QTimer::singleShot(0, frame, [frame] { frame->close(); });
    }
}

void CStandInView::ShowState() {
    setText(QStringLiteral("Encoding\n") +
            (m_source.empty() ? QStringLiteral("No source file") : QString::fromStdString(m_source)));
}
