#!/usr/bin/python3
"""Writes the small workbooks the selection and Plot window tests open.

Run with Debian's python3 (python3-openpyxl): /usr/bin/python3 tests/selection/make_fixtures.py
"""
import os
from openpyxl import Workbook

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def book(path, sheets):
    wb = Workbook()
    wb.remove(wb.active)
    for name, rows in sheets:
        ws = wb.create_sheet(name)
        for row in rows:
            ws.append(row)
    wb.save(os.path.join(HERE, path))


# Two worksheets, Data before Notes.
book("data_notes.xlsx", [
    ("Data", [["Sample", "Q", "F", "L"],
              ["S1", 0.5, 0.3, 0.2],
              ["S2", 0.2, 0.3, 0.5]]),
    ("Notes", [["Comment"], ["collected 2019"]]),
])

# Sheet A: three rows that add up to 1; sheet B: other headers, four rows.
book("two_sheets.xlsx", [
    ("A", [["Group", "Qa", "Fa", "La"],
           ["g1", 0.6, 0.2, 0.2],
           ["g1", 0.2, 0.6, 0.2],
           ["g2", 0.2, 0.2, 0.6]]),
    ("B", [["Site", "Qb", "Fb", "Lb"],
           ["s1", 0.1, 0.5, 0.4],
           ["s2", 0.3, 0.3, 0.4],
           ["s3", 0.4, 0.4, 0.2],
           ["s4", 0.5, 0.25, 0.25]]),
])

# The same sheet before and after an edit saved to disk.
book("changed_before.xlsx", [("Data", [["Q", "F", "L"], [0.5, 0.25, 0.25]])])
book("changed_after.xlsx", [("Data", [["Quartz", "Feldspar", "Lithics", "Group"],
                                       [0.5, 0.25, 0.25, "x"], [0.2, 0.4, 0.4, "y"]])])

# A good sheet and an empty one.
book("with_empty_sheet.xlsx", [
    ("Data", [["Q", "F", "L"], [0.5, 0.25, 0.25]]),
    ("Empty", []),
])

# Sheets for the Plot command.
book("plot_cases.xlsx", [
    # Three series in order of first appearance, one row without a series.
    ("Good", [["Series", "Q", "F", "L"],
              ["A", 0.6, 0.2, 0.2],
              ["B", 0.2, 0.6, 0.2],
              [None, 0.2, 0.2, 0.6],
              ["A", 0.3, 0.3, 0.4],
              ["C", 0.1, 0.1, 0.8]]),
    ("Percent", [["Series", "Q", "F", "L"], ["A", 60, 30, 10]]),
    ("Text", [["Series", "Q", "F", "L"], ["A", 0.6, 0.2, 0.2], ["B", "n/a", 0.5, 0.5]]),
    ("Short", [["Series", "Q", "F", "L"], ["A", 0.6, 0.2, 0.2], ["A", 0.2, 0.6, None]]),
    ("HeaderOnly", [["Series", "Q", "F", "L"]]),
])
