/*
 * Shows a file name form with a browse button and a signal panel laid out above the form's file
 * label. The constructor builds the form, wires the edit's change notice and the browse command,
 * and watches the edit for loss of focus; leaving the edit, emptying it or choosing a file through
 * the chooser all lead to ValidateFileName. LayoutPanel creates the panel on its first call and
 * moves it on later calls, and it can fit the main window to the form. RecreateSignalPanel
 * rebuilds the panel and reloads the file; m_redrawRequested marks when a redraw is needed.
 */
#include "eventview/EventView.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <optional>

#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "dialogs/FileChooser.h"
#include "templates/EventViewTemplate.h"
#include "ui/commands/CommandIds.h"
#include "view/ViewFrame.h"

namespace {

// Ids of child windows in the form template.
constexpr int kFileEdit = 1010;
constexpr int kFileLabel = 1013;
constexpr int kBrowseButton = 1014;
constexpr int kMarkButton = 1087;

} // namespace

CEventView::CForm::CForm(CEventView& view) : CFormView(EventViewTemplate()), m_view(view) {}

// The edit's text is exchanged with m_fileName, bounded by kMaxName.
void CEventView::CForm::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, kFileEdit, m_view.m_fileName, kMaxName); }

CEventView::CEventView(QWidget* parent, CViewFrame* frame) : QWidget(parent), m_frame(frame), m_form(*this) {
    setAutoFillBackground(true);
    // The form's commands are passed on to HandleCommand.
    m_form.SetCommandSink([this](plat::WPARAM wParam) { return HandleCommand(wParam); });
    m_form.Create(this);
    setMinimumSize(m_form.size());
    OnNotify(EN_CHANGE, kFileEdit, [this] { OnChangeFileName(); });
    OnCommand(kBrowseButton, [this] { OnBrowse(); });
    // Watched for loss of focus, so that leaving the edit validates the name.
    if (QWidget* edit = m_form.GetDlgItem(kFileEdit)) edit->installEventFilter(this);
    OnInitialUpdate();
}

CEventView::~CEventView() {
    // The panel is destroyed before the open file is released.
    m_panel.Destroy();
    m_openFile.reset();
}

CEngineFrame* CEventView::GetEngineFrame() const { return m_frame; }

bool CEventView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == m_form.GetDlgItem(kFileEdit)) ValidateFileName();
    // The event is passed on, never consumed, so the edit still handles its loss of focus.
    return QWidget::eventFilter(watched, event);
}

void CEventView::OnInitialUpdate() {
    m_form.UpdateData(false);
    LayoutPanel();
    if (m_frame != nullptr) m_frame->SetStatusText(IDS_STATUS_READY);
}

void CEventView::LayoutPanel() {
    if (m_frame == nullptr) return;
    QWidget* label = m_form.GetDlgItem(kFileLabel);
    QWidget* mark = m_form.GetDlgItem(kMarkButton);
    if (label == nullptr || mark == nullptr) return;
    // The label's left edge is the margin. With the label at left 8 and top 200 and the mark
    // button's right edge at 500, the panel spans (8,8) to (501,184).
    const int m = label->geometry().left();
    const RECT rect{m, m, mark->geometry().right() + 1, label->geometry().top() - 2 * m};
    if (!m_panel.IsCreated()) {
        // The panel's texts in the tabs' font, as the encoding view's panels have them.
        const QFont* tabFont = m_frame->GetTabFont();
        // The font is given before Create, and set again on the created panel.
        m_panel.SetPanelFont(tabFont ? std::optional<QFont>(*tabFont) : std::nullopt);
        m_panel.Create(rect, this, kPanelId, m_frame->IsDisplayOff(), m_frame->GetBitmapInfo());
        if (tabFont != nullptr && m_panel.IsCreated()) m_panel.setFont(*tabFont);
    } else {
        m_panel.setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }
    QWidget* main = m_frame->GetMainWindow();
    // Only when the frame asks for it and has a main window.
    if (m_frame->TakeFitWindowToView() && main != nullptr) {
        // The frame just wide and high enough for the form, within the screen.
        const QStyle* style = main->style();
        const int border = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
        const QRect screen = main->screen() ? main->screen()->availableGeometry() : QRect(0, 0, 4096, 4096);
        // The menu, tool and status bars: all of the frame that its central widget does not fill.
        const auto* window = qobject_cast<QMainWindow*>(main);
        const QWidget* central = window != nullptr ? window->centralWidget() : nullptr;
        // Everything in the main window that the central widget does not cover is added to the
        // height.
        const int extra = main->height() - (central != nullptr ? central->height() : 0);
        // The margin appears once plus the button's right edge because the form's width is
        // measured from its left at 0; both dimensions are capped by the available screen.
        const int width = std::min(2 * border + m + mark->geometry().right() + 1, screen.width());
        const int height = std::min(2 * border + m + mark->geometry().bottom() + 1 + extra, screen.height());
        main->resize(width, height);
    }
}

void CEventView::RecreateSignalPanel() {
    m_panel.Destroy();
    // Reset with TRUE also clears the fields, so the stale field pointers are not reused.
    m_panel.Reset(plat::TRUE);
    m_redrawRequested = plat::TRUE;
    LayoutPanel();
    // Reloads without a redraw request of its own; m_redrawRequested was set just above.
    LoadFile(plat::FALSE);
}

void CEventView::OnChangeFileName() {
    auto* edit = qobject_cast<QLineEdit*>(m_form.GetDlgItem(kFileEdit));
    // Emptying the field clears the signal shown.
    if (edit != nullptr && edit->text().isEmpty()) ValidateFileName();
}

void CEventView::OnBrowse() {
    CFileChooser chooser(this, m_frame ? m_frame->GetSettings() : nullptr, plat::FALSE);
    if (!chooser.DoModal(IDS_CHOOSE_FILE_FOR_EDITING, plat::FALSE, plat::FALSE) || chooser.GetPaths().empty()) return;
    // Pending messages are pumped once the dialog closes, before the form is read.
    if (m_frame != nullptr) m_frame->PumpMessages();
    // The form is read first, so m_fileName holds the typed text that the chosen path is compared
    // against.
    m_form.UpdateData(true);
    std::string chosen = chooser.GetPaths().front();
    // Line breaks in the chosen path become spaces, keeping the edit's text on a single line.
    for (char& c : chosen) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    // A redraw is only requested when the name differs beyond letter case.
    if (QString::fromStdString(chosen).compare(QString::fromStdString(m_fileName), Qt::CaseInsensitive) != 0) {
        m_redrawRequested = plat::TRUE;
    }
    m_fileName = chosen;
    ShowName();
    ValidateFileName();
    if (m_frame != nullptr) m_frame->SetStatusText(IDS_STATUS_READY);
}

void CEventView::ShowName() { m_form.UpdateData(false); }

bool CEventView::IsFrameActive() const {
    const QWidget* active = QApplication::activeWindow();
    // TRUE only when the application's active window is this view's own top-level window.
    return active != nullptr && active == window();
}
