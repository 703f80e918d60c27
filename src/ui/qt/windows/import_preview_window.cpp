/*
 * Shows what an import would do before it is done and hands the user's decision back through a
 * callback. The dialog asks the caller's plan maker for a plan when it opens and again whenever
 * the update choice is toggled, then fills the table, the branches line and the counts line from
 * that one plan. Nothing is imported here: the import button passes on the state of the check box,
 * and the plan itself stays inside the dialog. The call blocks until the dialog is closed, which
 * is what lets it borrow the sheet by reference.
 */
#include "ui/qt/windows/import_preview_window.h"

#include "ui/qt/windows/components/text_table_model.h"

#include <QCheckBox>
#include <QColor>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace import_preview_window {

namespace {

using import_service::RowStatus;
using sheet_columns::Field;

const QColor REFUSED_BACKGROUND(0xfe, 0xca, 0xca);
const QColor REFUSED_TEXT(0x7f, 0x1d, 0x1d);
const QColor UPDATED_BACKGROUND(0xfd, 0xe6, 0x8a);
const QColor UPDATED_TEXT(0x78, 0x35, 0x0f);
const QColor SAME_BACKGROUND(0xe5, 0xe7, 0xeb);
const QColor SAME_TEXT(0x37, 0x41, 0x51);

// The fields the table shows, in the sheet's column order.
std::vector<Field> shown_fields(const sheet_columns::Layout& layout) {
    std::vector<Field> fields;
    // Columns without a known field are left out, so a table column's position need not be its
    // column in the sheet: if only the second of three is unknown, the third is shown second.
    for (const std::optional<Field>& field : layout.field_of_column)
        if (field)
            fields.push_back(*field);
    return fields;
}

QString status_text(const import_service::PlannedRow& row) {
    switch (row.status) {
    case RowStatus::added:
        return QStringLiteral("Новый");
    case RowStatus::same:
        return QStringLiteral("Без изменений");
    case RowStatus::updated: {
        QStringList changes;
        // An empty side of a change is shown as a dash: a field that was empty and becomes X reads
        // "field: — → X". The three texts go into one arg call, so a "%1" inside a client's data
        // is not taken for a placeholder.
        for (const import_service::FieldChange& change : row.changes)
            changes << QStringLiteral("%1: %2 → %3")
                           .arg(change.field,
                                change.before.isEmpty() ? QStringLiteral("—") : change.before,
                                change.after.isEmpty() ? QStringLiteral("—") : change.after);
        return QStringLiteral("Обновление: ") + changes.join(QStringLiteral("; "));
    }
    // Refused rows leave the switch for the return below it, which gives the function a result on
    // its last path too.
    case RowStatus::refused:
        break;
    }
    // The detail follows in brackets only when there is one: reason R with detail D ends in "R
    // (D)", without it in "R".
    return QStringLiteral("Не будет импортирована: ") + row.reason +
           (row.detail.isEmpty() ? QString() : QStringLiteral(" (") + row.detail + u')');
}

// The rows with their values and what becomes of them; refused rows red,
// updates amber, unchanged rows grey. Each marked kind is a light background
// with a dark ink of its own colour: the pair reads the same in every look,
// whatever the look's text colour.
void fill_table(TextTableModel* model, const import_service::SheetData& sheet,
                const import_service::ImportPlan& plan) {
    // The headers and the cells of each row are both built from this one list, which keeps values
    // under their own captions.
    const std::vector<Field> fields = shown_fields(sheet.layout);
    QStringList headers;
    for (const Field field : fields)
        headers << sheet_columns::field_title(field);
    headers << QStringLiteral("Итог");
    std::vector<QStringList> rows;
    std::vector<TextTableModel::RowLook> looks;
    rows.reserve(plan.rows.size());
    looks.reserve(plan.rows.size());
    // Plan rows and sheet rows are paired by index. Each pass must add exactly one entry to rows
    // and one to looks, or the colours would slide onto other rows.
    for (size_t r = 0; r < plan.rows.size(); ++r) {
        const import_service::PlannedRow& row = plan.rows[r];
        if (r >= sheet.rows.size()) { // a plan row the sheet lacks shows nothing
            rows.emplace_back();
            looks.emplace_back();
            continue;
        }
        QStringList texts;
        for (const Field field : fields)
            texts << excel_service::date_text(sheet_columns::value(sheet.rows[r].values, field));
        // Comes last, after the field values, to stand under the closing "Итог" header.
        texts << status_text(row);
        rows.push_back(std::move(texts));
        switch (row.status) {
        case RowStatus::refused:
            looks.push_back({REFUSED_BACKGROUND, REFUSED_TEXT});
            break;
        case RowStatus::updated:
            looks.push_back({UPDATED_BACKGROUND, UPDATED_TEXT});
            break;
        case RowStatus::same:
            looks.push_back({SAME_BACKGROUND, SAME_TEXT});
            break;
        // New rows get a default look, which keeps the two lists the same length.
        case RowStatus::added:
            looks.emplace_back();
            break;
        }
    }
    // The outcome is the last column: with eight shown fields there are nine headers and its index
    // is 8. Changes of several fields can make this text long.
    model->set_tool_tip_column(static_cast<int>(headers.size()) - 1);
    model->set_rows(headers, std::move(rows), std::move(looks));
}

QString branches_text(const import_service::ImportPlan& plan) {
    // The empty result is also the sign by which the dialog hides the branches line.
    if (plan.branches.empty())
        return {};
    QStringList names;
    for (const import_service::NewBranch& branch : plan.branches)
        names << QStringLiteral("%1 «%2»").arg(branch.code,
                                               json_text::member_text(branch.record, "name"));
    return QStringLiteral("Будут созданы филиалы: ") + names.join(QStringLiteral(", "));
}

} // namespace

