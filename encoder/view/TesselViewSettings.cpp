// The encoding view's preferences ("Save Defaults"), "Clear", the selection handlers of its lists, and the
// panels' fields that the source and destination put up.
#include <QComboBox>
#include <QListWidget>
#include <algorithm>

#include "codecs/CodecDll.h"
#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"
#include "sources/AudioFile.h"
#include "view/TesselView.h"
#include "view/ViewFrame.h"

namespace {

// Preference texts come back through a buffer of this size.
constexpr int kPreferenceBuffer = 255;

std::string ReadText(CSettings& settings, int index) {
    // The buffer starts zeroed, so a preference that GetString leaves untouched comes back empty;
    // the text ends at its first zero byte.
    char buffer[kPreferenceBuffer] = {};
    settings.GetString(index, buffer, sizeof buffer);
    return buffer;
}

// Any nonzero stored value counts as TRUE.
plat::BOOL AsBool(int value) { return value != 0 ? plat::TRUE : plat::FALSE; }

} // namespace

void CTesselView::LoadServerAndDescription() {
    CSettings& s = *m_pSettings;
    m_host = ReadText(s, Pref::Host);
    // A missing port falls back to kDefaultPort; the stored int is cast back to unsigned.
    m_port = static_cast<plat::UINT>(s.GetInt(Pref::Port, static_cast<int>(kDefaultPort)));
    m_password = ReadText(s, Pref::Password);
    m_title = ReadText(s, Pref::Title);
    m_author = ReadText(s, Pref::Author);
    m_copyright = ReadText(s, Pref::Copyright);
}

void CTesselView::LoadSettings() {
    if (m_pSettings == nullptr) return;
    CSettings& s = *m_pSettings;
    // Defaults when a preference is missing: file source, no playing, no selective recording,
    // velluto on and playback filter 1.
    m_sourceIsFile = AsBool(s.GetInt(Pref::SourceFile, 1));
    LoadServerAndDescription();
    // The flavor keeps its full 16 bits.
    m_flavor = static_cast<std::uint16_t>(s.GetInt(Pref::Compression, kDefaultFlavor));
    m_playWhileEncoding = AsBool(s.GetInt(Pref::Play, 0));
    m_selectiveRecord = AsBool(s.GetInt(Pref::AllowSaveAs, 0));
    m_velluto = AsBool(s.GetInt(Pref::AllowVellu, 1));
    m_playbackFilter = s.GetInt(Pref::PlayStream, 1);
    // Live input always records 8000 Hz in 16 bits.
    m_sampleRateIndex = 0;
    m_resolution = 1;
}

plat::BOOL CTesselView::SaveSettings() {
    // Without a preferences store, saving counts as success.
    if (m_pSettings == nullptr) return plat::TRUE;
    CSettings& s = *m_pSettings;
    // Every preference is tried, also after one failed.
    const int results[] = {
        s.SetInt(Pref::SourceFile, m_sourceIsFile ? 1 : 0),
        s.SetInt(Pref::DestinationFile, m_destinationIsFile ? 1 : 0),
        s.SetString(Pref::Host, m_host.c_str()),
        s.SetInt(Pref::Port, static_cast<int>(m_port)),
        s.SetString(Pref::Password, m_password.c_str()),
        s.SetString(Pref::Title, m_title.c_str()),
        s.SetString(Pref::Author, m_author.c_str()),
        s.SetString(Pref::Copyright, m_copyright.c_str()),
        s.SetInt(Pref::Compression, m_flavor),
        s.SetInt(Pref::Play, m_playWhileEncoding ? 1 : 0),
        s.SetInt(Pref::AllowSaveAs, m_selectiveRecord ? 1 : 0),
        s.SetInt(Pref::AllowVellu, m_velluto ? 1 : 0),
        s.SetInt(Pref::PlayStream, m_playbackFilter),
        s.SetInt(Pref::SampleRateIndex, m_sampleRateIndex),
        s.SetInt(Pref::BitsPerSample, m_resolution == 0 ? 8 : 16),
    };
    // TRUE only when every call returned 0. The array initialiser makes all fifteen calls in order
    // first, so one failure stops none of the others. Resolution 0 is written as 8 bits and any
    // other value as 16.
    return std::ranges::all_of(results, [](int result) { return result == 0; }) ? plat::TRUE : plat::FALSE;
}

