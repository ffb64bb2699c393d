// The encoding view's two panels between the upper and lower groups, the first-time fit of the main window,
// and the raised frames the tabs stand on.
#include <QApplication>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include "engine/EngineIds.h"
#include "ui/drawing/Canvas.h"
#include "view/TesselView.h"
#include "view/ViewFrame.h"
#include "widgets/Frames3d.h"

namespace {

constexpr int kOutputPanelId = 2504;

RECT ChildRect(const QWidget* widget) { return widget ? RECT::From(widget->geometry()) : RECT{}; }

} // namespace

void CTesselView::LayoutPanels() {
    if (!m_initialized) return;
    const RECT s = ChildRect(GetDlgItem(1037));
    const RECT d = ChildRect(GetDlgItem(1042));
    const RECT t = ChildRect(GetDlgItem(1036));
    RECT input{s.left, s.bottom + s.left, s.right, d.top - d.left};
    const RECT output{t.left, input.top, t.right, input.bottom};
    // With the signal display off one panel spans both columns.
    if (!DisplayOn()) input.right = t.right;

    const QFont* tabFont = m_frame.GetTabFont();
    const auto place = [&](CProgressWnd& panel, const RECT& rect, int id, bool progress) {
        if (panel.IsCreated()) {
            panel.setGeometry(rect.ToQRect());
            return;
        }
        panel.SetPanelFont(tabFont ? std::optional<QFont>(*tabFont) : std::nullopt);
        panel.Create(rect, m_form, id, progress ? plat::TRUE : plat::FALSE, m_frame.GetBitmapInfo());
        // A run gives the input panel the focus, away from the controls it disables.
        panel.setFocusPolicy(Qt::ClickFocus);
        if (tabFont != nullptr && panel.IsCreated()) panel.setFont(*tabFont);
    };
    place(m_inputPanel, input, kInputPanelId, !DisplayOn());
    if (DisplayOn()) place(m_outputPanel, output, kOutputPanelId, false);

    if (!m_frame.TakeFitWindowToView()) return;
    QWidget* window = m_frame.GetMainWindow();
    if (window == nullptr) return;
    // The frame's menu, tool bar and status bar are what its size adds to the view's. The first layout comes
    // before the window is shown and laid out, so both are asked what they want rather than what they have.
    const QSize extra = window->sizeHint() - sizeHint();
    const QRect screen = window->screen() ? window->screen()->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    const int width = std::min(t.right + s.left + std::max(0, extra.width()), screen.width());
    const int height = std::min(d.bottom + s.left + std::max(0, extra.height()), screen.height());
    window->move(screen.topLeft());
    window->resize(width, height);
}

void CTesselView::PaintFrames(QPainter& painter) {
    CCanvas canvas(painter);
    const int tabBottom = ChildRect(m_tabFileSource).bottom;
    for (int id : {1037, 1036}) {
        RECT frame = ChildRect(GetDlgItem(id)).Deflated(5);
        frame.top = tabBottom - 1;
        DrawRaisedFrame(canvas, frame);
    }
}

void CTesselView::ResetSignalPanels() {
    m_keepStatus = plat::FALSE;
    m_inputPanel.Destroy();
    m_inputPanel.Reset(plat::TRUE);
    m_outputPanel.Destroy();
    m_outputPanel.Reset(plat::TRUE);
    m_fields = {};
    LayoutPanels();
    if (m_sourceIsFile) OpenSourceFile(plat::TRUE);
    m_shownFlavor = 0;
    if (m_destinationIsFile) OpenDestinationFile(plat::TRUE);
}