QString counts_text(const import_service::ImportPlan& plan, bool update_existing) {
    QString text = QStringLiteral("Всего: %1 | Новые: %2")
                       .arg(static_cast<qsizetype>(plan.rows.size()))
                       .arg(plan.count(RowStatus::added));
    // Without the update choice these two counts are left out, even if the plan holds such rows.
    // With it, ten rows may read "Всего: 10 | Новые: 4 | Обновления: 3 | Без изменений: 2 | Не
    // будут импортированы: 1".
    if (update_existing)
        text += QStringLiteral(" | Обновления: %1 | Без изменений: %2")
                    .arg(plan.count(RowStatus::updated))
                    .arg(plan.count(RowStatus::same));
    return text +
           QStringLiteral(" | Не будут импортированы: %1").arg(plan.count(RowStatus::refused));
}

QString mapping_text(const sheet_columns::Layout& layout) {
    QStringList lines;
    // Without recognised headers the columns are read by position, so the text names the fields of
    // LEGACY_FIELDS in that order and does not look at layout.columns.
    if (!layout.by_header) {
        QStringList fields;
        for (const Field field : sheet_columns::LEGACY_FIELDS)
            fields << sheet_columns::field_title(field);
        lines << QStringLiteral("Столбцы A–H читаются по порядку: ") +
                     fields.join(QStringLiteral(", "));
        return lines.join(u'\n');
    }
    for (const sheet_columns::HeaderColumn& column : layout.columns) {
        // A column is loaded only if it has a field and is not a repeat. A repeated one is
        // reported with that reason, one without a field gets no reason.
        if (column.field && !column.repeated)
            lines << QStringLiteral("«%1» → %2")
                         .arg(column.header, sheet_columns::field_title(*column.field));
        else
            lines << QStringLiteral("«%1» — не будут загружены%2")
                         .arg(column.header, column.repeated
                                                 ? QStringLiteral(" (столбец повторяется)")
                                                 : QString());
    }
    // The entries are joined by " · " into one running text, which the word-wrapping label breaks
    // as its width requires.
    return QStringLiteral("Столбцы файла по заголовкам: ") + lines.join(QStringLiteral(" · "));
}

