// The encoding view's paths: setting a source file with the destination derived from it, committing typed
// paths, the path edits' changes and the two "Browse..." buttons.
#include <QApplication>
#include <QLineEdit>

#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "dialogs/FileChooser.h"
#include "sources/AudioFile.h"
#include "sources/SameFileRewrite.h"
#include "view/PathEdit.h"
#include "view/PathRules.h"
#include "view/TesselView.h"
#include "view/ViewFrame.h"

// FALSE only when the form reads back, the file tab is chosen and a source path is filled in; any
// other case, a failed read included, asks for a file. ReadForm is not const, hence the cast.
plat::BOOL CTesselView::NeedsSourceFile() const {
    auto* self = const_cast<CTesselView*>(this);
    return self->ReadForm() && m_sourceIsFile && !m_sourcePath.empty() ? plat::FALSE : plat::TRUE;
}

// Walks up from the active window: true when the main window is that window or one of its parents,
// so a dialog of this program counts and a window of another program does not.
bool CTesselView::IsProgramActive() const {
    QWidget* active = QApplication::activeWindow();
    QWidget* main = m_frame.GetMainWindow();
    // Without a window system's notion of it (offscreen), the program counts as active.
    if (active == nullptr || main == nullptr) return true;
    for (QWidget* w = active; w != nullptr; w = w->parentWidget()) {
        if (w == main) return true;
    }
    return false;
}

void CTesselView::SetSourceFile(const std::string& path) {
    const bool blank = IsBlank(path);
    if (!ReadForm()) {
        UpdateTitle();
        return;
    }
    // Paths name files exactly: talk.wav and Talk.wav are two files.
    if (m_sourceIsFile && m_pSource && m_pSource->GetPath() == path) return;
    m_sourceIsCompressed = plat::FALSE;
    if (!m_sourceIsFile) SelectModeButton(m_tabFileSource);
    m_sourcePath = path;
    WriteForm();
    bool changed = false;
    if (blank) {
        ResetSourceItems();
        DeleteSource();
    } else if (OpenSourceFile(plat::FALSE)) {
        const std::string old = m_destinationPath;
        // The derived path is remembered so that CommitDestinationPath does not complete it as a
        // typed one; any change to the destination edit forgets it.
        m_destinationPath = DerivedDestinationPath(m_sourcePath);
        m_derivedDestination = m_destinationPath;
        changed = m_destinationPath != old;
        m_streamName = FileNameOf(m_destinationPath);
        WriteForm();
    } else if (ErrorBoxesEnabled) {
        m_editSourcePath->setFocus(Qt::OtherFocusReason);
        m_editSourcePath->selectAll();
    } else if (ReadForm()) {
        m_sourcePath.clear();
        WriteForm();
    }
    UpdateControls();
    if (!m_keepStatus) SetStatus(IDS_STATUS_READY_TO_ENCODE);
    // The destination is reopened, with the shown flavor reset, only when the derived path differs
    // from the one before.
    if (m_destinationIsFile && changed) {
        m_shownFlavor = 0;
        OpenDestinationFile(plat::TRUE);
    }
    UpdateTitle();
}

void CTesselView::CommitSourcePath() {
    // A commit while a window of another program is active does nothing.
    if (!IsProgramActive()) return;
    if (!ReadForm()) {
        // If the form does not read back, only an overlong path is cleared, and nothing is opened.
        DropOverlongPath(m_editSourcePath, m_sourcePath);
        UpdateTitle();
        return;
    }
    if (m_sourceIsFile) {
        if (!m_sourcePath.empty()) {
            // SetSourceFile returns at once when this path is already the open file source, so an
            // unchanged commit opens nothing.
            SetSourceFile(m_sourcePath);
        } else {
            DeleteSource();
            ResetSourceItems();
        }
    }
    UpdateTitle();
}

