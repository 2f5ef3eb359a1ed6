#!/usr/bin/python3
"""Dumps a workbook as JSON for the tests, as a spreadsheet program other than ours reads it.

    xlsx_dump.py WORKBOOK

Prints {"sheets": [...], "active": n, "names": [...]}; every sheet with its name, page header and
footer, print titles, row heights, column widths and its cells: "A1": {"v": value, "t": type,
"fmt": number format, "bold", "size", "font", "fill", "top", "bottom", "valign"}. Formulas come as
their text with "=". Dates are written as ISO text. A workbook openpyxl cannot read exits with 2
and the reason on stderr.
"""
import datetime
import json
import sys

import openpyxl


def colour(fill):
    if fill is None or fill.fill_type != "solid":
        return None
    rgb = fill.fgColor.rgb if fill.fgColor is not None else None
    return rgb[-6:].upper() if isinstance(rgb, str) else None


def cell_entry(cell):
    value = cell.value
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        value = value.isoformat()
    font = cell.font
    return {
        "v": value,
        "t": cell.data_type,
        "fmt": cell.number_format,
        "bold": bool(font.b),
        "size": float(font.sz) if font.sz is not None else None,
        "font": font.name,
        "fill": colour(cell.fill),
        "top": cell.border.top.style if cell.border.top is not None else None,
        "bottom": cell.border.bottom.style if cell.border.bottom is not None else None,
        "valign": cell.alignment.vertical,
    }


def names_of(book):
    names = []
    for defined in book.defined_names.definedName:
        names.append({"name": defined.name, "range": defined.attr_text, "local": defined.localSheetId,
                      "hidden": bool(defined.hidden)})
    for index, sheet in enumerate(book.worksheets):
        titles = sheet.print_title_rows
        if titles:
            names.append({"name": "_xlnm.Print_Titles", "range": titles, "local": index, "hidden": False})
    return names


def sheet_entry(sheet):
    cells = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is not None or cell.has_style:
                cells[cell.coordinate] = cell_entry(cell)
    return {
        "name": sheet.title,
        "header": sheet.oddHeader.center.text or sheet.oddHeader.left.text or sheet.oddHeader.right.text,
        "footer": sheet.oddFooter.center.text or sheet.oddFooter.left.text or sheet.oddFooter.right.text,
        "print_titles": sheet.print_title_rows,
        "heights": {str(k): d.height for k, d in sheet.row_dimensions.items() if d.height is not None},
        "widths": {k: d.width for k, d in sheet.column_dimensions.items() if d.customWidth},
        "max_row": sheet.max_row,
        "max_column": sheet.max_column,
        "cells": cells,
    }


def main():
    try:
        book = openpyxl.load_workbook(sys.argv[1])
    except Exception as error:  # the test shows why the file is no workbook
        print(str(error), file=sys.stderr)
        return 2
    json.dump({"sheets": [sheet_entry(s) for s in book.worksheets], "active": book.index(book.active),
               "names": names_of(book)}, sys.stdout, ensure_ascii=False, default=str)
    return 0


if __name__ == "__main__":
    sys.exit(main())
