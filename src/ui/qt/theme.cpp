#include "ui/qt/theme.h"

#include "core/config/settings.h"
#include "ui/qt/themes/dark.h"
#include "ui/qt/themes/kestro.h"
#include "ui/qt/themes/light.h"
#include "ui/qt/utils/system_theme.h"

#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QWidget>

namespace theme {

namespace {

using system_theme::Answer;

// The theme rule with the desktop's answer already known.
const ThemePalette& table_for(const QString& setting, Answer answer) {
    if (setting == QLatin1String("kestro"))
        return KESTRO_THEME;
    if (setting == QLatin1String("dark"))
        return DARK_THEME;
    if (setting == QLatin1String("light"))
        return LIGHT_THEME;
    if (setting == QLatin1String("system"))
        return answer == Answer::Dark ? DARK_THEME : LIGHT_THEME;
    return KESTRO_THEME;
}

bool dark_for(const QString& setting, Answer answer) {
    if (setting == QLatin1String("system"))
        return answer == Answer::Dark;
    return setting == QLatin1String("dark") || setting == QLatin1String("kestro");
}

// Only "system" needs the desktop's answer; the others never ask.
Answer answer_for(const QString& setting) {
    return setting == QLatin1String("system") ? system_theme::query() : Answer::None;
}

struct PaletteRole {
    QPalette::ColorRole role;
    QColor dark;
    QColor light;
};

const PaletteRole kPaletteRoles[] = {
    {QPalette::Window, QColor(24, 24, 28), QColor(245, 247, 250)},
    {QPalette::WindowText, QColor(240, 240, 245), QColor(25, 25, 30)},
    {QPalette::Base, QColor(30, 30, 36), QColor(255, 255, 255)},
    {QPalette::AlternateBase, QColor(38, 38, 44), QColor(245, 245, 248)},
    {QPalette::Text, QColor(240, 240, 245), QColor(25, 25, 30)},
    {QPalette::Button, QColor(38, 38, 44), QColor(255, 255, 255)},
    {QPalette::ButtonText, QColor(240, 240, 245), QColor(25, 25, 30)},
    {QPalette::Highlight, QColor(80, 100, 140, 70), QColor(0, 0, 0, 0)},
    {QPalette::HighlightedText, QColor(255, 255, 255), QColor(0, 0, 0)},
};

// A fresh palette: a role not listed resolves to Qt's default (the
// platform's palette), whatever palette was installed before.
void install_palette(QApplication&, bool dark) {
    QPalette palette;
    for (const PaletteRole& entry : kPaletteRoles)
        palette.setColor(entry.role, dark ? entry.dark : entry.light);
    QApplication::setPalette(palette);
}

// The accents by look: the dark looks keep the bright shades, the light
// look takes darker shades of the same hues.
struct Accents {
    const char* format;
    const char* taken;
    const char* free;
    const char* email;
    const char* active;
    const char* active_icon;
};
constexpr Accents DARK_ACCENTS{"#fb923c", "#ef4444", "#22c55e", "#facc15", "#ffffff", "#c084fc"};
constexpr Accents LIGHT_ACCENTS{"#c2410c", "#b91c1c", "#15803d", "#a16207", "#7e22ce", "#7e22ce"};

} // namespace

const char* accent_color(const ThemePalette& palette, Accent accent) {
    const Accents& accents = &palette == &LIGHT_THEME ? LIGHT_ACCENTS : DARK_ACCENTS;
    switch (accent) {
    case Accent::format:
        return accents.format;
    case Accent::taken:
        return accents.taken;
    case Accent::free:
        return accents.free;
    case Accent::email:
        return accents.email;
    case Accent::active:
        return accents.active;
    case Accent::active_icon:
        return accents.active_icon;
    }
    return accents.format;
}

QString accent_color(Accent accent) {
    return QString::fromLatin1(accent_color(current_palette(), accent));
}

QString muted_icon_color() {
    return QString::fromUtf8(current_palette().text_secondary);
}

QString check_label_style(Accent accent) {
    return QStringLiteral("color: %1; font-size: 11px; padding-left: 6px;")
        .arg(accent_color(accent));
}

const ThemePalette& palette_for(const QString& setting) {
    return table_for(setting, answer_for(setting));
}

const ThemePalette& current_palette() {
    return palette_for(settings::get_theme());
}

bool is_dark(const QString& setting) {
    return dark_for(setting, answer_for(setting));
}

void apply_dark_palette(QApplication& app) {
    install_palette(app, true);
}

void apply_light_palette(QApplication& app) {
    install_palette(app, false);
}

void use_program_style() {
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStringLiteral("Fusion"));
}

namespace {

// Choosing a style, and setting or removing the style sheet (which chooses
// one), puts back the fonts the platform sets for single classes (Windows:
// item views and their headers, menus, tool tips, message boxes), and the
// widgets polished meanwhile take them, without the families the program
// carries. The application's font is made every widget's again.
void keep_application_font() {
    QApplication::setFont(QApplication::font()); // no class named: drops the others
    QEvent change(QEvent::ApplicationFontChange);
    for (QWidget* widget : QApplication::allWidgets())
        QApplication::sendEvent(widget, &change);
}

} // namespace

void apply_theme(QApplication& app) {
    app.setStyleSheet(QString());
    use_program_style();
    const QString setting = settings::get_theme();
    // The installed look lasts until the next theme choice, so it must not be
    // built from an answer that painting reused from a moment ago.
    system_theme::forget_recent_answer();
    // One answer for both choices, so the palette and the sheet agree.
    const Answer answer = answer_for(setting);
    if (dark_for(setting, answer))
        apply_dark_palette(app);
    else
        apply_light_palette(app);
    app.setStyleSheet(build_qss(table_for(setting, answer)));
    keep_application_font();
}

} // namespace theme
