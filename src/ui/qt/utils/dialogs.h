#pragma once
// The questions the window asks through standard dialogs: a file to open or
// save, yes or no, a line of text. Each goes through a replaceable function,
// so tests answer without a dialog on screen.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace dialogs {

// Where the file dialogs open: the user's documents folder, or the home
// folder when there is none.
QString documents_folder();
// A file to open, the dialog opening in `start` (the documents folder when
// empty); empty when the user cancels.
QString ask_open_path(QWidget* parent, const QString& title, const QString& filter,
                      const QString& start = {});
// A file to save to, `proposed` (a file name) filled in; empty when the user
// cancels.
QString ask_save_path(QWidget* parent, const QString& title, const QString& proposed,
                      const QString& filter);
// A folder, the dialog opening in `start` (the documents folder when empty);
// empty when the user cancels.
QString ask_folder(QWidget* parent, const QString& title, const QString& start = {});
// A question with Yes and No, No the default button; true for Yes.
bool ask_yes_no(QWidget* parent, const QString& title, const QString& text);
// A line of text, `initial` filled in; no value when the user cancels.
std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                const QString& initial);

// Replacements for tests; an empty function restores the dialog.
using PathAnswer = std::function<QString(const QString& title)>;
using YesNoAnswer = std::function<bool(const QString& title, const QString& text)>;
using TextAnswer = std::function<std::optional<QString>(const QString& title, const QString& label,
                                                        const QString& initial)>;
void answer_open_path(PathAnswer answer);
void answer_save_path(PathAnswer answer);
void answer_yes_no(YesNoAnswer answer);
void answer_text(TextAnswer answer);
void answer_folder(PathAnswer answer);

} // namespace dialogs
