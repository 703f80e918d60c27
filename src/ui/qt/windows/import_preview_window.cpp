#include "ui/qt/windows/import_preview_window.h"

#include "core/services/import_service.h"

#include <QColor>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace import_preview_window {

namespace {

const QColor MARKED_BACKGROUND(0xfe, 0xca, 0xca);
const QColor MARKED_TEXT(0x7f, 0x1d, 0x1d);

// The rows as cells, duplicates red. Items are made with repaints and
// sorting off, so a file of many thousand rows fills at once.
int fill_table(QTableWidget* table, const std::vector<import_service::ImportAnalysisEntry>& rows) {
    QStringList headers;
    for (const char* text : excel_service::COLUMNS)
        headers << QString::fromLatin1(text);
    table->setUpdatesEnabled(false);
    table->setSortingEnabled(false);
    table->setColumnCount(static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setRowCount(static_cast<int>(rows.size()));
    int duplicates = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const import_service::ImportAnalysisEntry& entry = rows[r];
        if (entry.is_duplicate)
            ++duplicates;
        for (size_t c = 0; c < entry.row.size(); ++c) {
            auto* item = new QTableWidgetItem(excel_service::date_text(entry.row[c]));
            item->setFlags(Qt::ItemIsEnabled);
            if (entry.is_duplicate) {
                // A light red with a dark red ink: the pair reads the same in
                // every look, whatever the look's text colour.
                item->setBackground(MARKED_BACKGROUND);
                item->setForeground(MARKED_TEXT);
            }
            table->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    table->setUpdatesEnabled(true);
    return duplicates;
}

} // namespace

void open_import_preview(QWidget* parent, const std::vector<excel_service::ImportRow>& data,
                         const std::function<void()>& confirm_callback,
                         const QSet<QString>& existing_numbers) {
    // Owned by the parent, and deleted here once closed (unless the parent
    // went first).
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("import_preview"));
    dialog->setWindowTitle(QStringLiteral("Предпросмотр импорта"));
    dialog->resize(900, 500);

    auto* layout = new QVBoxLayout(dialog);
    auto* hint = new QLabel(QStringLiteral("Красные строки — дубликаты (не будут импортированы)"));
    hint->setObjectName(QStringLiteral("preview_hint"));
    layout->addWidget(hint);

    auto* table = new QTableWidget();
    table->setObjectName(QStringLiteral("preview_table"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(table);
    const int duplicates =
        fill_table(table, import_service::analyze_import_data(data, existing_numbers));

    auto* counts = new QLabel(QStringLiteral("Всего: %1 | Дубликаты: %2")
                                  .arg(static_cast<qsizetype>(data.size()))
                                  .arg(duplicates));
    counts->setObjectName(QStringLiteral("preview_counts"));
    layout->addWidget(counts);

    auto* buttons = new QHBoxLayout();
    auto* import_button = new QPushButton(QStringLiteral("Импортировать"));
    import_button->setObjectName(QStringLiteral("btn_preview_import"));
    auto* cancel_button = new QPushButton(QStringLiteral("Отмена"));
    cancel_button->setObjectName(QStringLiteral("btn_preview_cancel"));
    buttons->addWidget(import_button);
    buttons->addWidget(cancel_button);
    layout->addLayout(buttons);

    QDialog* raw = dialog;
    QObject::connect(import_button, &QPushButton::clicked, raw, [raw, confirm_callback] {
        if (confirm_callback)
            confirm_callback();
        raw->accept();
    });
    QObject::connect(cancel_button, &QPushButton::clicked, raw, &QDialog::reject);
    dialog->exec();
    delete dialog;
}

} // namespace import_preview_window