void open_import_preview(QWidget* parent, const import_service::SheetData& sheet,
                         const PlanMaker& make_plan,
                         const std::function<void(bool update_existing)>& confirm_callback) {
    // Owned by the parent, and deleted here once closed (unless the parent
    // went first).
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("import_preview"));
    dialog->setWindowTitle(QStringLiteral("Предпросмотр импорта"));
    dialog->resize(900, 500);

    auto* layout = new QVBoxLayout(dialog);
    auto* hint = new QLabel(QStringLiteral(
        "Красные строки не будут импортированы, жёлтые обновят клиентов, серые ничего не "
        "изменят; остальные будут добавлены."));
    hint->setObjectName(QStringLiteral("preview_hint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* mapping = new QLabel(mapping_text(sheet.layout));
    mapping->setObjectName(QStringLiteral("preview_mapping"));
    mapping->setWordWrap(true);
    mapping->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(mapping);

    // Starts unchecked, so the first plan is made without updates.
    auto* update = new QCheckBox(
        QStringLiteral("Обновить клиентов, чьи номера уже есть в реестре (поля из файла "
                       "заменят сохранённые, остальные останутся)"));
    update->setObjectName(QStringLiteral("preview_update_existing"));
    layout->addWidget(update);

    // The rows are shown, never chosen or edited.
    auto* table = new QTableView();
    table->setObjectName(QStringLiteral("preview_table"));
    // The table is the model's parent, so the model goes when the dialog takes the table down.
    auto* rows = new TextTableModel(table);
    rows->set_cell_flags(Qt::ItemIsEnabled);
    table->setModel(rows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    // What becomes of the row gets the room that is left.
    table->horizontalHeader()->setStretchLastSection(true);
    // Stretch 1 gives the table the spare height; the labels around it keep to what they need.
    layout->addWidget(table, 1);

    auto* branches = new QLabel();
    branches->setObjectName(QStringLiteral("preview_branches"));
    branches->setWordWrap(true);
    layout->addWidget(branches);

    auto* counts = new QLabel();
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

    // Used for the first fill and for each toggle. The widgets and the plan maker are captured by
    // value, the sheet by reference: it must stay alive until exec returns, which the caller's
    // blocked call ensures.
    const auto show_plan = [=, &sheet] {
        const bool updates = update->isChecked();
        import_service::ImportPlan plan;
        // The plan maker reads the register and may throw. Caught here, the error does not travel
        // through Qt's signal handling; the counts line carries the message and the early return
        // leaves the table and the branches line as they were.
        try {
            plan = make_plan(updates);
        } catch (const std::exception& error) {
            counts->setText(QStringLiteral("Не удалось прочитать реестр: ") +
                            QString::fromUtf8(error.what()));
            return;
        }
        fill_table(rows, sheet, plan);
        const QString created = branches_text(plan);
        branches->setText(created);
        // Shown again as well as hidden: toggling the choice makes a new plan, which may differ in
        // the branches it needs.
        branches->setVisible(!created.isEmpty());
        counts->setText(counts_text(plan, updates));
    };
    // The first fill is called by hand, since toggled is emitted only when the box changes.
    show_plan();
    QObject::connect(update, &QCheckBox::toggled, dialog, show_plan);

    // The handlers take the plain pointer; with the dialog as their context object they are
    // disconnected when it is destroyed.
    QDialog* raw = dialog;
    QObject::connect(import_button, &QPushButton::clicked, raw, [raw, update, confirm_callback] {
        // An empty callback is allowed and the button then only closes the dialog. The callback
        // runs before accept, so the preview is still open while it works.
        if (confirm_callback)
            confirm_callback(update->isChecked());
        raw->accept();
    });
    QObject::connect(cancel_button, &QPushButton::clicked, raw, &QDialog::reject);
    dialog->exec();
    // If the parent was destroyed during exec, the dialog went with it and the QPointer is null;
    // deleting null does nothing.
    delete dialog;
}

} // namespace import_preview_window
