// The encoding view prepared for a batch run: destination File, the command line's source, then the settings
// file's keys in their order.
#include <QComboBox>

#include "batch/BatchKeys.h"
#include "batch/ProfileFile.h"
#include "codecs/CodecDll.h"
#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "ui/dialogs/Unattended.h"
#include "view/TesselView.h"
#include "view/ViewFrame.h"

static_assert(BatchKey::kTextLimit == CTesselView::kTextLimit, "a batch run takes what the form takes");

namespace {

std::string ReadKey(const CProfileFile& profile, const char* key) {
    char buffer[BatchKey::kTextBufferSize] = {};
    profile.GetString(BatchKey::kSection, key, buffer, sizeof buffer);
    return buffer;
}

plat::BOOL ReadFlag(const CProfileFile& profile, const char* key, int defaultValue) {
    return profile.GetInt(BatchKey::kSection, key, defaultValue) != 0 ? plat::TRUE : plat::FALSE;
}

} // namespace

plat::BOOL CTesselView::ApplyBatchSettings(const std::string& source, CProfileFile* profile) {
    SelectModeButton(m_tabFileDestination);
    // A settings file refused whole (a typing error in a script, a file far too large) is said, and the run
    // goes on with every key's default: a line, never a box, since a batch run waits for nobody, display or not.
    if (profile != nullptr) {
        if (profile->IsTooLarge()) {
            ReportErrorLine(UnattendedLinePrefix(), IDS_SETTINGS_FILE_TOO_LARGE, profile->GetPath());
        } else if (const std::string why = profile->WhyUnreadable(); !why.empty()) {
            ReportErrorLine(UnattendedLinePrefix(), IDS_SETTINGS_FILE_UNREADABLE, profile->GetPath(), why);
        }
    }
    SetSourceFile(source);
    if (!m_pSource) return plat::FALSE;
    if (profile == nullptr) return plat::TRUE;
    if (ReadForm()) {
        if (profile->GetInt(BatchKey::kSection, BatchKey::kSourceFile, BatchKey::kSourceFileDefault) == 0) {
            SelectModeButton(m_tabLiveSource);
        }
        m_title = ReadKey(*profile, BatchKey::kTitle);
        m_author = ReadKey(*profile, BatchKey::kAuthor);
        m_copyright = ReadKey(*profile, BatchKey::kCopyright);
        m_flavor = static_cast<std::uint16_t>(
            profile->GetInt(BatchKey::kSection, BatchKey::kCompression, BatchKey::kCompressionDefault));
        m_playWhileEncoding = ReadFlag(*profile, BatchKey::kPlay, BatchKey::kPlayDefault);
        m_selectiveRecord = ReadFlag(*profile, BatchKey::kSelectiveRecord, BatchKey::kSelectiveRecordDefault);
        m_velluto = ReadFlag(*profile, BatchKey::kVelluto, BatchKey::kVellutoDefault);
        m_playbackFilter = profile->GetInt(BatchKey::kSection, BatchKey::kPlayStream, BatchKey::kPlayStreamDefault);
        WriteForm();
        // A text longer than the file stores is refused with the form's own check: the run would write
        // another description than the one asked for.
        if (!ReadForm()) return plat::FALSE;
    }
    if (m_pCodec != nullptr && m_pCodec->GetFlavor() != m_flavor) {
        const int position = CodecPosition(m_flavor);
        if (position >= 0) {
            m_comboCompression->setCurrentIndex(position);
        } else {
            // No plug-in of that flavor: the codec chosen so far stays.
            m_flavor = m_pCodec->GetFlavor();
        }
    }
    OnSelchangeCompression();
    UpdateControls();
    return plat::TRUE;
}
