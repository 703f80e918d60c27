#pragma once
// The fonts the program carries for its own signs. The look draws its text in
// the system's font; the signs the program puts on screen besides letters and
// digits (the currency table's signs, the middle dot between amounts, the
// warning, tick and cross of the checks, arrows, dashes) must not depend on
// what that system has: a system font that lacks one sends Qt looking through
// the system's fallback fonts, which on some systems (Wine's font enumeration
// under Qt's GDI font database among them) ends the process. DejaVu Sans, and
// Noto Sans for the few signs DejaVu lacks, are compiled in (":/fonts/",
// assets/fonts with their licences) and come right after the look's family.

#include <QString>
#include <QStringList>

class QApplication;

namespace app_fonts {

// The compiled-in font files, in the order their families are tried.
QStringList font_files();

// Registers the compiled-in fonts with Qt (once; later calls give the same
// answer) and returns their families, in the order they are tried. A font Qt
// refuses is left out (the reason goes to standard error).
QStringList carried_families();

// Makes the application font's family list the look's own family (the
// family of the application font as it is), then the carried families, for
// every widget: the fonts a platform sets for single classes (Windows: item
// views and their headers, menus, tool tips, message boxes) give way to it.
// A later change of style puts those back (theme::use_program_style comes
// first).
void install(QApplication& app);

// Every sign the program draws that is not a letter or a digit of the
// Latin or Cyrillic alphabets: what the carried fonts must hold.
QString program_signs();

} // namespace app_fonts
