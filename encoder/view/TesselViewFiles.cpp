// The encoding view's source and destination objects: opening a source file (the raw-format question, the
// codec of a compressed source, the drawing), opening a destination file (its description taken over and its
// signal drawn), and the live source and server stream a run makes.
#include <QComboBox>
#include <cerrno>
#include <filesystem>
#include <new>
#include <unistd.h>

#include "codecs/CodecDll.h"
#include "core/DecimalText.h"
#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "dialogs/SourceFormatWnd.h"
#include "live/LiveInput.h"
#include "server/ServerStream.h"
#include "sources/AudioFile.h"
#include "sources/SameFileRewrite.h"
#include "ui/commands/CommandIds.h"
#include "view/PathRules.h"
#include "view/TesselView.h"
#include "view/ViewFrame.h"

namespace {

constexpr char kZeroPercent[] = "  0% ";

} // namespace

void CTesselView::CopyDescriptionFrom(CAudioFile* file) {
    if (file == nullptr || !ReadForm()) return;
    m_title = file->GetTitle();
    m_author = file->GetAuthor();
    m_copyright = file->GetCopyright();
    m_selectiveRecord = file->IsSelectiveRecord();
    m_velluto = file->IsVelluto();
    WriteForm();
}

// Makes the chosen codec one that decodes the compressed source, moving the compression list when
// needed. When no such codec is found, the error is reported and the source is marked kReported.
void CTesselView::AdoptSourceCodec() {
    if (!m_pSource) return;
    const std::uint16_t flavor = m_pSource->GetCodecFlavor();
    const char* id = m_pSource->GetCodecId();
    // A codec fits only when both its flavor and its codec id match the source's.
    const auto fits = [&](const CCodecDll* codec) {
        return codec != nullptr && codec->GetFlavor() == flavor && codec->MatchesCodecId(id);
    };
    // This is taken before the list can change, and it decides below whether a search by flavor
    // alone is tried.
    const bool sameFlavor = m_pCodec != nullptr && m_pCodec->GetFlavor() == flavor;
    if (!fits(m_pCodec)) {
        // Of a flavor two plug-ins share, the one the source's codec id names decodes it; with none named,
        // a source of another flavor still takes the first of its flavor.
        int position = CodecPosition(flavor, id);
        if (position < 0 && !sameFlavor) position = CodecPosition(flavor);
        if (position >= 0) {
            m_comboCompression->setCurrentIndex(position);
            WriteForm();
            OnSelchangeCompression();
        }
    }
    // The test is asked again after the selection handler has run, so the verdict is on whatever
    // codec the list's new entry leaves.
    if (!fits(m_pCodec)) {
        ReportError(m_hwnd, IDS_NO_DECODER);
        // The source is marked kReported so that OpenSourceFile's drawing step, which skips
        // reported sources, deletes it instead.
        m_pSource->SetState(CAudioFile::kReported);
        return;
    }
    m_pSource->SetCodec(m_pCodec, plat::FALSE);
    WriteForm();
    CopyDescriptionFrom(m_pSource.get());
}