void CTesselView::OnSaveDefaultSettings() {
    // The form is read first so that the values on screen are the ones saved; an unreadable form
    // saves nothing.
    if (!ReadForm()) return;
    if (!SaveSettings()) {
        // On failure the status text stays as it was.
        ReportError(m_hwnd, IDS_DEFAULTS_NOT_SAVED);
        return;
    }
    SetStatus(IDS_STATUS_DEFAULTS_SAVED);
}

void CTesselView::OnClear() {
    if (!ReadForm()) return;
    m_sourcePath.clear();
    m_destinationPath.clear();
    m_streamName.clear();
    DeleteSource();
    m_pDestination.reset();
    ResetSourceItems();
    ResetDestinationItems(plat::FALSE);
    m_shownFlavor = 0;
    // Clear reloads the server and description from the preferences instead of emptying them, and
    // goes back to 8000 Hz in 16 bits; without preferences these stay as they are.
    if (m_pSettings != nullptr) {
        LoadServerAndDescription();
        m_sampleRateIndex = 0;
        m_resolution = 1;
    }
    WriteForm();
    UpdateTitle();
}

void CTesselView::OnSelchangeCompression() {
    if (!ReadForm()) return;
    const int n = m_comboCompression->currentIndex();
    // Starts from the head of the list, the lowest flavor, and keeps it when nothing is selected
    // (-1) or the row has no codec.
    m_pCodec = m_frame.GetCodecList();
    if (n != -1) {
        CCodecDll* codec = CodecAt(n);
        if (codec != nullptr) m_pCodec = codec;
    }
    if (m_pCodec != nullptr) m_flavor = m_pCodec->GetFlavor();
    WriteForm();
    // The destination is reopened with the new codec only when the open destination is the file
    // named on the form.
    if (m_destinationIsFile && !m_destinationPath.empty() && m_pDestination &&
        m_pDestination->GetPath() == m_destinationPath) {
        OpenDestinationFile(plat::FALSE);
    }
    if (!m_keepStatus) SetStatus(IDS_STATUS_READY_TO_ENCODE);
}

void CTesselView::OnSelchangePlaybackFilter() {
    const int selected = m_comboPlaybackFilter->currentIndex();
    // The stored value counts rows from 1: row 0 is stored as 1, row 2 as 3, and no selection as
    // 0. The form is not read or written here.
    m_playbackFilter = selected < 0 ? 0 : selected + 1;
}

void CTesselView::OnSelchangeSampleRate() {
    if (!ReadForm()) return;
    m_sampleRateIndex = m_listSampleRate->currentRow();
    // With no current item (row -1), the previous rate text stays.
    if (QListWidgetItem* item = m_listSampleRate->currentItem()) m_sampleRateText = item->text().toStdString();
    WriteForm();
}

void CTesselView::ResetSourceItems() {
    m_keepStatus = plat::FALSE;
    m_inputPanel.Reset(plat::TRUE);
    m_fields.recordingBuffers = nullptr;
    m_fields.position = nullptr;
    // Without the signal display, the destination's encoding time and sending buffers are on the
    // input panel, so its reset removes them as well.
    if (!DisplayOn()) {
        m_fields.encodingTime = nullptr;
        m_fields.sendingBuffers = nullptr;
    }
}

void CTesselView::ResetDestinationItems(plat::BOOL keepStatus) {
    // With keepStatus TRUE the status flag stays as it was.
    if (!keepStatus) m_keepStatus = plat::FALSE;
    if (DisplayOn()) {
        m_outputPanel.Reset(plat::TRUE);
    } else {
        // Only the three destination fields are removed from the shared input panel, so the
        // source's fields stay shown.
        m_inputPanel.RemoveField(m_fields.encodingTime);
        m_inputPanel.RemoveField(m_fields.sendingBuffers);
        m_inputPanel.RemoveField(m_fields.complete);
    }
    m_fields.encodingTime = nullptr;
    m_fields.sendingBuffers = nullptr;
    m_fields.complete = nullptr;
}
