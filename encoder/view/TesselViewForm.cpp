// The encoding view's form: set-up, data exchange, which controls are shown and enabled, the tabs, the
// title, the Enter key, the Edit menu and the drawing state.
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

#include "codecs/CodecDll.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "player/WavePlayer.h"
#include "ui/commands/CommandIds.h"
#include "view/PathEdit.h"
#include "view/PathRules.h"
#include "view/TesselView.h"
#include "view/ViewFrame.h"

namespace {

// m_sampleRateIndex indexes this array unchecked, so it must lie within 0 to 3. For example, index
// 2 shows 22050.
constexpr const char* kSampleRates[] = {"8000", "11025", "22050", "44100"};
// These are exactly the ids DoDataExchange exchanges as text. The Edit menu commands act on them,
// and the focus-out filter is installed on them.
constexpr int kFormEdits[] = {1010, 1020, 1050, 1027, 1029, 1031, 1032, 1004, 1005, 1006};

bool IsMenu(const QWidget* widget) {
    return qobject_cast<const QMenuBar*>(widget) != nullptr || qobject_cast<const QMenu*>(widget) != nullptr;
}

// A menu opened by its key gives the menu bar the focus, and an edit that loses the focus so drops its
// selection: the edits lose it as to a menu opened by the mouse, which leaves the selection to cut or copy.
class MenuKeyFocusOut : public QObject {
public:
    using QObject::QObject;

protected:
    // Only a focus-out caused by the menu bar is changed. It is sent again with PopupFocusReason,
    // which QLineEdit keeps its selection for, and returning true swallows the original. Every
    // other event passes through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusOut || static_cast<QFocusEvent*>(event)->reason() != Qt::MenuBarFocusReason) {
            return false;
        }
        QFocusEvent asPopup(QEvent::FocusOut, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(watched, &asPopup);
        return true;
    }
};

} // namespace

// Pairs each control id with its member. Text fields are capped at kTextLimit, or at kPathLimit
// for the two paths.
void CTesselView::DoDataExchange(CDataExchange& dx) {
    DDX_Text(dx, 1032, m_password, kTextLimit);
    DDX_Check(dx, 1009, m_playWhileEncoding);
    DDX_Check(dx, 1007, m_selectiveRecord);
    DDX_Text(dx, 1006, m_copyright, kTextLimit);
    DDX_Text(dx, 1031, m_streamName, kTextLimit);
    DDX_Text(dx, 1027, m_host, kTextLimit);
    DDX_Text(dx, 1020, m_destinationPath, kPathLimit);
    DDX_Text(dx, 1029, m_port);
    DDX_Text(dx, 1010, m_sourcePath, kPathLimit);
    DDX_Text(dx, 1004, m_title, kTextLimit);
    DDX_Text(dx, 1005, m_author, kTextLimit);
    DDX_Text(dx, 1050, m_sampleRateText);
    DDX_Radio(dx, 1044, m_resolution);
    DDX_Check(dx, 1016, m_velluto);
}

// Saves the form into the members when save is true, and fills the form from them otherwise. It
// returns FALSE when a field fails its check, and reporting decides whether that failure is shown.
plat::BOOL CTesselView::Exchange(bool save, Reporting reporting) {
    // Before its set-up the form holds nothing to exchange.
    if (!m_initialized) return plat::TRUE;
    CDataExchange dx(m_form->Controls(), save, m_hwnd);
    // Under Once, a field left as abc is reported on the first save. A later save with the same id
    // and the same text is silent, while editing it to abd reports again.
    dx.SetReportFilter([this, reporting](int id) {
        if (reporting == Reporting::Never) return false;
        auto* edit = m_form->Controls().Get<QLineEdit>(id);
        const std::string text = edit != nullptr ? edit->text().toStdString() : std::string();
        // A bad field is reported once; the checks of later updates pass it by while it stays as it was.
        if (reporting == Reporting::Once && id == m_reportedId && text == m_reportedText) return false;
        // Any field that is reported becomes the remembered one, under other modes as well.
        m_reportedId = id;
        m_reportedText = text;
        return true;
    });
    // Filling the controls must not commit what they held before.
    const QSignalBlocker quietSource(m_editSourcePath);
    const QSignalBlocker quietDestination(m_editDestinationPath);
    DoDataExchange(dx);
    // A fully successful save forgets the remembered bad field, so the same text typed back in
    // later is reported again.
    if (save && !dx.Failed()) m_reportedId = -1;
    return dx.Failed() ? plat::FALSE : plat::TRUE;
}

