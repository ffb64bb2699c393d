/*
 * Creates, lays out and repaints the panel. Create parents and sizes the widget and sizes the
 * column buffer. Layout then splits the height into the client area and the field strip, and
 * UpdateBand centres the band in the client area and derives the vertical scale. SetPosition
 * clamps the position, computes the percentage and asks Repaint for the changed columns only.
 * Repaint paints at once, but at most once per screen frame; changes that come sooner are gathered
 * in m_unpainted and flushed by the paint timer. Reset clears the samples and, optionally, the
 * fields.
 */
#include "panels/ProgressWnd.h"

#include <QRegion>
#include <QScreen>
#include <QTimerEvent>
#include <utility>

CProgressWnd::CProgressWnd() {
    setObjectName(QStringLiteral("Progress"));
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

CProgressWnd::~CProgressWnd() = default;

plat::BOOL CProgressWnd::Create(const RECT& rect, QWidget* parent, int id, plat::BOOL progressMode,
                                const BitmapInfo* display) {
    if (m_created) return plat::TRUE;
    // Progress mode off means signal mode, and only a progress-mode panel given a display takes
    // its planes and bits.
    m_signalMode = !progressMode;
    if (progressMode && display != nullptr) {
        m_planes = display->planes;
        m_bitsPerPixel = display->bitsPixel;
    }
    // A child window needs its parent.
    if (parent == nullptr) return plat::FALSE;
    setParent(parent);
    setProperty("controlId", id);
    setGeometry(rect.ToQRect());
    show();
    m_created = plat::TRUE;

    // The buffer is sized only while it is empty, which Destroy restores. It holds two bytes per
    // column, low then high. Example: width 100 in signal mode gives 100 - 18 = 82 columns and 164
    // bytes.
    if (m_columns.empty()) {
        // A panel narrower than its margins has no columns and no buffer: it draws no columns and takes no
        // samples.
        const int margin = m_signalMode ? kSideMargin : kInnerMargin;
        m_columnCount = std::max(0, rect.Width() - 2 * margin);
        if (m_signalMode && m_columnCount > 0) m_columns.assign(2 * static_cast<std::size_t>(m_columnCount), 0);
    }
    Layout(rect.Width(), rect.Height());
    return m_created;
}

void CProgressWnd::Destroy() {
    if (!m_created) return;
    hide();
    setParent(nullptr);
    m_created = plat::FALSE;
    m_paintTimer.stop();
    m_unpainted = QRegion();
    m_columns.clear();
    m_columns.shrink_to_fit();
    m_columnCount = 0;
}

void CProgressWnd::Layout(int width, int height) {
    // The strip takes the bottom m_stripHeight rows. In progress mode the client area also loses
    // that many rows at its top and at its bottom. Example: height 60 and strip 18 give client
    // rows 0..42 in signal mode and 18..24 in progress mode.
    m_clientRect = {0, 0, width, height - m_stripHeight};
    m_stripRect = {0, height - m_stripHeight, width, height};
    if (!m_signalMode) {
        m_clientRect.top += m_stripHeight;
        m_clientRect.bottom -= m_stripHeight;
    }
    const int margin = m_signalMode ? kSideMargin : kInnerMargin;
    m_bandRect.left = margin;
    m_bandRect.right = width - margin + 1;
    UpdateBand();
}

void CProgressWnd::UpdateBand() {
    // The band is 4 rows high and sits at the client area's vertical middle.
    m_bandRect.top = (m_clientRect.top + m_clientRect.bottom) / 2 - 2;
    m_bandRect.bottom = m_bandRect.top + 4;
    // Rows above the zero line for the largest byte; a panel too low for any gets no scale and no waveform.
    const int rows = m_bandRect.top - 1 - kInnerMargin;
    // The scale is the ceiling of 128 / rows, so the largest byte still fits above the band.
    // Example: 16 rows give 8, and 15 rows give 8 + 1 = 9.
    m_scale = rows > 0 ? 128 / rows + (128 % rows != 0 ? 1 : 0) : 0;
}

void CProgressWnd::Repaint(const RECT& area, bool now) {
    if (!m_created) return;
    // The layout is settled first, so that the text rectangle added below is already placed.
    if (now && isVisible()) SettleLayout();
    QRegion region(area.ToQRect());
    // The percentage is repainted with any area, because its value changes with the position.
    if (!m_signalMode && !m_textRect.IsEmpty()) region += m_textRect.ToQRect();
    // A deferred or hidden repaint is only queued for the event loop.
    if (!now || !isVisible()) {
        update(region);
        return;
    }
    m_unpainted += region;
    const Clock::time_point time = Clock::now();
    const Clock::duration since = time - m_lastPaint;
    // Once a frame has passed, the gathered region is painted synchronously. Otherwise a single
    // timer is started for the rest of the frame. Example: at 60 Hz with 5 ms elapsed, ceil(16.7 -
    // 5) gives 12 ms.
    if (since >= FramePeriod()) {
        m_paintTimer.stop();
        m_lastPaint = time;
        const QRegion unpainted = std::exchange(m_unpainted, QRegion());
        repaint(unpainted);
    } else if (!m_paintTimer.isActive()) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(FramePeriod() - since);
        m_paintTimer.start(static_cast<int>(wait.count()), this);
    }
}

