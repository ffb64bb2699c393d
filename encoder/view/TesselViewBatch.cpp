// The encoding view prepared for a batch run: destination File, the command line's source, then the settings
// file's keys in their order.
#include <QComboBox>
#include <cstdio>

#include "batch/BatchKeys.h"
#include "batch/ProfileFile.h"
#include "batch/WholeCharacters.h"
#include "codecs/CodecDll.h"
#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "ui/dialogs/Unattended.h"
#include "view/TesselView.h"
#include "view/ViewFrame.h"

static_assert(BatchKey::kTextLimit < CTesselView::kTextLimit, "the form takes what a batch run takes");

namespace {

// A text longer than a batch run takes is cut to whole characters, and said, so that a script still gets
// its file.
std::string ReadKey(const CProfileFile& profile, const char* key) {
    char buffer[BatchKey::kTextBufferSize] = {};
    profile.GetString(BatchKey::kSection, key, buffer, sizeof buffer);
    std::string text = buffer;
    if (text.size() > BatchKey::kTextLimit) {
        text.resize(WholeCharactersWithin(text, BatchKey::kTextLimit));
        std::fprintf(stderr, "encoder: %s of settings file %s is longer than %u bytes: its first %zu are used\n", key,
                     profile.GetPath().c_str(), BatchKey::kTextLimit, text.size());
    }
    return text;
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
        const int flavor = profile->GetInt(BatchKey::kSection, BatchKey::kCompression, BatchKey::kCompressionDefault);
        // A compressed source's frames are copied as they are: only the codec that coded them describes them,
        // so the key (or its default) does not relabel them.
        const bool copied = m_pSource != nullptr && m_pSource->GetState() == CAudioFile::kCompressed && m_pCodec;
        if (!copied) {
            m_flavor = static_cast<std::uint16_t>(flavor);
        } else {
            m_flavor = m_pCodec->GetFlavor();
            const bool named = profile->GetInt(BatchKey::kSection, BatchKey::kCompression, -1) != -1;
            if (named && static_cast<std::uint16_t>(flavor) != m_flavor) {
                std::fprintf(stderr,
                             "encoder: %s of settings file %s is not used: a compressed source keeps its codec\n",
                             BatchKey::kCompression, profile->GetPath().c_str());
            }
        }
        m_playWhileEncoding = ReadFlag(*profile, BatchKey::kPlay, BatchKey::kPlayDefault);
        m_selectiveRecord = ReadFlag(*profile, BatchKey::kSelectiveRecord, BatchKey::kSelectiveRecordDefault);
        m_velluto = ReadFlag(*profile, BatchKey::kVelluto, BatchKey::kVellutoDefault);
        m_playbackFilter = profile->GetInt(BatchKey::kSection, BatchKey::kPlayStream, BatchKey::kPlayStreamDefault);
        WriteForm();
        // The form's own check still stands between the keys and the run.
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