// Runs once. It probes the player and loads the settings, then fills the codec and rate lists, and
// last sets fonts, tab positions, tab states and the title. The codec loop matches against
// m_flavor as it stands after LoadSettings.
void CTesselView::OnInitialUpdate() {
    if (m_initialized) return;
    m_initialized = true;
    m_pPlayer = m_frame.GetPlayer();
    // The player is opened and closed again only to see whether it can be. A failure marks it
    // unavailable and drops the pointer.
    if (m_pPlayer != nullptr && !m_pPlayer->IsOpen()) {
        if (m_pPlayer->Open() != 0) {
            m_playerAvailable = plat::FALSE;
            m_pPlayer = nullptr;
        } else {
            m_pPlayer->Close();
        }
    }
    m_pSettings = m_frame.GetSettings();
    LoadSettings();
    if (!DisplayOn()) m_playbackFilter = 1;
    SelectPlaybackFilter();
    OnSelchangePlaybackFilter();

    // Filling the lists is no choice of the user's.
    const QSignalBlocker quietCodecs(m_comboCompression);
    const QSignalBlocker quietRates(m_listSampleRate);
    // Of a flavor listed twice, the later entry is the one chosen.
    int remembered = -1;
    int position = 0;
    // The first codec is the fallback, and each one whose flavor equals m_flavor replaces it. With
    // flavors A, B, A and m_flavor A, position 2 is chosen. Names are cut to kCodecNameLimit
    // bytes.
    for (CCodecDll* codec = m_frame.GetCodecList(); codec != nullptr; codec = codec->GetNext(), ++position) {
        if (m_pCodec == nullptr) m_pCodec = codec;
        m_comboCompression->addItem(QString::fromStdString(codec->GetName().substr(0, kCodecNameLimit)));
        if (codec->GetFlavor() == m_flavor) {
            m_pCodec = codec;
            remembered = position;
        }
    }
    // With no codec at all, the flavor is 0 and nothing is selected. When no flavor matched,
    // position 0 is selected, which is the fallback codec.
    m_flavor = m_pCodec != nullptr ? m_pCodec->GetFlavor() : 0;
    m_comboCompression->setCurrentIndex(m_pCodec != nullptr ? std::max(remembered, 0) : -1);

    for (const char* rate : kSampleRates) m_listSampleRate->addItem(QString::fromLatin1(rate));
    m_listSampleRate->setCurrentRow(m_sampleRateIndex);
    // The text follows the list row, so the first WriteForm shows the same rate.
    m_sampleRateText = kSampleRates[m_sampleRateIndex];

    WriteForm();
    OnSelchangeCompression();
    UpdateControls();

    // The tab font is made once per frame at normal weight and shared by the four tabs.
    if (m_frame.GetTabFont() == nullptr) {
        QFont font = m_form->font();
        font.setWeight(QFont::Normal);
        m_frame.SetTabFont(font);
    }
    if (const QFont* font = m_frame.GetTabFont()) {
        for (CTabButton* tab : {m_tabFileSource, m_tabLiveSource, m_tabFileDestination, m_tabServerDestination}) {
            tab->setFont(*font);
            tab->update();
        }
    }
    LayoutPanels();
    // QRect::right() is one less than x plus width, hence the +1, which places the second tab of
    // each pair 2 pixels past the first.
    m_tabLiveSource->move(m_tabFileSource->geometry().right() + 1 + 2, m_tabFileSource->y());
    m_tabServerDestination->move(m_tabFileDestination->geometry().right() + 1 + 2, m_tabFileDestination->y());
    SetTabStates();
    UpdateTitle();
}

