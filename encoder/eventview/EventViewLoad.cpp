// Committing the typed name and loading the file it names: opened for reading only, refused when it is
// missing, not a compressed audio file, or of a codec no plug-in decodes, and drawn into the panel.
#include <QLineEdit>
#include <cctype>
#include <new>

#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "eventview/EventView.h"
#include "view/ViewFrame.h"

namespace {

constexpr int kFileEdit = 1010;
// A name this long cannot have come from the field's limit: it is emptied rather than kept.
constexpr std::size_t kPathLimit = 260;

bool IsBlank(const std::string& text) {
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

} // namespace

std::string CEventView::CompleteExtension(const std::string& name) {
    if (name.empty()) return name;
    // Only the file's own name counts: a dot in a directory is no extension.
    const std::size_t slash = name.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (start >= name.size()) return name;
    const bool upper = std::isupper(static_cast<unsigned char>(name[start])) != 0;
    // The first dot of the name decides: "a.b." has an extension already.
    const std::size_t dot = name.find('.', start);
    if (dot == std::string::npos) return name + (upper ? ".QD" : ".qd");
    if (dot == name.size() - 1) return name + (upper ? "QD" : "qd");
    return name;
}

void CEventView::ValidateFileName() {
    if (!IsFrameActive()) return;
    auto* edit = qobject_cast<QLineEdit*>(m_form.GetDlgItem(kFileEdit));
    const std::string typed = edit ? edit->text().toStdString() : m_fileName;
    if (typed.size() > static_cast<std::size_t>(kMaxName)) {
        if (typed.size() >= kPathLimit) {
            m_fileName.clear();
            ShowName();
        }
        return;
    }
    m_fileName = IsBlank(typed) ? std::string() : CompleteExtension(typed);
    ShowName();
    LoadFile(plat::FALSE);
    if (m_frame != nullptr) m_frame->SetStatusText(IDS_STATUS_READY);
}

void CEventView::Refuse(std::uint32_t messageId) {
    ReportError(GetOwnerWindow(), messageId, m_fileName);
    m_fileName.clear();
    ShowName();
}

void CEventView::LoadFile(plat::BOOL force) {
    bool changed = false;
    if (m_openFile && (force || m_openFile->GetPath() != m_fileName)) {
        m_openFile.reset();
        changed = true;
    }
    if (!m_fileName.empty()) {
        if (!m_openFile) {
            // Read only: a file is viewed, never written, so a read-only one can be viewed too.
            m_openFile.reset(new (std::nothrow) CAudioFile(m_fileName.c_str(), this, plat::FALSE));
            changed = true;
            if (!m_openFile) {
                Refuse(IDS_NO_MEMORY);
                return;
            }
        } else {
            m_openFile->CheckExists();
        }
    }
    if (m_openFile) {
        const std::int32_t state = m_openFile->GetState();
        if (state == CAudioFile::kNotFound) {
            Refuse(IDS_SOURCE_NOT_FOUND);
            return;
        }
        if (state != CAudioFile::kCompressed) {
            Refuse(IDS_NOT_QUENDEL_FORMAT);
            return;
        }
        m_openFile->SetCodec(nullptr, plat::FALSE);
        // Without a decoder the file would be drawn as silence.
        if (m_openFile->GetCodec() == nullptr) {
            m_openFile.reset();
            Refuse(IDS_NO_DECODER);
            return;
        }
    }
    const bool encoding = m_frame != nullptr && m_frame->IsEncoding();
    if ((m_redrawRequested || changed) && !encoding) {
        const bool displayOff = m_frame == nullptr || m_frame->IsDisplayOff();
        if (m_openFile && !displayOff && m_panel.GetColumns() != nullptr) {
            m_openFile->DrawSignal(m_panel.GetColumns(), static_cast<unsigned>(m_panel.GetColumnCount()), &m_panel, 0,
                                   plat::FALSE);
            m_panel.SetPosition(-1);
        } else {
            m_panel.Reset(plat::TRUE);
        }
        m_redrawRequested = plat::FALSE;
    }
}
