/*
 * A QLabel in place of a frame view: it shows the view's kind and the source path, counts starts,
 * clears the source and ends a stop on the loop's next turn.
 */
#include "app/StandInView.h"

#include <QFile>
#include <QTimer>

#include "engine/EngineIds.h"
#include "ui/commands/CommandIds.h"

CStandInView::CStandInView(FrameViewKind kind, QWidget* parent, CRunFrame* frame)
        : QLabel(parent), m_kind(kind), m_frame(frame) {
    setAlignment(Qt::AlignCenter);
    setMinimumSize(360, 200);
    setAutoFillBackground(true);
    OnCommand(ID_ENCODING_START, [this] {
        ++m_runsStarted;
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
    QTimer::singleShot(0, this, [this] {
        if (m_frame != nullptr) {
            m_frame->SetStopRequested(plat::FALSE);
            m_frame->UpdateToolBar();
        }
        EndDrawing();
    });
}

void CStandInView::SetSourceFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // A path is kept only if it opens for reading; otherwise the label shows no source.
    m_source = file.open(QIODevice::ReadOnly) ? path : std::string();
    ShowState();
}

void CStandInView::EndDrawing() {
    m_drawing = plat::FALSE;
    if (m_closeWhenStopped) {
        m_closeWhenStopped = plat::FALSE;
        // The window closes on a later turn of the loop, not inside EndDrawing.
        if (QWidget* frame = window()) QTimer::singleShot(0, frame, [frame] { frame->close(); });
    }
}

void CStandInView::ShowState() {
    const QString what = m_kind == FrameViewKind::Encoding ? QStringLiteral("Encoding") : QStringLiteral("Events");
    setText(what + QStringLiteral("\n") +
            (m_source.empty() ? QStringLiteral("No source file") : QString::fromStdString(m_source)));
}