// Filter 1 selects entry 0 and filter 2 selects entry 1. Any other value, or an unavailable
// player, selects none.
void CTesselView::SelectPlaybackFilter() {
    const bool chosen = m_playerAvailable && (m_playbackFilter == 1 || m_playbackFilter == 2);
    m_comboPlaybackFilter->setCurrentIndex(chosen ? m_playbackFilter - 1 : -1);
}

// In each pair exactly one tab is inactive, as m_sourceIsFile and m_destinationIsFile say. The
// first tab passes its state to SetJoins as the second argument, and the second tab passes it as
// the first.
void CTesselView::SetTabStates() {
    m_tabFileSource->SetInactive(!m_sourceIsFile);
    m_tabLiveSource->SetInactive(m_sourceIsFile);
    m_tabFileDestination->SetInactive(!m_destinationIsFile);
    m_tabServerDestination->SetInactive(m_destinationIsFile);
    m_tabFileSource->SetJoins(plat::FALSE, m_tabFileSource->IsInactive());
    m_tabLiveSource->SetJoins(m_tabLiveSource->IsInactive(), plat::FALSE);
    m_tabFileDestination->SetJoins(plat::FALSE, m_tabFileDestination->IsInactive());
    m_tabServerDestination->SetJoins(m_tabServerDestination->IsInactive(), plat::FALSE);
}

// A hidden control is always disabled too, and a shown one is enabled unless disable is set. Ids
// with no control are ignored.
void CTesselView::ShowDlgControl(int id, plat::BOOL hide, plat::BOOL disable) {
    QWidget* control = GetDlgItem(id);
    if (control == nullptr) return;
    control->setEnabled(!hide && !disable);
    control->setVisible(!hide);
}

// Saves the form first with Reporting::Once and stops if a field fails, so a bad field holds the
// update without being reported twice. It then sets visibility and enabling, and writes the form
// back, including any change to m_playWhileEncoding.
void CTesselView::UpdateControls() {
    if (!Exchange(true, Reporting::Once)) return;
    // The window's own focus: a dialog just closed may still hold the application's.
    QWidget* focused = window()->focusWidget();
    // Playing while encoding needs both the player and a file source.
    if (!m_playerAvailable || !m_sourceIsFile) m_playWhileEncoding = plat::FALSE;
    const bool live = !m_sourceIsFile;
    const bool server = !m_destinationIsFile;
    const bool busy = Busy();
    const bool encoding = m_engine.IsEncoding();
    // For a live source, all of these rows show. 1050, 1049, 1044 and 1045 still stay disabled,
    // because their third argument is TRUE.
    for (int id : {1069, 1070}) ShowDlgControl(id, !live, plat::FALSE);
    for (int id : {1050, 1049, 1044, 1045}) ShowDlgControl(id, !live, plat::TRUE);
    for (int id : {1013, 1010, 1014}) ShowDlgControl(id, live, busy);
    for (int id : {1026, 1027, 1028, 1029, 1030, 1031, 1033, 1032}) ShowDlgControl(id, !server, encoding);
    for (int id : {1018, 1020, 1022}) ShowDlgControl(id, server, busy);
    for (CTabButton* tab : {m_tabLiveSource, m_tabFileSource, m_tabFileDestination}) tab->SetDisabled(busy);
    m_tabServerDestination->SetDisabled(plat::TRUE);
    const auto enable = [this](std::initializer_list<int> ids, bool on) {
        for (int id : ids) {
            if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
        }
    };
    // These are enabled only when nothing is encoding, the source is not compressed and no drawing
    // is in progress. The enable helper skips ids that have no control.
    enable({1041, 1008}, !encoding && !m_sourceIsCompressed && !m_drawingSignal);
    enable({1009}, m_playerAvailable && m_sourceIsFile && (DisplayOn() || !m_sourceIsCompressed));
    enable({1038, 1015}, m_playWhileEncoding && DisplayOn() && !m_sourceIsCompressed);
    enable({1054, 1055, 1056, 1004, 1005, 1006, 1007, 1016}, !encoding);
    // KeepFocus runs after the enabling, so it sees whether the focused control has just lost its
    // enabled state.
    KeepFocus(focused);
    WriteForm();
    m_form->repaint();
}