void CProgressWnd::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_paintTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_paintTimer.stop();
    m_lastPaint = Clock::now();
    // When the timer fires, the gathered region is queued with update rather than painted
    // synchronously.
    update(std::exchange(m_unpainted, QRegion()));
}

CProgressWnd::Clock::duration CProgressWnd::FramePeriod() const {
    const QScreen* display = screen();
    // A screen that reports no positive rate falls back to 60 Hz.
    const qreal rate = display != nullptr && display->refreshRate() > 0 ? display->refreshRate() : 60.0;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<qreal>(1.0 / rate));
}

void CProgressWnd::SetPosition(int column) {
    // Beyond the last column is the last column; a panel without columns has no position to show.
    column = std::max(-1, std::min(column, m_columnCount - 1));
    // A backward move erases from the old position to the band's right edge, then goes on to draw
    // the new position. The initial -2 counts as unset, so nothing is erased.
    if (column == -1 || column < m_position) {
        const bool wasSet = m_position >= 0;
        const RECT area{m_bandRect.left + m_position, TopY(), m_bandRect.right, BottomY()};
        m_position = -1;
        m_percent = 0;
        if (wasSet) Repaint(area, true);
        if (column == -1) return;
    }
    // A redraw happens only when the position moves more than m_redrawStep columns or reaches the
    // last column. Example: with step 10 from column 20, column 30 is skipped and 31 is drawn. The
    // percentage for column 40 of 82 columns is 40 * 100 / 81 = 49.
    if (m_position + m_redrawStep < column || column >= m_columnCount - 1) {
        const RECT area{m_bandRect.left + m_position, TopY(), m_bandRect.left + column + 1, BottomY()};
        m_position = column;
        // One column is both the first and the last: it shows 100 %.
        m_percent =
            m_columnCount > 1
                ? static_cast<int>(static_cast<unsigned>(column) * 100u / static_cast<unsigned>(m_columnCount - 1))
                : 100;
        Repaint(area, true);
    }
}

void CProgressWnd::Reset(plat::BOOL clearFields) {
    // The samples are zeroed even for a panel that is not created.
    std::fill(m_columns.begin(), m_columns.end(), 0);
    if (clearFields) m_fields.clear();
    if (!m_created) return;
    update(m_clientRect.Deflated(2).ToQRect());
    if (clearFields) update(m_stripRect.Deflated(2).ToQRect());
    // The position -1 marks a cleared bar, unlike the initial -2.
    m_position = -1;
    // A cleared bar shows no percentage: the last run's 100 % does not stay over an empty bar.
    m_percent = -1;
}
