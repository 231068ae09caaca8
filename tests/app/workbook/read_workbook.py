"""Prints the cells of every sheet of an .xlsx workbook as JSON, read with openpyxl.

Usage: read_workbook.py WORKBOOK
Output: {"sheets": [{"name": ..., "rows": [[{"value": str|null, "type": ..., "format": ...}, ...], ...]}]}
A value is given as text exactly as stored; numbers would show up with type "n".
"""

import json
import sys

import openpyxl


def cell_json(cell):
    value = cell.value
    if value is not None and not isinstance(value, str):
        value = repr(value)
    return {"value": value, "type": cell.data_type, "format": cell.number_format}


def main():
    workbook = openpyxl.load_workbook(sys.argv[1])
    sheets = []
    for sheet in workbook.worksheets:
        rows = [[cell_json(cell) for cell in row] for row in sheet.iter_rows()]
        sheets.append({"name": sheet.title, "rows": rows})
    json.dump({"sheets": sheets}, sys.stdout)


if __name__ == "__main__":
    main()
