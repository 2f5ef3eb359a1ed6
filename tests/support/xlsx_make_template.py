#!/usr/bin/python3
"""Writes a template workbook for the tests of the template merger.

    xlsx_make_template.py OUT KIND

KIND "basic": a sheet "Deckblatt" with a bold title, a formula and a global name "Titel", a sheet
"Daten" with a header row, two rows of old data in Arial 9 (the data cells' own font, which the
written cells must keep) and a print-titles row, and a chartsheet "Diagramm" between them.
KIND "demo": the template workbook of the example definition "Einsatzliste Vorlage": "Deckblatt"
with a title and a formula over the data sheet, "Daten" with a formatted header row and Arial as
the format of its columns.
"""
import sys

import openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.styles import Alignment, Font, PatternFill
from openpyxl.workbook.defined_name import DefinedName


def basic(path):
    book = openpyxl.Workbook()
    cover = book.active
    cover.title = "Deckblatt"
    cover["A1"] = "Einsatzübersicht"
    cover["A1"].font = Font(name="Calibri", size=14, bold=True)
    cover["A2"] = "=1+1"
    book.defined_names.append(DefinedName("Titel", attr_text="Deckblatt!$A$1"))

    data = book.create_sheet("Daten")
    for column, caption in enumerate(["Kino", "Ort", "Umsatz"], start=1):
        cell = data.cell(row=1, column=column, value=caption)
        cell.font = Font(name="Calibri", size=12, bold=True)
        cell.fill = PatternFill("solid", fgColor="FFFF00")
    for row in (2, 3):
        data.cell(row=row, column=1, value="Altes Kino %d" % row).font = Font(name="Arial", size=9, color="1F4E79")
        data.cell(row=row, column=2, value="Altort").font = Font(name="Arial", size=9, color="1F4E79")
        amount = data.cell(row=row, column=3, value=100.5 * row)
        amount.font = Font(name="Arial", size=9, color="1F4E79")
        amount.number_format = "#,##0.00 €"
    data["D2"] = "=C2*2"
    data["D2"].alignment = Alignment(horizontal="right")
    data.column_dimensions["A"].width = 30
    data.print_title_rows = "1:1"

    chart = book.create_chartsheet("Diagramm", 1)
    bars = BarChart()
    bars.add_data(Reference(data, min_col=3, min_row=1, max_row=3), titles_from_data=True)
    chart.add_chart(bars)
    book.active = 0
    book.save(path)


def demo(path):
    book = openpyxl.Workbook()
    cover = book.active
    cover.title = "Deckblatt"
    cover["A1"] = "Einsätze der Beispielkinos"
    cover["A1"].font = Font(name="Calibri", size=18, bold=True, color="1F4E79")
    cover["A3"] = "Anzahl Einsätze"
    cover["B3"] = "=COUNTA(Daten!B:B)-1"
    cover["B3"].font = Font(bold=True)
    cover.column_dimensions["A"].width = 24

    data = book.create_sheet("Daten")
    captions = ["Buchung", "Film", "Von", "Bis", "Status", "Restbetrag"]
    for column, caption in enumerate(captions, start=1):
        header = data.cell(row=1, column=column, value=caption)
        header.font = Font(name="Calibri", size=11, bold=True, color="FFFFFF")
        header.fill = PatternFill("solid", fgColor="1F4E79")
        # the rows the layout writes start from the column's format
        letter = header.column_letter
        data.column_dimensions[letter].font = Font(name="Arial", size=10)
        data.column_dimensions[letter].width = 40 if caption == "Film" else 14
    data.freeze_panes = "A2"
    book.active = 0
    book.save(path)


def main():
    kinds = {"basic": basic, "demo": demo}
    if len(sys.argv) != 3 or sys.argv[2] not in kinds:
        print(__doc__, file=sys.stderr)
        return 2
    kinds[sys.argv[2]](sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
