#include "ui/qt/windows/forms/phone_code_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace phone_code_box {

namespace {

constexpr char32_t FIRST_REGIONAL_INDICATOR = 0x1F1E6; // A
constexpr char32_t LAST_REGIONAL_INDICATOR = 0x1F1FF;  // Z
const char* const SHOWS_CODES_WHOLE = "_shows_codes_whole";

bool is_regional_indicator(char32_t point) {
    return point >= FIRST_REGIONAL_INDICATOR && point <= LAST_REGIONAL_INDICATOR;
}

// Whether a font draws `flag` as a flag or as two letters would be drawn:
// no wider than twice its height.
bool drawn_fairly(const QString& flag, const QFontMetrics& metrics) {
    const int advance = metrics.horizontalAdvance(flag);
    return advance >= 0 && advance <= 2 * metrics.height();
}

// The list's entries in their shown texts.
class ShownTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = shown_text(option->text, option->fontMetrics);
    }
};

// QComboBox's own option for its painting (a protected member, reached
// through a member pointer).
struct OptionAccess : QComboBox {
    using QComboBox::initStyleOption;
};

// Paints the box as QComboBox does, with the shown text as its label.
class ShownTextPainter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QComboBox*>(watched);
        if (!box || event->type() != QEvent::Paint || box->isEditable())
            return false;
        void (QComboBox::*init)(QStyleOptionComboBox*) const = &OptionAccess::initStyleOption;
        QStylePainter painter(box);
        painter.setPen(box->palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        (box->*init)(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        option.currentText = shown_text(option.currentText, box->fontMetrics());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return true;
    }
};

} // namespace

QString shown_text(const QString& text, const QFontMetrics& metrics) {
    const QList<uint> points = text.toUcs4();
    QString shown;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const auto point = char32_t(points[i]);
        if (i + 1 < points.size() && is_regional_indicator(point) &&
            is_regional_indicator(char32_t(points[i + 1]))) {
            const char32_t pair[] = {point, char32_t(points[i + 1])};
            const QString flag = QString::fromUcs4(pair, 2);
            if (drawn_fairly(flag, metrics)) {
                shown += flag;
            } else {
                for (const char32_t letter : pair)
                    shown += QChar(char16_t(u'A' + (letter - FIRST_REGIONAL_INDICATOR)));
            }
            ++i;
            continue;
        }
        shown += QString::fromUcs4(&point, 1);
    }
    return shown;
}

void show_codes_whole(QComboBox* box) {
    if (box->property(SHOWS_CODES_WHOLE).toBool())
        return;
    box->setProperty(SHOWS_CODES_WHOLE, true);
    box->installEventFilter(new ShownTextPainter(box));
    box->setItemDelegate(new ShownTextDelegate(box));
    // The list is as wide as its widest shown entry needs, never as wide as
    // a wrongly measured flag (the box measures its entries' own texts).
    const QFontMetrics metrics = box->view()->fontMetrics();
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(shown_text(box->itemText(i), metrics)));
    const int margins = 2 * metrics.height() + box->iconSize().width() + 40;
    box->view()->window()->setMaximumWidth(
        std::max({box->view()->minimumWidth(), box->width(), widest + margins}));
}

} // namespace phone_code_box