// When a control of the form that held the focus has just been disabled, it is remembered along
// with where the focus went. On a later call, once it is enabled again, the focus is given back if
// it has not moved on since. After that the memory is cleared.
void CTesselView::KeepFocus(QWidget* focused) {
    if (focused != nullptr && !focused->isEnabled() && m_form->isAncestorOf(focused)) {
        m_disabledFocus = focused;
        m_movedFocus = window()->focusWidget();
        return;
    }
    if (m_disabledFocus == nullptr || !m_disabledFocus->isEnabled()) return;
    if (window()->focusWidget() == m_movedFocus) m_disabledFocus->setFocus(Qt::OtherFocusReason);
    m_disabledFocus = nullptr;
    m_movedFocus = nullptr;
}

// Switches the source or destination mode to match the tab, and choosing the tab already active
// does nothing. UpdateControls runs both before and after the source or destination is reopened or
// dropped.
void CTesselView::SelectModeButton(CTabButton* tab) {
    if (tab == nullptr) return;
    if ((tab == m_tabFileSource && m_sourceIsFile) || (tab == m_tabLiveSource && !m_sourceIsFile) ||
        (tab == m_tabFileDestination && m_destinationIsFile) ||
        (tab == m_tabServerDestination && !m_destinationIsFile)) {
        return;
    }
    if (tab == m_tabFileSource) m_sourceIsFile = plat::TRUE;
    if (tab == m_tabLiveSource) m_sourceIsFile = plat::FALSE;
    if (tab == m_tabFileDestination) m_destinationIsFile = plat::TRUE;
    if (tab == m_tabServerDestination) m_destinationIsFile = plat::FALSE;
    SetTabStates();
    UpdateControls();
    // A file source reopens the path still held in the form. Without a path, only the title
    // changes.
    if (tab == m_tabFileSource) {
        DeleteSource();
        if (!m_sourcePath.empty()) {
            SetSourceFile(m_sourcePath);
        } else {
            UpdateTitle();
        }
    } else if (tab == m_tabLiveSource) {
        ResetSourceItems();
        if (m_pSource) {
            DeleteSource();
        } else if (!m_sourcePath.empty() && ReadForm()) {
            m_sourcePath.clear();
            WriteForm();
        }
        UpdateTitle();
    } else if (tab == m_tabFileDestination) {
        if (!m_destinationPath.empty()) {
            // Setting m_shownFlavor to 0 makes OpenDestinationFile draw again, even for the flavor
            // shown before.
            m_shownFlavor = 0;
            OpenDestinationFile(plat::FALSE);
        }
    } else {
        ResetDestinationItems(plat::FALSE);
        m_shownFlavor = 0;
        m_pDestination.reset();
    }
    UpdateControls();
    // The ready status is skipped while the terminated status from a cancelled drawing is being
    // kept.
    if (!m_keepStatus) SetStatus(IDS_STATUS_READY_TO_ENCODE);
}

// Shows the source file's name, or the live-stream string, in brackets. A blank name gives the
// untitled string without brackets.
void CTesselView::UpdateTitle() {
    std::string name = m_sourceIsFile ? FileNameOf(m_sourcePath) : std::string(LoadString(IDS_LIVE_STREAM));
    m_frame.SetDocumentTitle(IsBlank(name) ? std::string(LoadString(IDS_UNTITLED)) : "[" + name + "]");
}

