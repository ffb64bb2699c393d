// The "Source File Format" dialog: the sampling rate, sample format and resolution of a source file read as
// raw samples, preselected from the last answer and the file's extension and stored back on OK.
#pragma once

#include <string>

#include "ui/dialogs/TemplateDialog.h"

class CSettings;
class QListWidget;

class CSourceFormatDlg : public CTemplateDialog {
public:
    static constexpr const char* kRates[] = {"8000", "11025", "22050", "44100"};
    static constexpr int kRateCount = 4;
    static constexpr int kFormatCount = 2;

    // settings may be null: the dialog starts from its own defaults and stores nothing. extension: the
    // source file's, without the dot.
    CSourceFormatDlg(QWidget* parent, CSettings* settings, std::string extension);

    // What the caller reads after OK: the rate as typed, format 0 (WAV-style PCM) or 1 (AU-style samples),
    // resolution 0 (8-bit) or 1 (16-bit). Indexes are always within their lists.
    std::string m_rateText;
    int m_formatIndex = 0;
    int m_rateIndex = 0;
    int m_resolution = 0;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnSelchangeSampleRate();

private:
    CSettings* m_settings;
    std::string m_extension;
    QListWidget* m_rateList = nullptr;
    QListWidget* m_formatList = nullptr;
};