// Opens m_sourcePath when no source is open or the open one has another path, and asks for the raw
// format when the file cannot be read otherwise. On a new source or a forced call it sets the
// playback filter and draws the signal. The return value says whether a source remains open.
plat::BOOL CTesselView::OpenSourceFile(plat::BOOL force) {
    // A source of another path is dropped first, so the block below opens the new one.
    if (m_pSource && m_pSource->GetPath() != m_sourcePath) {
        DeleteSource();
        ResetSourceItems();
    }
    m_form->repaint();
    // A path of only spaces and tabs opens nothing.
    if (!m_pSource && !IsBlank(m_sourcePath, " \t")) {
        // Because of nothrow, a failed allocation leaves the pointer null and is reported rather
        // than thrown.
        m_pSource.reset(new (std::nothrow) CAudioFile(m_sourcePath.c_str(), this, plat::FALSE));
        if (!m_pSource) {
            ReportError(m_hwnd, IDS_NO_MEMORY);
            return plat::FALSE;
        }
        const std::int32_t state = m_pSource->GetState();
        // For a file of no known layout, the user is asked for rate, resolution and format until
        // SetPcmFormat accepts them or the dialog is dismissed.
        if (state == CAudioFile::kNotUsable) {
            bool accepted = false;
            while (!accepted) {
                CSourceFormatDlg dialog(this, m_pSettings, ExtensionOf(m_sourcePath));
                if (dialog.DoModal() != ID_OK) break;
                // A negative rate is clamped to 0 before the unsigned cast, so -5 gives 0 rather
                // than a huge rate.
                const unsigned rate = static_cast<unsigned>(std::max(0, ParseDecimalInt(dialog.m_rateText.c_str())));
                const int bits = dialog.m_resolution == 0 ? 8 : 16;
                const int format = dialog.m_formatIndex == 0   ? CAudioFile::kPcm
                                   : dialog.m_formatIndex == 1 ? CAudioFile::kMuLaw
                                                               : CAudioFile::kReported;
                accepted = m_pSource->SetPcmFormat(rate, bits, format) != plat::FALSE;
            }
            // When the dialog is dismissed, the source is marked kReported, so the step below
            // deletes it.
            if (!accepted) m_pSource->SetState(CAudioFile::kReported);
        } else if (state == CAudioFile::kCompressed) {
            m_sourceIsCompressed = plat::TRUE;
            AdoptSourceCodec();
        } else if (state == CAudioFile::kNotFound) {
            ReportError(m_hwnd, IDS_SOURCE_NOT_FOUND, m_sourcePath);
        }
        // Every newly opened source, usable or not, goes through the step below.
        force = plat::TRUE;
    }
    // A compressed source gets filter 2 with the display on, or else filter 0 with playing while
    // encoding switched off. An uncompressed source keeps its filter unless it is 0 or the display
    // is off, in which case it gets 1. SelectPlaybackFilter then shows 2 as the second entry and 0
    // as none.
    if (force) {
        if (m_sourceIsCompressed) {
            if (DisplayOn()) {
                m_playbackFilter = 2;
            } else {
                m_playbackFilter = 0;
                if (ReadForm()) {
                    m_playWhileEncoding = plat::FALSE;
                    WriteForm();
                }
            }
            SelectPlaybackFilter();
            OnSelchangePlaybackFilter();
            UpdateControls();
        } else if (m_playbackFilter == 0 || !DisplayOn()) {
            m_playbackFilter = 1;
            SelectPlaybackFilter();
            OnSelchangePlaybackFilter();
            UpdateControls();
        }
        // A missing pointer counts as not found, so the else branch tidies up.
        const std::int32_t state = m_pSource ? m_pSource->GetState() : CAudioFile::kNotFound;
        if (m_pSource && state != CAudioFile::kNotFound && state != CAudioFile::kReported) {
            std::string length;
            m_pSource->FormatLength(length, plat::FALSE);
            m_inputPanel.AddField(LoadString(IDS_FIELD_CLIP_LENGTH), length.c_str());
            // The drawing state brackets the draw, and while it lasts UpdateControls keeps some
            // controls disabled. The length field is added whether or not the display is on.
            SetDrawingSignal(plat::TRUE);
            if (DisplayOn()) {
                m_pSource->DrawSignal(m_inputPanel.GetColumns(), static_cast<unsigned>(m_inputPanel.GetColumnCount()),
                                      &m_inputPanel, 0, plat::FALSE);
            }
            m_inputPanel.SetPosition(-1);
            SetDrawingSignal(plat::FALSE);
        } else {
            ResetSourceItems();
            DeleteSource();
        }
    }
    return m_pSource ? plat::TRUE : plat::FALSE;
}

// The new file is written beside the destination and renamed over it: its directory must take new files too.
bool CTesselView::DestinationWritable(plat::BOOL* refusedLink) const {
    return MayReplaceFile(m_destinationPath, refusedLink);
}

