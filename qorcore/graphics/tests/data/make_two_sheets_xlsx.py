#!/usr/bin/env python3
"""Writes two_sheets.xlsx, the Open XML workbook the reader tests open, with openpyxl (python3-openpyxl).

openpyxl writes every text as an inline string and a formula without the value it had when last calculated, as
a program that does not calculate does. A spreadsheet program writes shared strings and cached values, so the
package is changed after openpyxl wrote it to hold both kinds:

  sheet "Data":         A1 number 12.5, A2 inline string "alpha", A3 boolean TRUE, A4 formula =A1*2 with its
                        cached value 25, A5 formula text result "ok"
  sheet "Second Sheet": B2 number -3, C5 shared string "beta", D5 shared string "gamma" written in two runs with a
                        phonetic guide that is not part of the text
  names:                "Results" = 'Second Sheet'!$B$2:$C$5, and "Local" = Data!$A$2 that belongs to sheet Data

Run it from this folder: python3 make_two_sheets_xlsx.py
"""
import os
import zipfile

import openpyxl
from openpyxl.workbook.defined_name import DefinedName

book = openpyxl.Workbook()
data = book.active
data.title = "Data"
data["A1"] = 12.5
data["A2"] = "alpha"
data["A3"] = True
data["A4"] = "=A1*2"
data["A5"] = '=IF(A1>0,"ok","no")'
second = book.create_sheet("Second Sheet")
second["B2"] = -3
second["C5"] = "beta"
book.defined_names.append(DefinedName("Results", attr_text="'Second Sheet'!$B$2:$C$5"))
book.defined_names.append(DefinedName("Local", localSheetId=0, attr_text="Data!$A$2"))
book.save("openpyxl.xlsx")

SHARED = ('<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">'
          '<si><t>beta</t></si><si><r><t>ga</t></r><r><rPr><b/></rPr><t>mma</t></r><rPh sb="0" eb="1"><t>G</t></rPh>'
          '</si></sst>')


def change(name, text):
    if name == "xl/worksheets/sheet1.xml":
        text = text.replace("<f>A1*2</f><v></v>", "<f>A1*2</f><v>25</v>")
        text = text.replace('<c r="A5"><f>IF(A1&gt;0,"ok","no")</f><v></v>',
                            '<c r="A5" t="str"><f>IF(A1&gt;0,"ok","no")</f><v>ok</v>')
    elif name == "xl/worksheets/sheet2.xml":
        text = text.replace('<c r="C5" t="inlineStr"><is><t>beta</t></is></c>',
                            '<c r="C5" t="s"><v>0</v></c><c r="D5" t="s"><v>1</v></c>')
    elif name == "xl/_rels/workbook.xml.rels":
        text = text.replace("</Relationships>", '<Relationship Type="http://schemas.openxmlformats.org/officeDocument/'
                            '2006/relationships/sharedStrings" Target="sharedStrings.xml" Id="rId9"/>'
                            "</Relationships>")
    elif name == "[Content_Types].xml":
        text = text.replace("</Types>", '<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                            'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    return text


with zipfile.ZipFile("openpyxl.xlsx") as source, zipfile.ZipFile("two_sheets.xlsx", "w",
                                                                  zipfile.ZIP_DEFLATED) as out:
    for entry in source.namelist():
        before = source.read(entry).decode("utf-8")
        after = change(entry, before)
        out.writestr(entry, after)
    out.writestr("xl/sharedStrings.xml", SHARED)
for part in ("<v>25</v>", "<v>ok</v>", 't="s"', "sharedStrings.xml"):
    with zipfile.ZipFile("two_sheets.xlsx") as check:
        assert any(part in check.read(n).decode() for n in check.namelist()), part
os.remove("openpyxl.xlsx")
