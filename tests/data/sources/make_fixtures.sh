#!/bin/sh
# Rebuilds the committed workbook fixtures in tests/data from the flat
# spreadsheets next to this script, with LibreOffice Calc. Building and
# testing never need it: the results are committed.
#
# Needs libreoffice-calc and xvfb: Calc keeps the chosen active sheet only
# when the document has a window, so the files are saved by a small Basic
# macro (fixture_macro.xba) from a Calc running on a virtual screen.
set -e
here=$(cd "$(dirname "$0")" && pwd)
data=$(dirname "$here")
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT

soffice --headless -env:UserInstallation="file://$profile" --terminate_after_init
cp "$here/fixture_macro.xba" "$profile/user/basic/Standard/Module1.xba"

# convert SOURCE TARGET ACTIVE_SHEET_INDEX FILTER
convert() {
    rm -f "$data/$2"
    xvfb-run -a soffice --norestore -env:UserInstallation="file://$profile" \
        "macro:///Standard.Module1.SaveCopy(\"$here/$1\",\"$data/$2\",\"$3\",\"$4\")"
    test -s "$data/$2"
}

convert import_cases.fods import_cases.xlsx 1 "Calc MS Excel 2007 XML"
convert date1904.fods date1904.xlsx 0 "Calc MS Excel 2007 XML"
convert old_format.fods old_format.xls 0 "MS Excel 97"
convert headers_russian.fods headers_russian.xlsx 0 "Calc MS Excel 2007 XML"
convert headers_english.fods headers_english.xlsx 0 "Calc MS Excel 2007 XML"
