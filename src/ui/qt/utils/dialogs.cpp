/*
 * Asks the user through Qt's standard dialogs unless a replacement function is stored for that
 * kind of question. Each kind has its own slot, a static inside an accessor: the answer functions
 * fill it and the ask functions test it on every call, so a change takes effect at the next
 * question.
 */
#include "ui/qt/utils/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStandardPaths>

namespace dialogs {

namespace {

// Returned by reference, so the same accessor serves for reading and for assigning. The slot
// starts empty, which means the real dialog.
PathAnswer& open_answer() {
    static PathAnswer answer;
    return answer;
}

PathAnswer& save_answer() {
    static PathAnswer answer;
    return answer;
}

YesNoAnswer& yes_no_answer() {
    static YesNoAnswer answer;
    return answer;
}

TextAnswer& text_answer() {
    static TextAnswer answer;
    return answer;
}

PathAnswer& folder_answer() {
    static PathAnswer answer;
    return answer;
}

// A start folder that has since vanished, or a path that names a file, falls back just as an empty
// one does.
QString start_folder(const QString& start) {
    return !start.isEmpty() && QFileInfo(start).isDir() ? start : documents_folder();
}

} // namespace

QString documents_folder() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may name a documents location that does not exist on disk, hence the check.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString ask_open_path(QWidget* parent, const QString& title, const QString& filter,
                      const QString& start) {
    if (open_answer())
        return open_answer()(title);
    return QFileDialog::getOpenFileName(parent, title, start_folder(start), filter);
}

QString ask_folder(QWidget* parent, const QString& title, const QString& start) {
    if (folder_answer())
        return folder_answer()(title);
    return QFileDialog::getExistingDirectory(parent, title, start_folder(start));
}

QString ask_save_path(QWidget* parent, const QString& title, const QString& proposed,
                      const QString& filter) {
    if (save_answer())
        return save_answer()(title);
    // The name is joined to the folder so that the dialog opens there with it filled in: "a.xlsx"
    // becomes "<documents>/a.xlsx".
    return QFileDialog::getSaveFileName(parent, title, QDir(documents_folder()).filePath(proposed),
                                        filter);
}

bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) {
    if (yes_no_answer())
        return yes_no_answer()(title, text);
    // "Нет" is the default: a stray Enter destroys nothing.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> ask_text(QWidget* parent, const QString& title, const QString& label,
                                const QString& initial) {
    if (text_answer())
        return text_answer()(title, label, initial);
    // getText() returns an empty string on cancel, so only this flag tells a cancelled dialog from
    // an empty line that was accepted.
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

void answer_open_path(PathAnswer answer) {
    open_answer() = std::move(answer);
}

void answer_save_path(PathAnswer answer) {
    save_answer() = std::move(answer);
}

void answer_yes_no(YesNoAnswer answer) {
    yes_no_answer() = std::move(answer);
}

void answer_text(TextAnswer answer) {
    text_answer() = std::move(answer);
}

void answer_folder(PathAnswer answer) {
    folder_answer() = std::move(answer);
}

} // namespace dialogs
