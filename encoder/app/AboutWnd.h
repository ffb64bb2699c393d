// The About box: product name, version lines, copyright and the project's address in one static text.
#pragma once

#include <string>

#include "ui/dialogs/TemplateDialog.h"

inline constexpr char kCopyrightLine[] = "Copyright (C) 1996 The Quendel Team";
inline constexpr char kProjectAddress[] = "https://quendel.example.org/";

class CAboutDlg : public CTemplateDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    std::string m_text;

protected:
    void DoDataExchange(CDataExchange& dx) override;
};
