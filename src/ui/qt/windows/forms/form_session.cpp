/*
 * Handles what the client and branch forms share while one is open: the starting scroll position
 * and focus, the question before typed data is lost, and the keyboard. When a form reports that it
 * opened, the view is reset and the current state becomes the baseline; later the form's preview
 * values are compared with that baseline. Key presses come through an application-wide event
 * filter, which narrows them to this window's form and panel before handle_key acts. FormPage's
 * mode decides which form is meant, and outside a form mode keys pass untouched.
 */
#include "ui/qt/windows/forms/form_session.h"

#include "ui/qt/utils/dialogs.h"
#include "ui/qt/windows/branches/branches_page.h"
#include "ui/qt/windows/forms/branch_form.h"
#include "ui/qt/windows/forms/client_form.h"
#include "ui/qt/windows/forms/form_page.h"
#include "ui/qt/windows/info_panel/info_panel.h"
#include "ui/qt/windows/pages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

namespace {

// The comparison is by position, so a card field left out here would be invisible to the check for
// typed changes.
QStringList card_values(const InfoCard& card) {
    return {card.name, card.id,     card.number, card.date,     card.branch, card.address,
            card.type, card.phones, card.email,  card.services, card.amount, card.comment};
}

// The widgets below `layout` that take the focus by Tab, in layout order;
// a widget that takes it stands for its own children.
void collect_tab_stops(const QLayout* layout, QList<QWidget*>& stops) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget()) {
            // StrongFocus and WheelFocus include the TabFocus bit, so they match as well; a widget
            // with click focus only is searched for inner stops instead.
            if (widget->focusPolicy() & Qt::TabFocus)
                stops << widget;
            else if (const QLayout* inner = widget->layout())
                collect_tab_stops(inner, stops);
        } else if (const QLayout* inner = item->layout()) {
            collect_tab_stops(inner, stops);
        }
    }
}

// Counts the area itself as inside. isAncestorOf stays within one window, so a popup or dialog
// owned by the area is outside it.
bool inside(const QWidget* area, const QObject* obj) {
    if (!area || !obj || !obj->isWidgetType())
        return false;
    const auto* widget = static_cast<const QWidget*>(obj);
    return widget == area || area->isAncestorOf(widget);
}

bool plain_enter(const QKeyEvent* key) {
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, which is masked out so that both Enter keys act
    // alike.
    return enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool save_keys(const QKeyEvent* key) {
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // Ctrl+S is also tested by itself, so it works whatever the platform binds to Save.
    return (enter && mods == Qt::ControlModifier) || key->matches(QKeySequence::Save) ||
           (key->key() == Qt::Key_S && mods == Qt::ControlModifier);
}

} // namespace

FormSession::FormSession(QWidget& window, const FormObjects& form, FormPage& form_page,
                         InfoPanel& info_panel, ClientForm& client_form, BranchForm& branch_form,
                         const BranchesPage& branches_page, Pages& pages)
    : window(window), form(form), form_page(form_page), info_panel(info_panel),
      client_form(client_form), branch_form(branch_form), branches_page(branches_page),
      pages(pages) {
    // Tab in the comment box moves on; a tab character is never typed there.
    form.input_comment->setTabChangesFocus(true);
    connect(&client_form, &ClientForm::opened, this, [this] { on_form_opened(); });
    connect(&branch_form, &BranchForm::opened, this, [this] { on_form_opened(); });
    connect(form.btn_edit, &QPushButton::clicked, this, [this] { on_edit_button(); });
    // On the application, so keys are seen before the focused widget handles them; eventFilter has
    // to pick out its own.
    qApp->installEventFilter(this);
}

// ---------------------------------------------------------------- opening

void FormSession::on_form_opened() {
    scroll_to_top();
    focus_first_field();
    // Last, once the form has been filled by whoever emitted opened: the values present now are
    // the ones later edits are measured against.
    mark_untouched();
}

void FormSession::scroll_to_top() {
    info_panel.scroll_to_top();
    QScrollArea* area = form.form_scroll_area;
    if (!area)
        return;
    area->verticalScrollBar()->setValue(0);
    area->horizontalScrollBar()->setValue(0);
    // Rows shown or hidden on opening change the range once laid out.
    QTimer::singleShot(0, area, [area] {
        area->verticalScrollBar()->setValue(0);
        area->horizontalScrollBar()->setValue(0);
    });
}

