// The "Network Preferences" dialog: the outgoing buffer size, in kilobytes, that a server stream gives the
// server connection library. The value takes effect with the next server stream.
#pragma once

#include <string>

#include "ui/dialogs/TemplateDialog.h"

class CSettings;

class CNetworkPrefsDlg : public CTemplateDialog {
public:
    static constexpr int kMinimum = 2;
    static constexpr int kMaximum = 1024;
    static constexpr int kDefault = 64;

    // settings may be null: the dialog works and stores nothing.
    CNetworkPrefsDlg(QWidget* parent, CSettings* settings);

    // Reads the field's leading number; outside 2 to 1024 (or none) it becomes 64, with message 1107 when
    // report is set. The field then shows the number alone. FALSE when the value was refused.
    plat::BOOL ValidateBufferSize(plat::BOOL report);

    std::string m_bufferSize;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CSettings* m_settings;
};
