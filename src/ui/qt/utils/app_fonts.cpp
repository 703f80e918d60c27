#include "ui/qt/utils/app_fonts.h"

#include "core/constants/currencies.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <cstdio>

namespace app_fonts {

namespace {

// The program's signs besides the currency table's: the middle dot between
// amounts, the bullet and the dashes of the card and the previews, the
// ellipsis of cut texts, the guillemets of company names, the warning, tick
// and cross of the checks (with the variation selector some of them carry),
// and the arrows.
const QString OWN_SIGNS = QStringLiteral(u"·•—–…«»⚠\uFE0F✔✖←→↑↓▲▼");

} // namespace

QStringList font_files() {
    return {QStringLiteral(":/fonts/DejaVuSans.ttf"), QStringLiteral(":/fonts/DejaVuSans-Bold.ttf"),
            QStringLiteral(":/fonts/NotoSans-Regular.ttf"),
            QStringLiteral(":/fonts/NotoSansArmenian-Regular.ttf")};
}

QStringList carried_families() {
    static const QStringList families = [] {
        QStringList found;
        for (const QString& file : font_files()) {
            const int id = QFontDatabase::addApplicationFont(file);
            if (id < 0) {
                std::fprintf(stderr, "Kestro: the font %s could not be registered\n",
                             qPrintable(file));
                continue;
            }
            for (const QString& family : QFontDatabase::applicationFontFamilies(id))
                if (!found.contains(family))
                    found << family;
        }
        return found;
    }();
    return families;
}

void install(QApplication&) {
    QFont font = QApplication::font();
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    for (const QString& family : carried_families())
        if (!families.contains(family, Qt::CaseInsensitive))
            families << family;
    font.setFamilies(families);
    // Set with no class named, which also drops the fonts for single classes.
    QApplication::setFont(font);
}

QString program_signs() {
    QString signs;
    for (const currencies::Currency& currency : currencies::CURRENCIES)
        signs += QString::fromUtf8(currency.symbol);
    return signs + OWN_SIGNS;
}

} // namespace app_fonts
