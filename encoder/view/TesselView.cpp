// The encoding view's construction and destruction, its form widget, its message window and the members the
// engine reads.
#include "view/TesselView.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

#include "codecs/CodecDll.h"
#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "engine/EngineIds.h"
#include "player/WavePlayer.h"
#include "sources/AudioFile.h"
#include "templates/EncodingViewTemplate.h"
#include "ui/commands/CommandIds.h"
#include "ui/dialogs/FormScroller.h"
#include "view/PathEdit.h"
#include "view/ViewFrame.h"

namespace {

// What the live input gives the capture plug-in as its buffer-ready message.
constexpr plat::UINT kRecorderBufferReadyMessage = WM_RECORDER_BUFFER_READY;

} // namespace

// The form of template 101: its exchange, its painting and the Enter key belong to the view.
class CTesselView::Form : public CFormView {
public:
    // The form holds a reference to the view and forwards exchange, painting and the Enter key to
    // it, so the view must outlive it.
    explicit Form(CTesselView& view) : CFormView(EncodingViewTemplate()), m_view(view) {}

protected:
    void DoDataExchange(CDataExchange& dx) override { m_view.DoDataExchange(dx); }
    void paintEvent(QPaintEvent* event) override {
        // The base paints first so the view's frames are drawn over the form's background.
        CFormView::paintEvent(event);
        QPainter painter(this);
        m_view.PaintFrames(painter);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Return and the keypad's Enter both go to the view and are accepted, so the base never
        // sees them; other keys go on to the base.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_view.OnEnterKey();
            event->accept();
            return;
        }
        CFormView::keyPressEvent(event);
    }

private:
    CTesselView& m_view;
};

CTesselView::CTesselView(CViewFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame) {
    // The form must exist before BuildForm and before any control lookup, which goes through it.
    m_form = new Form(*this);
    // When the buffer-ready message is not WM_USER + 5, an internal error is reported but
    // construction goes on.
    if (kRecorderBufferReadyMessage != plat::WM_USER + 5) ReportError(nullptr, IDS_INTERNAL_ERROR);
    // The handle made here is what GetOwnerWindow hands out; its messages arrive in HandleMessage.
    m_hwnd = plat::RegisterMessageTarget(this);
    BuildForm();
    RegisterHandlers();
}

CTesselView::~CTesselView() {
    // The order of these steps is the Stop command's: the frame is told, the engine stops, and
    // completion finishes the destination before the panels and files are destroyed below.
    if (m_engine.IsEncoding()) {
        // As the Stop command ends it, at once: the destination is finished before anything goes.
        m_frame.SendStopEncoding();
        m_engine.StopEncoding();
        m_engine.OnEncodingComplete();
    }
    // The global pointer is cleared only when it still names this view's engine.
    if (g_pEncodingEngine == &m_engine) g_pEncodingEngine = nullptr;
    m_inputPanel.Destroy();
    m_outputPanel.Destroy();
    m_pSource.reset();
    m_pDestination.reset();
    if (m_hwnd != nullptr) plat::DestroyWindow(m_hwnd);
}

CFormView& CTesselView::FormWidget() const { return *m_form; }