QWidget* CTesselView::GetFocusedEdit() const {
    QWidget* focus = QApplication::focusWidget();
    // A menu opened by its key holds the focus while it is open: the target is where the focus came from.
    if (IsMenu(focus)) focus = m_focusBeforeMenu;
    if (focus == nullptr) return nullptr;
    for (int id : kFormEdits) {
        if (GetDlgItem(id) == focus) return focus;
    }
    return nullptr;
}

// Enter commits the path of the focused path edit, or selects the focused tab. Only the view's own
// four tabs are selected, and a disabled one is ignored.
void CTesselView::OnEnterKey() {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return;
    if (focus == m_editSourcePath) {
        CommitSourcePath();
    } else if (focus == m_editDestinationPath) {
        CommitDestinationPath();
    } else if (auto* tab = dynamic_cast<CTabButton*>(focus); tab != nullptr && !tab->IsDisabled()) {
        for (CTabButton* own : {m_tabFileSource, m_tabLiveSource, m_tabFileDestination, m_tabServerDestination}) {
            if (own == tab) SelectModeButton(tab);
        }
    }
}

void CTesselView::RegisterEditCommands() {
    // m_focusBeforeMenu follows every focus change except one into a menu. While a menu holds the
    // focus, it still names the control that had it before.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && !IsMenu(now)) m_focusBeforeMenu = now;
    });
    // The filter's parent is the view, so Qt deletes it along with the view.
    auto* keepSelection = new MenuKeyFocusOut(this);
    for (int id : kFormEdits) {
        if (QWidget* edit = GetDlgItem(id)) edit->installEventFilter(keepSelection);
    }
    const auto target = [this] { return qobject_cast<QLineEdit*>(GetFocusedEdit()); };
    OnCommand(ID_EDIT_COPY, [target] {
        if (QLineEdit* edit = target()) edit->copy();
    });
    OnCommand(ID_EDIT_CUT, [target] {
        if (QLineEdit* edit = target()) edit->cut();
    });
    OnCommand(ID_EDIT_PASTE, [target] {
        if (QLineEdit* edit = target()) edit->paste();
    });
    OnCommand(ID_EDIT_UNDO, [target] {
        if (QLineEdit* edit = target()) edit->undo();
    });
    // Copy, cut and paste are enabled for any focused form edit that is a QLineEdit. Undo also
    // needs something to undo.
    OnUpdate(ID_EDIT_COPY, [target](CCmdUI& ui) { ui.Enable(target() != nullptr); });
    // An edit's selection is never reversed or negative here, so any focused edit may cut.
    OnUpdate(ID_EDIT_CUT, [target](CCmdUI& ui) { ui.Enable(target() != nullptr); });
    OnUpdate(ID_EDIT_PASTE, [target](CCmdUI& ui) { ui.Enable(target() != nullptr); });
    OnUpdate(ID_EDIT_UNDO, [target](CCmdUI& ui) {
        QLineEdit* edit = target();
        ui.Enable(edit != nullptr && edit->isUndoAvailable());
    });
}

// Starting a drawing refreshes the tool bar and shows the drawing status. Ending it shows the
// terminated status when a cancel was requested, and ready otherwise. The cancel request is then
// cleared, and a close asked for earlier is posted.
void CTesselView::SetDrawingSignal(plat::BOOL drawing) {
    // m_keepStatus is cleared first, so only a cancelled ending sets it again.
    m_keepStatus = plat::FALSE;
    m_drawingSignal = drawing;
    if (drawing) m_frame.UpdateToolBar();
    UpdateControls();
    if (drawing) {
        SetStatus(IDS_STATUS_DRAWING);
        return;
    }
    if (m_frame.IsCancelRequested()) {
        m_keepStatus = plat::TRUE;
        SetStatus(IDS_STATUS_DRAWING_TERMINATED);
    } else {
        SetStatus(IDS_STATUS_READY_TO_ENCODE);
    }
    m_frame.ResetCancelRequest();
    if (m_closeWhenStopped) m_frame.PostClose();
}
