/*
 * Main window: it owns the settings store, the current view, the codec list, the wave player with
 * its internal window, and a message-target handle through which WM_COMMAND and WM_CLOSE reach it.
 * Construction sets up these parts, starts networking and registers commands. OnCreate must then
 * install the encoding view, build the menus, toolbar and status bar, read preferences and find
 * the codec plug-ins, and it returns -1 when none are found. Commands pass through a router whose
 * route is view, frame, then the application target. A 100 ms timer refreshes the clock pane and
 * re-queries the enabled states of actions and toolbar buttons.
 */
#include "app/MainFrame.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimerEvent>

#include "app/ProgramIdentity.h"
#include "codecs/CodecDiscovery.h"
#include "codecs/CodecDll.h"
#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "eventview/EventView.h"
#include "net/WinsockLib.h"
#include "plat/module.h"
#include "plat/window.h"
#include "player/InternalWindow.h"
#include "player/WavePlayer.h"
#include "settings/RegistrySettings.h"
#include "settings/Settings.h"
#include "view/TesselView.h"

namespace {

// The clock text changes only once a minute. The same tick also drives the command-state update,
// so buttons follow a view's state within this period.
constexpr int kClockPeriodMs = 100;

// A line of a command prompt: the first is the message pane's text while its menu item is highlighted, the
// second the toolbar button's tip.
QString PromptLine(std::uint32_t id, int line) {
    // A missing string gives an empty prompt and tip. A string with no second line gives an empty
    // tip, because section() returns empty past the last line.
    const char* text = LoadString(id);
    if (text == nullptr) return {};
    return QString::fromUtf8(text).section(QLatin1Char('\n'), line, line);
}

QString PromptOf(std::uint32_t id) { return PromptLine(id, 0); }
QString TipOf(std::uint32_t id) { return PromptLine(id, 1); }

std::string ProgramDirectoryOf() {
    const QString dir = QCoreApplication::applicationDirPath();
    // A trailing '/' is added so a file name can be appended directly. If Qt reports no directory,
    // the result stays empty.
    return dir.isEmpty() ? std::string() : dir.toStdString() + "/";
}

// A status bar pane as wide as its measure while there is room. A pane that may shrink is narrower when the
// window is, and its text is cut at the pane's edge: the panes never overlap.
class StatusPane : public QLabel {
public:
    StatusPane(QWidget* parent, const QString& measure, bool shrinks)
            : QLabel(parent), m_measure(measure), m_shrinks(shrinks) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    // The width is the measure text's advance plus the frame width and margin on both sides. The
    // height is QLabel's own.
    QSize sizeHint() const override {
        const int edges = 2 * (frameWidth() + margin());
        return {fontMetrics().horizontalAdvance(m_measure) + edges, QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override {
        // A pane that shrinks reports zero minimum width, so the status bar may narrow it. A pane
        // that does not shrink keeps its full width as its minimum.
        return m_shrinks ? QSize(0, QLabel::minimumSizeHint().height()) : sizeHint();
    }

private:
    QString m_measure;
    bool m_shrinks;
};

// Any factory the caller left empty is filled with the program's own view; factories that were
// given are kept.
ViewFactory ProgramViews(ViewFactory views) {
    if (!views.encoding) {
        views.encoding = [](CViewFrame& frame, QWidget* parent) {
            return std::make_unique<CTesselView>(frame, parent);
        };
    }
    if (!views.events) {
        views.events = [](CViewFrame& frame, QWidget* parent) { return std::make_unique<CEventView>(parent, &frame); };
    }
    return views;
}

} // namespace

CMainFrame::CMainFrame(CSettings* settings, ViewFactory views)
        : m_pSettings(settings != nullptr ? settings : CreateSettings()), m_views(ProgramViews(std::move(views))),
          m_programDirectory(ProgramDirectoryOf()) {
    m_hwnd = plat::RegisterMessageTarget(this);
    // The clock text exists before its pane does, so the first refresh in OnCreate already has
    // text to show.
    m_clockText = ClockText(QTime::currentTime()).toStdString();
    m_pInternalWindow = std::make_unique<CInternalWindow>();
    m_pInternalWindow->Create(this, nullptr);
    // The player is a raw pointer; the destructor closes it if it is open and then deletes it.
    m_pPlayer = new CWavePlayer(m_pInternalWindow.get());
    // This is paired with the NetworkShutdown(0) at the end of the destructor.
    NetworkStartup(0);
    setWindowTitle(QString::fromUtf8(LoadString(IDS_APP_TITLE)));
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);
    RegisterCommands();
}

CMainFrame::~CMainFrame() {
    if (m_hwnd != nullptr) plat::DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    // The view's widget is taken out of the window before the view is destroyed, matching
    // InstallView. The raw encoding-view pointer is cleared first so it never outlives the view.
    if (m_view) takeCentralWidget();
    m_encodingView = nullptr;
    m_view.reset();
    delete m_pSettings;
    DeleteCodecList(&m_pCodecList);
    if (m_pPlayer != nullptr) {
        if (m_pPlayer->IsOpen()) m_pPlayer->Close();
        delete m_pPlayer;
    }
    m_pInternalWindow.reset();
    NetworkShutdown(0);
}

QString CMainFrame::ClockText(const QTime& time) {
    // " %I:%M %p ": the hour 01 to 12, always two digits, and AM or PM in the C locale.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral(" %1:%2 %3 ")
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

int CMainFrame::OnCreate(plat::BOOL startedWithCommandLine) {
    // The encoding view is installed before the bars and preferences. Its OnInitialUpdate waits
    // until the codec list has been found.
    InstallView(FrameViewKind::Encoding);
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    setMinimumSize(MinimumTrackingSize());
    ReadPreferences(startedWithCommandLine);
    // The clock indicator command is sent so the pane shows m_clockText from the start.
    SendCommand(ID_INDICATOR_CLOCK);
    SetStatusText(IDS_STATUS_READY_TO_ENCODE);

    char directory[260] = {};
    // The buffer starts zeroed. On failure or an empty result the directory stays empty; otherwise
    // a '/' is added so plug-in names can be appended.
    if (plat::GetSystemDirectory(directory, sizeof directory) == 0 || directory[0] == '\0') directory[0] = '\0';
    std::string dir = directory;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // With no plug-ins the error is reported and -1 returned. The clock timer is never started and
    // the view gets no initial update.
    if (!FindCodecPlugins(dir.c_str(), &m_pCodecList, this)) {
        ReportError(m_hwnd, IDS_NO_CODEC_PLUGINS);
        return -1;
    }
    // Without a screen, m_bitmapInfo keeps its earlier values.
    if (QScreen* display = screen()) {
        m_bitmapInfo.width = display->geometry().width();
        m_bitmapInfo.height = display->geometry().height();
        m_bitmapInfo.planes = 1;
        m_bitmapInfo.bitsPixel = static_cast<plat::WORD>(display->depth());
    }
    m_clockTimer.start(kClockPeriodMs, this);
    if (m_view) m_view->OnInitialUpdate();
    UpdateToolBar();
    return 0;
}

void CMainFrame::SetAppTarget(CCommandTarget* app) {
    m_app = app;
    UpdateRoute();
}

// Every change of view or application target has to rebuild this route so commands reach the
// current objects.
void CMainFrame::UpdateRoute() { m_router.SetRoute({m_view.get(), this, m_app}); }

bool CMainFrame::Invoke(CommandId id) { return m_router.Invoke(id); }

// The ID is wrapped as a button-click command parameter, the same form WM_COMMAND delivers.
bool CMainFrame::SendCommand(CommandId id) { return m_router.Dispatch(MakeCommandParam(id, BN_CLICKED)); }

plat::LRESULT CMainFrame::HandleMessage(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                        plat::LPARAM lParam) {
    if (message == plat::WM_COMMAND) {
        // wParam goes to the router unchanged as the command parameter.
        m_router.Dispatch(wParam);
        return 0;
    }
    // Closing goes the window's way, through its checks; the handle lives as long as the frame.
    if (message == plat::WM_CLOSE) {
        close();
        return 0;
    }
    return plat::DefWindowProc(window, message, wParam, lParam);
}

QAction* CMainFrame::AddAction(CommandId id, const QString& text, const QKeySequence& key) {
    auto* action = new QAction(text, this);
    if (!key.isEmpty()) {
        action->setShortcut(key);
    }
    // The status tip is the prompt line. The tooltip is set only when a tip line exists, so Qt's
    // default tooltip stays otherwise.
    action->setStatusTip(PromptOf(id));
    if (const QString tip = TipOf(id); !tip.isEmpty()) action->setToolTip(tip);
    // Adding the action to the window makes its shortcut work even when it sits in no menu.
    // m_actions registers it for the state updates.
    addAction(action);
    return m_actions.Add(id, action);
}

void CMainFrame::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(AddAction(ID_CLEAR, QStringLiteral("C&lear")));
    file->addSeparator();
    file->addAction(AddAction(ID_APP_EXIT, QStringLiteral("E&xit")));

    // The encoding view acts on its focused edit; a focused edit takes these keys itself first.
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(AddAction(ID_EDIT_UNDO, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z)));
    edit->addSeparator();
    edit->addAction(AddAction(ID_EDIT_CUT, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X)));
    edit->addAction(AddAction(ID_EDIT_COPY, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C)));
    edit->addAction(AddAction(ID_EDIT_PASTE, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V)));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* toolbar = AddAction(ID_VIEW_TOOLBAR, QStringLiteral("&Toolbar"));
    QAction* statusBar = AddAction(ID_VIEW_STATUS_BAR, QStringLiteral("&Status Bar"));
    toolbar->setCheckable(true);
    statusBar->setCheckable(true);
    view->addAction(toolbar);
    view->addAction(statusBar);

    QMenu* encode = menuBar()->addMenu(QStringLiteral("En&code"));
    encode->addAction(
        AddAction(ID_START_ENCODING, QStringLiteral("&Start Encoding"), QKeySequence(Qt::CTRL | Qt::Key_S)));
    encode->addAction(
        AddAction(ID_STOP_ENCODING, QStringLiteral("Sto&p Encoding / Drawing"), QKeySequence(Qt::CTRL | Qt::Key_P)));

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    QAction* showSignal = AddAction(ID_SHOW_AUDIO_SIGNAL, QStringLiteral("&Show Audio Signal"));
    showSignal->setCheckable(true);
    options->addAction(showSignal);
    options->addAction(AddAction(ID_SAVE_DEFAULT_SETTINGS, QStringLiteral("Save &Default Settings")));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(AddAction(ID_HELP_INDEX, QStringLiteral("&Contents"), QKeySequence(Qt::Key_F1)));
    help->addSeparator();
    help->addAction(AddAction(ID_APP_ABOUT, QStringLiteral("&About...")));

    // Accelerators without a menu item; the commands without a handler do nothing.
    AddAction(ID_FILE_OPEN, {}, QKeySequence(Qt::CTRL | Qt::Key_O));
    AddAction(ID_FILE_SAVE, {});
    AddAction(ID_FILE_SAVE_AS, {});
    AddAction(ID_FILE_NEW, {}, QKeySequence(Qt::CTRL | Qt::Key_N));
    AddAction(ID_CONTEXT_HELP, {}, QKeySequence(Qt::SHIFT | Qt::Key_F1));
    AddAction(ID_NEXT_PANE, {}, QKeySequence(Qt::Key_F6));
    AddAction(ID_PREV_PANE, {}, QKeySequence(Qt::SHIFT | Qt::Key_F6));
    for (CommandId id : {ID_ERROR_CORRECTION, ID_VIEW_ENCODING, ID_VIEW_EVENTS, ID_NETWORK_OPTIONS}) AddAction(id, {});

    for (QMenu* menu : {file, edit, view, encode, options, help}) {
        // Each menu refreshes its actions' enabled and checked states just before it opens.
        connect(menu, &QMenu::aboutToShow, this, [this] { m_actions.UpdateActions(); });
    }
}

