// The source and destination path edits: leaving one commits its path. A commit that leaves the source edit
// by a click on its "Browse..." button shows no box, so an unopenable path is emptied before the chooser opens.
#pragma once

#include <QLineEdit>
#include <functional>

#include "plat/types.h"

class CPathEdit : public QLineEdit {
public:
    // commit: the view's CommitSourcePath or CommitDestinationPath; browse: the side's "Browse..." button.
    CPathEdit(plat::BOOL source, QWidget* parent = nullptr);

    void SetCommit(std::function<void()> commit) { m_commit = std::move(commit); }
    void SetBrowseButton(QWidget* browse) { m_browse = browse; }
    plat::BOOL IsSource() const { return m_isSource; }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    plat::BOOL m_isSource;
    std::function<void()> m_commit;
    QWidget* m_browse = nullptr;
};