void CTesselView::BuildForm() {
    CDialogBuilder& builder = m_form->Builder();
    // The builder makes these four tab controls as tab buttons owned by the view, so their
    // selection reaches SelectModeButton.
    for (int id : {1011, 1012, 1024, 1025}) {
        builder.Subclass(id, [this](const ControlTemplate& c, QWidget* parent) {
            auto* tab = new CTabButton(parent);
            tab->setText(QString::fromUtf8(c.text));
            tab->SetOwner(this);
            return tab;
        });
    }
    for (int id : {1010, 1020}) {
        // Control 1010 is the source edit and 1020 the destination edit; the captured id picks
        // which commit leaving the edit runs.
        builder.Subclass(id, [this, id](const ControlTemplate&, QWidget* parent) {
            auto* edit = new CPathEdit(id == 1010 ? plat::TRUE : plat::FALSE, parent);
            edit->SetCommit([this, id] {
                if (id == 1010) {
                    CommitSourcePath();
                } else {
                    CommitDestinationPath();
                }
            });
            return edit;
        });
    }
    // The factories are registered before Create builds the controls, so the dynamic_casts below
    // find path edits and tab buttons.
    m_form->Create(this);
    // Commands from the form's controls reach the same HandleCommand as WM_COMMAND messages.
    m_form->SetCommandSink([this](plat::WPARAM wParam) { return HandleCommand(wParam); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The form sits in a scroller that fills the view with no margins.
    layout->addWidget(new CFormScroller(m_form, this));
    m_editSourcePath = dynamic_cast<CPathEdit*>(GetDlgItem(1010));
    m_editDestinationPath = dynamic_cast<CPathEdit*>(GetDlgItem(1020));
    // Controls 1014 and 1022 are the Browse buttons (see the handlers below), so an edit can tell
    // a click on its own button.
    m_editSourcePath->SetBrowseButton(GetDlgItem(1014));
    m_editDestinationPath->SetBrowseButton(GetDlgItem(1022));
    m_tabFileSource = Tab(1011);
    m_tabLiveSource = Tab(1012);
    m_tabFileDestination = Tab(1024);
    m_tabServerDestination = Tab(1025);
    m_comboPlaybackFilter = m_form->Controls().Get<QComboBox>(1015);
    m_comboCompression = m_form->Controls().Get<QComboBox>(1008);
    m_listSampleRate = m_form->Controls().Get<QListWidget>(1049);
    m_comboPlaybackFilter->addItem(QStringLiteral("Unfiltered output (WAV, AU or PCM format)"));
    m_comboPlaybackFilter->addItem(QStringLiteral("Filtered output (QD format)"));
    // Index -1 leaves no filter chosen until a later selection sets one.
    m_comboPlaybackFilter->setCurrentIndex(-1);
    // The form's background is the button face, as the dialog's.
    m_form->setAutoFillBackground(true);
    setAutoFillBackground(true);
}

void CTesselView::RegisterHandlers() {
    // Commands are keyed by control or command id; notifications by their code and the control id.
    OnCommand(1009, [this] { UpdateControls(); });
    OnNotify(CBN_SELCHANGE, 1008, [this] { OnSelchangeCompression(); });
    OnCommand(1022, [this] { OnBrowseDestination(); });
    OnNotify(CBN_SELCHANGE, 1015, [this] { OnSelchangePlaybackFilter(); });
    OnCommand(1014, [this] { OnBrowseSource(); });
    OnCommand(ID_SAVE_DEFAULT_SETTINGS, [this] { OnSaveDefaultSettings(); });
    OnCommand(ID_ENCODING_START, [this] { m_engine.OnStartEncoding(); });
    OnNotify(LBN_SELCHANGE, 1049, [this] { OnSelchangeSampleRate(); });
    OnCommand(ID_CLEAR, [this] { OnClear(); });
    OnNotify(EN_CHANGE, 1010, [this] { OnChangeSourcePath(); });
    OnNotify(EN_CHANGE, 1020, [this] { OnChangeDestinationPath(); });
    OnCommand(ID_ENCODING_COMPLETE, [this] { m_engine.OnEncodingComplete(); });
    OnCommand(ID_OK, [this] { OnEnterKey(); });
    RegisterEditCommands();
}

plat::LRESULT CTesselView::HandleMessage(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                         plat::LPARAM lParam) {
    // The buffer-ready message goes to the engine and its result is returned; WM_COMMAND follows
    // the form's command path; every other message gets the default handling.
    if (message == WM_RECORDER_BUFFER_READY) return m_engine.OnRecorderBufferReady(wParam, lParam);
    if (message == plat::WM_COMMAND) {
        HandleCommand(wParam);
        return 0;
    }
    return plat::DefWindowProc(window, message, wParam, lParam);
}

// Null when the id names no control or one that is not a tab button.
CTabButton* CTesselView::Tab(int id) const { return dynamic_cast<CTabButton*>(GetDlgItem(id)); }

CEngineFrame* CTesselView::GetEngineFrame() const { return &m_frame; }

CRunFrame& CTesselView::GetRunFrame() const { return m_frame; }

plat::BOOL CTesselView::IsBatchMode() const { return m_frame.IsBatchMode(); }

bool CTesselView::DisplayOn() const { return !m_frame.IsDisplayOff(); }

CDescription CTesselView::GetDescription() const {
    return {m_title, m_author, m_copyright, m_selectiveRecord, m_velluto};
}

CRunSettings CTesselView::GetRunSettings() const {
    CRunSettings run;
    run.sourceIsFile = m_sourceIsFile;
    run.destinationIsFile = m_destinationIsFile;
    run.sourcePath = m_sourcePath;
    run.destinationPath = m_destinationPath;
    run.host = m_host;
    run.port = m_port;
    run.streamName = m_streamName;
    run.sampleRateText = m_sampleRateText;
    return run;
}

// The input panel is always returned; the const_cast lets a const method hand out the mutable
// panel the interface asks for.
CSignalPanel* CTesselView::GetInputPanel() const { return const_cast<CProgressWnd*>(&m_inputPanel); }

CSignalPanel* CTesselView::GetOutputPanel() const {
    // With the signal display off, no output panel is offered (null).
    return DisplayOn() ? const_cast<CProgressWnd*>(&m_outputPanel) : nullptr;
}

void CTesselView::SetFocusToControl(int id) {
    // kInputPanelId names the input panel, which is no form control; a missing or hidden target
    // leaves the focus where it is.
    QWidget* target = id == kInputPanelId ? static_cast<QWidget*>(&m_inputPanel) : GetDlgItem(id);
    if (target != nullptr && target->isVisible()) target->setFocus(Qt::OtherFocusReason);
}

void CTesselView::SetStatus(std::uint32_t id) { m_frame.SetStatusText(id); }

void CTesselView::DeleteSource() {
    m_pSource.reset();
    // A deleted source is no longer a compressed one either.
    m_sourceIsCompressed = plat::FALSE;
}

int CTesselView::CodecPosition(std::uint16_t flavor, const char* codecId) const {
    int position = 0;
    // Walks the frame's linked plug-in list, counting positions; a null codecId matches any
    // plug-in of the flavor. Example: flavors 1, 2, 2 and flavor 2 give position 1.
    for (CCodecDll* codec = m_frame.GetCodecList(); codec != nullptr; codec = codec->GetNext(), ++position) {
        if (codec->GetFlavor() == flavor && (codecId == nullptr || codec->MatchesCodecId(codecId))) return position;
    }
    return -1;
}

CCodecDll* CTesselView::CodecAt(int position) const {
    CCodecDll* codec = m_frame.GetCodecList();
    // Position 0 is the list's head; a position past the end gives null.
    for (int i = 0; codec != nullptr && i < position; ++i) codec = codec->GetNext();
    return codec;
}