void CMainFrame::BuildToolBar() {
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const QStyle* s = style();
    auto* start = new QAction(s->standardIcon(QStyle::SP_MediaPlay), QStringLiteral("Start"), m_toolBar);
    auto* stop = new QAction(s->standardIcon(QStyle::SP_MediaStop), QStringLiteral("Stop"), m_toolBar);
    auto* helpButton = new QAction(s->standardIcon(QStyle::SP_DialogHelpButton), QStringLiteral("Help"), m_toolBar);
    const std::pair<CommandId, QAction*> buttons[] = {{ID_START_ENCODING, start},
                                                      {ID_STOP_ENCODING, stop},
                                                      {ID_HELP, helpButton}};
    // Toolbar actions are separate from the menu actions. Their enabled state is set in
    // UpdateCommandStates from the router, not by m_actions.
    for (const auto& [id, action] : buttons) {
        m_toolButtons.emplace_back(id, action);
        action->setToolTip(TipOf(id));
        action->setStatusTip(PromptOf(id));
        // A click goes through the router's Invoke with the button's command ID.
        connect(action, &QAction::triggered, this, [this, id = id] { Invoke(id); });
    }
    m_toolBar->addAction(start);
    m_toolBar->addAction(stop);
    m_toolBar->addSeparator();
    m_toolBar->addAction(helpButton);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::BuildStatusBar() {
    m_promptPane = new QLabel(statusBar());
    // The prompt pane takes what the other two leave, however long its prompt.
    m_promptPane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The clock stays whole; the message gives way.
    m_messagePane = new StatusPane(statusBar(), QString::fromUtf8(LoadString(IDS_ENCODING_TERMINATED)), true);
    m_clockPane = new StatusPane(statusBar(), QString::fromUtf8(LoadString(IDS_CLOCK_PANE)), false);
    // The prompt pane stretches on the left. The permanent panes sit at the right: the message
    // first, then the clock.
    statusBar()->addWidget(m_promptPane, 1);
    statusBar()->addPermanentWidget(m_messagePane);
    statusBar()->addPermanentWidget(m_clockPane);
    // The prompt pane shows a highlighted item's prompt; the idle prompt is empty.
    connect(statusBar(), &QStatusBar::messageChanged, this,
            [this](const QString& text) { m_promptPane->setText(text); });
}

QSize CMainFrame::MinimumTrackingSize() const {
    // Room for the menu bar, the bars and a little of the view, in the style's measures.
    const QStyle* s = style();
    const int caption = s->pixelMetric(QStyle::PM_TitleBarHeight);
    const int scrollBar = s->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int border = s->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int captionButton = s->pixelMetric(QStyle::PM_TitleBarButtonSize);
    const int menuBarHeight = menuBar()->sizeHint().height();
    // The width is 15 title-bar heights plus two scroll bars and a border. The height is 5
    // title-bar heights plus two scroll bars, a caption button, a border and the menu bar.
    return {15 * caption + 2 * scrollBar + border,
            2 * scrollBar + 5 * caption + captionButton + border + menuBarHeight};
}

QString CMainFrame::StatusPaneText(int pane) const {
    const QLabel* panes[] = {m_promptPane, m_messagePane, m_clockPane};
    // Index 0 is the prompt, 1 the message and 2 the clock. Out-of-range indices, or panes that
    // are not built yet, give an empty string.
    return pane >= 0 && pane < 3 && panes[pane] != nullptr ? panes[pane]->text() : QString();
}

void CMainFrame::InstallView(FrameViewKind kind) {
    std::unique_ptr<CFrameView> view;
    CEncodingFrameView* encoding = nullptr;
    if (kind == FrameViewKind::Encoding) {
        // The new view is built before the old one leaves, so the window is never without a view
        // while construction runs.
        std::unique_ptr<CEncodingFrameView> made = m_views.encoding(*this, this);
        encoding = made.get();
        view = std::move(made);
    } else {
        view = m_views.events(*this, this);
    }
    // The frame owns its view: the old one leaves the window before it is destroyed.
    if (m_view) takeCentralWidget();
    std::unique_ptr<CFrameView> old = std::move(m_view);
    m_view = std::move(view);
    // This stays null for the event view, so the encoding-only pointer never refers to a view of
    // the wrong kind.
    m_encodingView = encoding;
    if (m_view) {
        setCentralWidget(&m_view->Widget());
        m_view->Widget().show();
    }
    // The route points at the new view before the old one is destroyed, so the router never holds
    // a pointer to a deleted view.
    UpdateRoute();
    old.reset();
}

CCodecDll* CMainFrame::FindCodec(unsigned flavor) const { return ::FindCodec(m_pCodecList, flavor); }

plat::BOOL CMainFrame::TakeFitWindowToView() {
    // This is a one-shot flag: the first call returns it and clears it, so a second call returns
    // FALSE.
    const plat::BOOL fit = m_fitWindowToView;
    m_fitWindowToView = plat::FALSE;
    return fit;
}

void CMainFrame::SetDocumentTitle(const std::string& title) {
    setWindowTitle(QString::fromStdString(title) + QStringLiteral(" - ") +
                   QString::fromUtf8(LoadString(IDS_APP_TITLE)));
}

void CMainFrame::SetStatusText(std::uint32_t id) {
    const char* text = LoadString(id);
    // A missing string clears the message. The message indicator command then puts the text into
    // its pane.
    m_statusText = text != nullptr ? text : "";
    SendCommand(ID_INDICATOR_MESSAGE);
}

void CMainFrame::OnRefreshClockPane() {
    // The pane is null before BuildStatusBar has run, and then the refresh does nothing.
    if (m_clockPane == nullptr) return;
    m_clockPane->setText(QString::fromStdString(m_clockText));
    m_clockPane->repaint();
}

void CMainFrame::OnRefreshMessagePane() {
    if (m_messagePane == nullptr) return;
    m_messagePane->setText(QString::fromStdString(m_statusText));
    m_messagePane->repaint();
}

void CMainFrame::timerEvent(QTimerEvent* event) {
    // Timers other than the clock go to the base class.
    if (event->timerId() != m_clockTimer.timerId()) {
        QMainWindow::timerEvent(event);
        return;
    }
    const std::string now = ClockText(QTime::currentTime()).toStdString();
    // The indicator is resent only when the text changes, which is about once a minute.
    if (now != m_clockText) {
        m_clockText = now;
        SendCommand(ID_INDICATOR_CLOCK);
    }
    // The idle command-state update: the buttons follow a view's state changes (a drawing that began or
    // ended) without a command; Qt repaints only the buttons whose state changed.
    UpdateCommandStates();
}

void CMainFrame::UpdateCommandStates() {
    m_actions.UpdateActions();
    // Each button's enabled state comes from the router's state query for its ID, along the
    // current route.
    for (const auto& [id, button] : m_toolButtons) button->setEnabled(m_router.QueryState(id).IsEnabled());
}

void CMainFrame::UpdateToolBar() {
    UpdateCommandStates();
    // The toolbar is repainted at once rather than waiting for the next paint.
    if (m_toolBar != nullptr) m_toolBar->repaint();
}
