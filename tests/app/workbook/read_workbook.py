"""Prints the cells of every sheet of an .xlsx workbook as JSON, read with openpyxl.

Usage: read_workbook.py WORKBOOK
Output: {"sheets": [{"name": ..., "rows": [[{"value": str|null, "type": ..., "format": ...}, ...], ...],
                      "charts": [{"kind": "barChart", "direction": "bar"|"col"|null,
                                  "series": [{"categories": "统计!$A$2:$A$5", "values": ...}]}]}]}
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


def reference(data):
    """The cell range a chart's categories or values come from, or None."""
    if data is None:
        return None
    for kind in ("numRef", "strRef"):
        ref = getattr(data, kind, None)
        if ref is not None:
            return ref.f
    return None


def chart_json(chart):
    return {
        "kind": chart.tagname,
        "direction": getattr(chart, "barDir", None),
        "series": [{"categories": reference(s.cat), "values": reference(s.val)} for s in chart.series],
    }


def main():
    workbook = openpyxl.load_workbook(sys.argv[1])
    sheets = []
    for sheet in workbook.worksheets:
        rows = [[cell_json(cell) for cell in row] for row in sheet.iter_rows()]
        charts = [chart_json(chart) for chart in sheet._charts]
        sheets.append({"name": sheet.title, "rows": rows, "charts": charts})
    json.dump({"sheets": sheets}, sys.stdout)


if __name__ == "__main__":
    main()
