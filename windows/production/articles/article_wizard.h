// The new-article wizard: asks for the new sales-article number and the factory part it is
// built from, checks both against the article lists, reads the part's factory data and
// gives the editor's prefilled values. It stores nothing.
#pragma once

#include "production/articles/article_edit_values.h"

#include <QString>
#include <optional>

namespace kiv::production {

struct WizardMemory {
    QString lastVa;  // the answers last entered, the next defaults
    QString lastFa;
};

struct WizardPrefill {
    ArticleEditValues values;
    bool hwPinsGreen = false;
};

// The documentation folder's first entry (sub-folder or file) whose name begins with the
// number, as docFolder + name; docFolder alone when there is none.
QString docFolderEntry(const QString& docFolder, const QString& number);

// Runs the wizard's questions through the prompt; nullopt when it ended early. The edit
// buttons are the caller's (disabled around the call).
std::optional<WizardPrefill> runNewArticleWizard(WizardMemory& memory, const QString& docFolder);

} // namespace kiv::production