plat::BOOL CTesselView::CommitDestinationPath() {
    if (!IsProgramActive()) return plat::TRUE;
    const std::string old = m_destinationPath;
    if (!ReadForm()) {
        DropOverlongPath(m_editDestinationPath, m_destinationPath);
        return plat::FALSE;
    }
    plat::BOOL accepted = plat::TRUE;
    // Only a typed path is completed and checked. A refused extension still leaves the completed
    // path in the form, and the destination is still opened.
    if (!m_destinationPath.empty() && m_destinationPath != m_derivedDestination) {
        const TypedDestination typed = CompleteDestinationPath(m_destinationPath);
        m_destinationPath = typed.path;
        WriteForm();
        if (!typed.accepted) {
            ReportError(m_hwnd, IDS_DESTINATION_EXTENSION);
            accepted = plat::FALSE;
        }
    }
    if (m_destinationPath != old) m_shownFlavor = 0;
    if (m_destinationIsFile) {
        if (!m_destinationPath.empty()) {
            OpenDestinationFile(plat::FALSE);
        } else {
            m_pDestination.reset();
            ResetDestinationItems(plat::FALSE);
        }
    }
    if (!m_keepStatus) SetStatus(IDS_STATUS_READY_TO_ENCODE);
    plat::BOOL refusedLink = plat::FALSE;
    // Writability is tested only while a run is being prepared and only if the extension passed,
    // so one commit reports at most one error.
    if (accepted && m_engine.IsPreparingRun() && m_destinationIsFile && !DestinationWritable(&refusedLink)) {
        ReportError(m_hwnd, refusedLink ? IDS_LINK_OF_ANOTHER_USER : IDS_CANNOT_WRITE_FILE, m_destinationPath);
        accepted = plat::FALSE;
    }
    return accepted;
}

void CTesselView::DropOverlongPath(CPathEdit* edit, std::string& path) {
    // A path the form cannot take is dropped before anything is opened.
    if (edit->text().size() <= kPathLimit) return;
    path.clear();
    // Signals are blocked so that clearing the edit does not run the change handler, which would
    // commit the empty path again.
    const QSignalBlocker quiet(edit);
    edit->clear();
}

// Typing reports nothing: the commit that follows does.
void CTesselView::OnChangeSourcePath() {
    Exchange(true, Reporting::Never);
    // Emptying the edit commits at once, so the source is dropped without waiting for a commit.
    if (m_sourcePath.empty()) CommitSourcePath();
}

void CTesselView::OnChangeDestinationPath() {
    // Any edit makes the destination a typed path, so the commit completes and checks it even when
    // the text equals the derived path.
    m_derivedDestination.clear();
    Exchange(true, Reporting::Never);
    if (m_destinationPath.empty()) CommitDestinationPath();
}

void CTesselView::OnBrowseSource() {
    CFileChooser chooser(this, m_pSettings, plat::TRUE);
    if (!chooser.DoModal(IDS_CHOOSE_SOURCE_FILE, plat::FALSE, plat::TRUE) || chooser.GetPaths().empty()) return;
    // Pending events run after the chooser closes. The form is read so that its other values are
    // in the members before SetSourceFile writes the form back.
    m_frame.PumpMessages();
    ReadForm();
    const std::string path = chooser.GetPaths().front();
    chooser.SetExtensionFromPath(path, plat::TRUE);
    SetSourceFile(path);
    WriteForm();
}

void CTesselView::OnBrowseDestination() {
    CFileChooser chooser(this, m_pSettings, plat::FALSE);
    // The destination is a file to write: the chooser says so and starts from the one named now.
    chooser.AskWhereToSave(m_editDestinationPath->text().toStdString());
    if (!chooser.DoModal(IDS_CHOOSE_DESTINATION_FILE, plat::FALSE, plat::FALSE) || chooser.GetPaths().empty()) {
        return;
    }
    m_frame.PumpMessages();
    ReadForm();
    const std::string path = chooser.GetPaths().front();
    if (path != m_destinationPath) m_shownFlavor = 0;
    m_destinationPath = path;
    // The chosen path counts as typed, so CommitDestinationPath completes it, checks it and opens
    // it.
    m_derivedDestination.clear();
    WriteForm();
    CommitDestinationPath();
    if (!m_keepStatus) SetStatus(IDS_STATUS_READY_TO_ENCODE);
}