void FormSession::focus_first_field() {
    // The name: the number (or code) above it is proposed by the program.
    form.search_input->clearFocus();
    form.input_name->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- typed changes

QStringList FormSession::form_state() const {
    // Built from the preview card, so an edit that is typed and then undone counts as no change,
    // and so does one the card does not show.
    if (form_page.branch_form_open())
        return card_values(branch_form.branch_preview_card());
    if (form_page.client_form_open())
        return card_values(client_form.preview_card());
    return {};
}

bool FormSession::has_typed_changes() const {
    return form_page.is_form_mode() && form_state() != untouched;
}

// ---------------------------------------------------------------- the edit button

void FormSession::on_edit_button() {
    // One button, two roles: inside a form it clears the fields, outside it opens the selected
    // record for editing.
    if (form_page.is_form_mode()) {
        // The second click of a double click on "Редактировать" lands here.
        if (info_panel.edit_button_just_changed())
            return;
        if (has_typed_changes() &&
            !dialogs::ask_yes_no(&window, QStringLiteral("Очистить форму"),
                                 QStringLiteral("Очистить форму? Введённые данные будут "
                                                "потеряны.")))
            return;
        client_form.clear_client_form();
        // The cleared form is the new baseline; otherwise leaving it at once would ask about data
        // already given up.
        mark_untouched();
        focus_first_field();
        return;
    }
    if (pages.page_mode() == PageMode::branches) {
        if (const std::optional<QString> code = branches_page.get_selected_branch_code())
            branch_form.open_branch_edit(*code);
        return;
    }
    client_form.open_edit_from_info();
}

void FormSession::leave_form() {
    if (!form_page.is_form_mode())
        return;
    // The question comes only when something would be lost; answering no keeps the form open as it
    // is.
    if (has_typed_changes() &&
        !dialogs::ask_yes_no(&window, QStringLiteral("Закрыть форму"),
                             QStringLiteral("Закрыть форму без сохранения? Введённые данные "
                                            "будут потеряны.")))
        return;
    client_form.cancel_client_form();
}

// ---------------------------------------------------------------- keyboard

QList<QWidget*> FormSession::tab_chain() const {
    // Collected anew for each Tab press, so rows added or removed at run time are in the right
    // place.
    QList<QWidget*> chain;
    if (form.form_scroll_area && form.form_scroll_area->widget() &&
        form.form_scroll_area->widget()->layout())
        collect_tab_stops(form.form_scroll_area->widget()->layout(), chain);
    else if (form.page_add->layout())
        collect_tab_stops(form.page_add->layout(), chain);
    // The buttons may lie outside the scrolled part; they are then put at the end, and the
    // contains test keeps them from appearing twice.
    for (QWidget* button :
         {static_cast<QWidget*>(form.btn_cancel), static_cast<QWidget*>(form.btn_save)})
        if (button && !chain.contains(button))
            chain << button;
    return chain;
}

void FormSession::move_focus(bool forward) {
    const QList<QWidget*> chain = tab_chain();
    if (chain.isEmpty())
        return;
    const QWidget* focused = QApplication::focusWidget();
    qsizetype at = -1;
    // The focus may sit on a child of a stop, such as the line edit of an editable combo box, so
    // the stop containing it is searched for.
    for (qsizetype i = 0; i < chain.size(); ++i)
        if (inside(chain[i], focused)) {
            at = i;
            break;
        }
    const qsizetype count = chain.size();
    for (qsizetype step = 1; step <= count; ++step) {
        // Wraps at both ends; the added count keeps the remainder from being negative. With 4
        // stops, going back from 0 gives (-1 + 4) % 4 = 3. When the focus is on no stop, forward
        // starts at 0 and backward at 3.
        const qsizetype i = at < 0 ? (forward ? step - 1 : count - step)
                                   : ((at + (forward ? step : -step)) % count + count) % count;
        QWidget* next = chain[i];
        // Hidden and disabled stops are skipped here, not in tab_chain; the loop ends after one
        // full round, so it stops even if none can take the focus.
        if (!next->isVisibleTo(form.page_add) || !next->isEnabled())
            continue;
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        if (form.form_scroll_area && form.form_scroll_area->isAncestorOf(next))
            form.form_scroll_area->ensureWidgetVisible(next);
        return;
    }
}

bool FormSession::handle_key(QKeyEvent* key) {
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Shift+Tab usually arrives as Key_Backtab, but Key_Tab with Shift is taken as backward
        // too.
        move_focus(key->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        return true;
    }
    if (save_keys(key)) {
        // click() does nothing on a disabled button, yet the key is still consumed.
        form.btn_save->click();
        return true;
    }
    if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        leave_form();
        return true;
    }
    // Enter presses only a focused push button; elsewhere it falls through to the field, so the
    // comment box still gets its line break.
    if (plain_enter(key)) {
        if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget())) {
            button->click();
            return true;
        }
    }
    return false;
}

bool FormSession::eventFilter(QObject* obj, QEvent* event) {
    // The widget test also guards the cast below. Returning false lets the event go on to its
    // receiver, while true from handle_key ends it here.
    if (event->type() != QEvent::KeyPress || !form_page.is_form_mode() || !obj->isWidgetType())
        return false;
    // Keys typed in the form, in the panel beside it, or with the focus on
    // no field of the window; never those of a popup list or a dialog.
    const auto* widget = static_cast<QWidget*>(obj);
    if (widget->window() != &window)
        return false;
    if (!(inside(form.page_add, obj) || inside(form.info_panel, obj) || widget == &window))
        return false;
    return handle_key(static_cast<QKeyEvent*>(event));
}