// Opens m_destinationPath as the destination, or rechecks the one already open. A forced call or a
// changed path reopens it. m_shownFlavor holds the flavor last recorded as shown, so the same
// drawing is not repeated.
void CTesselView::OpenDestinationFile(plat::BOOL force) {
    if (m_pDestination && (force || m_pDestination->GetPath() != m_destinationPath)) {
        m_pDestination.reset();
        // The flavor is reset to 0 so that the next matching codec draws again.
        m_shownFlavor = 0;
        ResetDestinationItems(plat::TRUE);
    }
    if (!m_pDestination) {
        // An existing file is only looked at here: one the user may read but not write is still shown. Another
        // user's link is left to the destination's own refusal, which opens nothing.
        const char* path = m_destinationPath.c_str();
        // An existing file with read but no write permission gives readOnly true. A missing file
        // fails the F_OK test and gives false.
        const bool readOnly =
            !IsRefusedLink(m_destinationPath) && ::access(path, F_OK) == 0 && ::access(path, W_OK) != 0;
        m_pDestination.reset(new (std::nothrow) CAudioFile(path, this, readOnly ? plat::FALSE : plat::TRUE));
        if (!m_pDestination) {
            ReportError(m_hwnd, IDS_NO_MEMORY);
            // When memory runs out, the path is cleared in the form as well.
            m_destinationPath.clear();
            WriteForm();
            return;
        }
    } else {
        m_pDestination->CheckExists();
    }
    // The codecs count as the same only when the destination is compressed with both the chosen
    // codec's flavor and its codec id.
    const bool sameCodec = m_pCodec != nullptr && m_pDestination->GetState() == CAudioFile::kCompressed &&
                           m_pDestination->GetCodecFlavor() == m_pCodec->GetFlavor() &&
                           m_pCodec->MatchesCodecId(m_pDestination->GetCodecId());
    // The description is not taken while a run is being prepared or in batch mode, where the
    // form's values, such as those ApplyBatchSettings read, must stand.
    if (sameCodec && !m_engine.IsPreparingRun() && !m_frame.IsBatchMode()) CopyDescriptionFrom(m_pDestination.get());
    if (!DisplayOn()) return;
    // Any other destination clears its items and records the current codec's flavor, or 0 without
    // a codec, as the one shown.
    if (!sameCodec) {
        ResetDestinationItems(plat::FALSE);
        m_shownFlavor = m_pCodec != nullptr ? m_pCodec->GetFlavor() : 0;
        return;
    }
    m_pDestination->SetCodec(m_pCodec, plat::FALSE);
    // Nothing is redrawn when this flavor is already shown or while encoding.
    if (m_pCodec->GetFlavor() == m_shownFlavor || m_frame.IsEncoding()) return;
    m_shownFlavor = m_pCodec->GetFlavor();
    // A destination that is also the source is not drawn, and nothing is drawn while a cancelled
    // drawing's status is kept.
    if (m_sourcePath != m_destinationPath && !m_keepStatus) DrawDestination();
}

// Uses the same drawing bracket as the source, but on the output panel.
void CTesselView::DrawDestination() {
    SetDrawingSignal(plat::TRUE);
    m_pDestination->DrawSignal(m_outputPanel.GetColumns(), static_cast<unsigned>(m_outputPanel.GetColumnCount()),
                               &m_outputPanel, 0, plat::TRUE);
    m_outputPanel.SetPosition(-1);
    SetDrawingSignal(plat::FALSE);
}

// Replaces the source with a live input at the form's rate text and 8 or 16 bits. Playing while
// encoding is switched off, and the input panel gets a recording-buffers field whose handle is
// kept in m_fields.
plat::BOOL CTesselView::OpenLiveSource() {
    if (!ReadForm()) return plat::FALSE;
    DeleteSource();
    // ReadForm above has just saved the rate text into m_sampleRateText.
    const int rate = ParseDecimalInt(m_sampleRateText.c_str());
    const int bits = m_resolution == 0 ? 8 : 16;
    m_pSource.reset(new (std::nothrow) CLiveInput(rate, bits, this));
    if (!m_pSource) {
        ReportError(m_hwnd, IDS_NO_MEMORY);
        return plat::FALSE;
    }
    // A live input that comes back in the kReported state is released, and no error is reported
    // here.
    if (m_pSource->GetState() == CAudioFile::kReported) {
        m_pSource.reset();
        return plat::FALSE;
    }
    m_playWhileEncoding = plat::FALSE;
    WriteForm();
    UpdateControls();
    ResetSourceItems();
    m_fields.recordingBuffers = m_inputPanel.AddField(LoadString(IDS_FIELD_RECORDING_BUFFERS), kZeroPercent);
    return plat::TRUE;
}

// Replaces the destination with a server stream to the form's host, port, stream name and
// password, and drops it again if it comes back kReported. The sending-buffers field goes to the
// output panel when the display is on, and to the input panel otherwise.
plat::BOOL CTesselView::OpenServerDestination() {
    if (!ReadForm()) return plat::FALSE;
    m_pDestination.reset();
    m_pDestination.reset(new (std::nothrow)
                             CServerStream(m_host.c_str(), m_port, m_streamName.c_str(), m_password.c_str(), this));
    if (!m_pDestination) {
        ReportError(m_hwnd, IDS_NO_MEMORY);
        return plat::FALSE;
    }
    if (m_pDestination->GetState() == CAudioFile::kReported) {
        m_pDestination.reset();
        return plat::FALSE;
    }
    ResetDestinationItems(plat::FALSE);
    CProgressWnd& panel = DisplayOn() ? m_outputPanel : m_inputPanel;
    m_fields.sendingBuffers = panel.AddField(LoadString(IDS_FIELD_SENDING_BUFFERS), kZeroPercent);
    return plat::TRUE;
}
