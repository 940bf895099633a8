#!/usr/bin/env python3
"""Writes resources/KorvalixV59.uir, the panel resource file.

The file is a Qt Designer document: one root widget holding the two panels
MAINPANEL and INTERFACEPANEL. Every control carries its object name (as in
gui/panels/controls.h), its role as accessible name, and the name of its callback in
the dynamic property "callback". Run from anywhere:

    python3 tools/make_uir.py            # rewrites the file
    python3 tools/make_uir.py --check    # fails if the file is out of date
"""

import sys
import xml.etree.ElementTree as ET
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "resources" / "KorvalixV59.uir"

CHANNELS = range(6)
FONT_FAMILY = "DejaVu Sans"
FONT_POINTS = 9

# Value and label of every sensor model the selector offers (core/sensor_models.cpp).
SENSOR_MODELS = [
    (0, "\u2014 no sensor model \u2014"),
    (100, "100  LUMAVEX1"),
    (200, "200  LUMAVEX3"),
    (300, "300  LUMAVEX3 VOR"),
    (400, "400  LUMAVEX3 KEP VOR"),
    (500, "500  LUMAVEX3 TZ"),
    (520, "520  LUMAVEX3 TZU"),
    (540, "540  LUMAVEX3 TZO"),
    (600, "600  LUMAVEX2"),
    (700, "700  LUMAVEX3 RBX"),
    (800, "800  NAVIR"),
    (900, "900  OKA"),
]
# Fourteen page titles share the width of half a window.
TAB_STYLE = "QTabBar { font-size: 8pt; }"
BAUDRATES = ["9600", "19200", "38400", "57600", "115200"]

_names = set()
PAGE_CONTROLS = ("GRAPH", "POTENCY", "DEGREE_LABEL", "DEGREE_ADVICE", "SWING_WARNING", "COVERAGE")


# ---- Designer XML helpers ----

def prop(el, name, kind, value, stdset=True):
    p = ET.SubElement(el, "property", {"name": name})
    if not stdset:
        p.set("stdset", "0")
    if kind == "rect":
        r = ET.SubElement(p, "rect")
        for tag, v in zip(("x", "y", "width", "height"), value):
            ET.SubElement(r, tag).text = str(v)
    elif kind == "size":
        s = ET.SubElement(p, "size")
        ET.SubElement(s, "width").text = str(value[0])
        ET.SubElement(s, "height").text = str(value[1])
    elif kind == "sizepolicy":
        sp = ET.SubElement(p, "sizepolicy", {"hsizetype": value[0], "vsizetype": value[1]})
        ET.SubElement(sp, "horstretch").text = str(value[2] if len(value) > 2 else 0)
        ET.SubElement(sp, "verstretch").text = str(value[3] if len(value) > 3 else 0)
    elif kind == "font":
        f = ET.SubElement(p, "font")
        ET.SubElement(f, "family").text = value[0]
        ET.SubElement(f, "pointsize").text = str(value[1])
        if len(value) > 2 and value[2]:
            ET.SubElement(f, "bold").text = "true"
    elif kind == "bool":
        ET.SubElement(p, "bool").text = "true" if value else "false"
    else:  # string, cstring, number, double, enum, set
        ET.SubElement(p, kind).text = str(value)
    return p


def unique(name):
    """Object names are unique in the file except the page controls (GRAPH,
    POTENCY, its caption and the advice beside it), which repeat on every tab page."""
    if name in _names and name not in PAGE_CONTROLS:
        raise SystemExit(f"duplicate object name {name}")
    _names.add(name)
    return name


def widget(parent, cls, name, role=None, callback=None, **props):
    w = ET.SubElement(parent, "widget", {"class": cls, "name": unique(name)})
    if role:
        prop(w, "accessibleName", "string", role)
        if cls in ("QComboBox", "RefreshedList"):
            # A combo box publishes its current text as its accessible name.
            prop(w, "accessibleDescription", "string", role)
    if callback:
        prop(w, "callback", "string", callback, stdset=False)
    for key, (kind, value) in props.items():
        prop(w, key, kind, value)
    return w


def layout(parent, cls, name, margins=None, spacing=None, **attrs):
    lay = ET.SubElement(parent, "layout", {"class": cls, "name": unique(name)})
    for key, value in attrs.items():
        lay.set(key, value)
    if spacing is not None:
        if cls == "QGridLayout":
            prop(lay, "horizontalSpacing", "number", spacing[0])
            prop(lay, "verticalSpacing", "number", spacing[1])
        else:
            prop(lay, "spacing", "number", spacing)
    if margins is not None:
        for side, m in zip(("leftMargin", "topMargin", "rightMargin", "bottomMargin"), margins):
            prop(lay, side, "number", m)
    return lay


def item(lay, row=None, column=None, rowspan=None, colspan=None, alignment=None):
    attrs = {}
    if row is not None:
        attrs["row"] = str(row)
        attrs["column"] = str(column)
    if rowspan:
        attrs["rowspan"] = str(rowspan)
    if colspan:
        attrs["colspan"] = str(colspan)
    if alignment:
        attrs["alignment"] = alignment
    return ET.SubElement(lay, "item", attrs)


def spacer(lay, name, horizontal=True, size=(0, 0), policy="Expanding", **pos):
    s = ET.SubElement(item(lay, **pos), "spacer", {"name": unique(name)})
    prop(s, "orientation", "enum", "Qt::Horizontal" if horizontal else "Qt::Vertical")
    prop(s, "sizeType", "enum", f"QSizePolicy::{policy}")
    prop(s, "sizeHint", "size", size, stdset=False)
    return s


def label(lay, name, text, buddy=None, **pos):
    w = widget(item(lay, **pos), "QLabel", name, text=("string", text))
    if buddy:
        prop(w, "buddy", "cstring", buddy)
    return w


def combo_items(w, labels, values=None):
    for text in labels:
        it = ET.SubElement(w, "item")
        prop(it, "text", "string", text)
    if values is not None:
        prop(w, "itemValues", "string", ",".join(str(v) for v in values), stdset=False)


def button(lay, name, text, role, callback, tip=None, **pos):
    w = widget(item(lay, **pos), "QPushButton", name, role, callback, text=("string", text))
    if tip:
        prop(w, "toolTip", "string", tip)
    prop(w, "autoDefault", "bool", False)
    return w


def read_only_spin(lay, name, role, maximum, width=None, cls="QSpinBox", decimals=None, **pos):
    w = widget(item(lay, **pos), cls, name, role)
    prop(w, "readOnly", "bool", True)
    prop(w, "buttonSymbols", "enum", "QAbstractSpinBox::NoButtons")
    prop(w, "alignment", "set", "Qt::AlignRight|Qt::AlignVCenter")
    prop(w, "focusPolicy", "enum", "Qt::ClickFocus")
    if decimals is not None:
        prop(w, "decimals", "number", decimals)
        prop(w, "maximum", "double", maximum)
    else:
        prop(w, "maximum", "number", maximum)
    if width:
        prop(w, "minimumSize", "size", (width, 0))
    return w


def read_only_text(lay, name, role, callback=None, width=None, **pos):
    w = widget(item(lay, **pos), "QLineEdit", name, role, callback)
    prop(w, "readOnly", "bool", True)
    prop(w, "focusPolicy", "enum", "Qt::ClickFocus")
    if width:
        prop(w, "minimumSize", "size", (width, 0))
    return w


GRAPH_TIPS = {
    "CBF_Graph_Dat": "Left click: autoscale the signal axis of the data pages. Right click: 0..4100 and 0..100 \u00b0C",
    "CBF_Graph_TL": "Left click: autoscale the signal axis of the TL pages. Right click: 0..4100 and 0..100 \u00b0C",
    "CBF_Graph_CC": "Right click: autoscale the CF axis of the CF pages (left click does nothing)",
    "CBF_Graph_Comp": "Right click: autoscale the signal axis of the compensated pages (left click does nothing)",
}


def graph(lay, role, callback, y_title, y_auto, y_max):
    w = widget(item(lay), "PageGraph", "GRAPH", role, callback)
    prop(w, "toolTip", "string", GRAPH_TIPS[callback])
    prop(w, "sizePolicy", "sizepolicy", ("Expanding", "Expanding"))
    prop(w, "xTitle", "string", "Temperature (\u00b0C)", stdset=False)
    prop(w, "yTitle", "string", y_title, stdset=False)
    prop(w, "xMin", "double", 0.0, stdset=False)
    prop(w, "xMax", "double", 100.0, stdset=False)
    prop(w, "yMin", "double", 0.0, stdset=False)
    prop(w, "yMax", "double", y_max, stdset=False)
    if y_auto:
        prop(w, "yAutoscale", "bool", True, stdset=False)
    return w


def page(tab, name, title):
    p = ET.SubElement(tab, "widget", {"class": "QWidget", "name": unique(name)})
    a = ET.SubElement(p, "attribute", {"name": "title"})
    ET.SubElement(a, "string").text = title
    return p


# ---- main panel ----

def command_row(parent):
    row = layout(parent, "QHBoxLayout", "commandRow", spacing=6)
    button(row, "BTN_LOAD_DATA", "Load data\u2026", "load data button", "CBF_LoadDataFile",
           "Read a data file of a temperature run and plot it")
    button(row, "BTN_CALC_CURVES", "Calculate curves", "calculate curves button", "CBF_ButtonCalcCurves",
           "Draw the TL curves of the coefficients below")
    spacer(row, "commandGap", size=(12, 0), policy="Fixed")
    button(row, "BTN_SAVE_EQU", "Save equation\u2026", "save equation button", "CBF_ButtonSaveEquation",
           "Write the coefficients into an equation file")
    button(row, "BTN_LOAD_EQU", "Load equation\u2026", "load equation button", "CBF_ButtonGetEquation",
           "Read the coefficients from an equation file")
    button(row, "BTN_RESET_COEFF", "Reset coefficients", "reset coefficients button", "CBF_ButtonResetCoeff",
           "Set every channel to the constant 1000")
    spacer(row, "commandEnd")
    button(row, "BTN_INTERFACE", "Interface\u2026", "interface button", "CBF_ButtonConnect",
           "Choose and test the link to the sensor")
    return row


def data_tab(parent):
    tab = widget(parent, "QTabWidget", "TAB_DATA", "data tab control", "CBF_TabData")
    prop(tab, "styleSheet", "string", TAB_STYLE)
    prop(tab, "currentIndex", "number", 13)
    prop(tab, "sizePolicy", "sizepolicy", ("Expanding", "Expanding", 3, 0))
    for group, first in (("data", 0), ("TL", 7)):
        for k in range(7):
            title = (f"Data CH{k}" if k < 6 else "Data all") if group == "data" else \
                    (f"TL CH{k}" if k < 6 else "TL all")
            p = page(tab, f"{group.upper()}_PAGE_{k}", title)
            lay = layout(p, "QVBoxLayout", f"{group}PageLayout{k}", margins=(2, 2, 2, 2), spacing=2)
            role = f"{group} graph " + (f"channel {k}" if k < 6 else "all channels")
            graph(lay, role, "CBF_Graph_Dat" if group == "data" else "CBF_Graph_TL", "Signal", False, 4100.0)
            if group == "data" and k < 6:
                row = layout(item(lay), "QHBoxLayout", f"potencyRow{k}", spacing=6)
                # What the data say about the fit: the part of 0..79 degC they
                # leave uncovered, and a warning while the chosen degree swings there.
                # Both wrap, so that a long text never widens the window.
                cover = value_label(row, "COVERAGE", f"coverage channel {k}")
                prop(cover, "wordWrap", "bool", True)
                prop(cover, "toolTip", "string",
                     "Whole degrees of 0..79 \u00b0C (the factors the sensor receives) below or above the measured range")
                swing = value_label(row, "SWING_WARNING", f"swing warning channel {k}")
                prop(swing, "styleSheet", "string", ALERT_STYLE)
                prop(swing, "visible", "bool", False)
                prop(swing, "wordWrap", "bool", True)
                prop(swing, "toolTip", "string",
                     "Outside the measured range the curve of this degree leaves the straight line through the data "
                     "by more than it varies inside")
                spacer(row, f"potencyGap{k}")
                label(row, "DEGREE_LABEL", "Degree", buddy="POTENCY")
                spin = widget(item(row), "QSpinBox", "POTENCY", f"potency channel {k}", "CBF_EditPotence")
                prop(spin, "maximum", "number", 4)
                prop(spin, "value", "number", 4)
                prop(spin, "keyboardTracking", "bool", False)
                prop(spin, "toolTip", "string", "Degree of the polynomial fitted to this channel")
                # The recommended degree; its tooltip the cross-validation figures.
                advice = value_label(row, "DEGREE_ADVICE", f"degree advice channel {k}")
                prop(advice, "minimumSize", "size", (48, 0))
    return tab


def cf_tab(parent):
    tab = widget(parent, "QTabWidget", "TAB_CF", "CF tab control", "CBF_TabCalCurve")
    prop(tab, "styleSheet", "string", TAB_STYLE)
    prop(tab, "currentIndex", "number", 6)
    prop(tab, "usesScrollButtons", "bool", True)
    prop(tab, "sizePolicy", "sizepolicy", ("Expanding", "Expanding", 2, 0))
    for k in range(7):
        p = page(tab, f"CF_PAGE_{k}", f"CF CH{k}" if k < 6 else "CF all")
        lay = layout(p, "QVBoxLayout", f"cfPageLayout{k}", margins=(2, 2, 2, 2), spacing=2)
        role = "CF graph " + (f"channel {k}" if k < 6 else "all channels")
        graph(lay, role, "CBF_Graph_CC", "CF (1024 = 1.0)", True, 2048.0)
    # Appended after the CF pages, so that no page index of before changes.
    for k in range(7):
        p = page(tab, f"COMP_PAGE_{k}", f"Comp CH{k}" if k < 6 else "Comp all")
        lay = layout(p, "QVBoxLayout", f"compPageLayout{k}", margins=(2, 2, 2, 2), spacing=2)
        role = "compensated graph " + (f"channel {k}" if k < 6 else "all channels")
        graph(lay, role, "CBF_Graph_Comp", "Compensated signal", True, 4100.0)
    return tab


def section(lay, name, text, **pos):
    w = label(lay, name, text, **pos)
    prop(w, "font", "font", (FONT_FAMILY, FONT_POINTS, True))
    return w


# What the compensation does to the loaded data, one row per channel beside its set-point value.
DRIFT_COLUMNS = [
    ("DRIFT_BEFORE", "drift before", "Drift %",
     "Drift before compensation: peak-to-peak of the per-degree mean signal, % of the set-point value", "%"),
    ("DRIFT_AFTER", "drift after", "after %", "Drift left after compensation, % of the set-point value", "%"),
    ("RMS_RESIDUAL", "RMS residual", "RMS", "RMS residual of the fitted curve, in signal units", ""),
    ("SUSPECT", "suspect entries", "Susp.", "CF entries (0..79 \u00b0C) that would not compensate", ""),
]
ALERT_STYLE = "color: #C00000; font-weight: bold;"
# The alert red as the face of a badge with white text: legible on a light and
# on a dark palette alike (6.5:1), which red text alone is not on a dark one.
ALERT_BADGE_STYLE = "color: #FFFFFF; background-color: #C00000; font-weight: bold; padding: 0px 4px;"
VERDICT_TIP = "The verdict of the figures above against the acceptance limits (limits.ini beside the settings file)"


def value_label(lay, name, role, unit="", **pos):
    """A label that shows a value: assistive technology hears "role: value unit"."""
    w = widget(item(lay, **pos), "QLabel", name, role)
    prop(w, "valueLabel", "bool", True, stdset=False)
    if unit:
        prop(w, "valueUnit", "string", unit, stdset=False)
    return w


def drift_table(grid):
    for c, (name, role, header, tip, unit) in enumerate(DRIFT_COLUMNS, start=2):
        w = label(grid, f"{name}_HEADER", header, row=0, column=c)
        prop(w, "alignment", "set", "Qt::AlignRight|Qt::AlignBottom")
        prop(w, "toolTip", "string", tip)
        for k in CHANNELS:
            v = value_label(grid, f"{name}_CH{k}", f"{role} channel {k}", unit, row=k + 2, column=c)
            prop(v, "alignment", "set", "Qt::AlignRight|Qt::AlignVCenter")
            prop(v, "minimumSize", "size", (28, 0))
            if name == "SUSPECT":
                prop(v, "styleSheet", "string", ALERT_STYLE)
    row = layout(item(grid, row=1, column=2, colspan=4), "QHBoxLayout", "rangeRow", spacing=4)
    rng = value_label(row, "MEASURED_RANGE", "measured range")
    prop(rng, "toolTip", "string", "Lowest and highest temperature of the loaded rows")
    warn = value_label(row, "SETPOINT_WARNING", "set-point warning")
    prop(warn, "styleSheet", "string", ALERT_STYLE)
    # Shown only while there is a warning, so that nothing reports it as showing.
    prop(warn, "visible", "bool", False)
    prop(warn, "toolTip", "string", "The set-point temperature lies outside the measured range")
    spacer(row, "rangeEnd")


def side_column(parent):
    grid = layout(parent, "QGridLayout", "sideColumn", spacing=(6, 3), columnstretch="0,1,0,0,0,0")

    section(grid, "SETPOINT_SECTION", "Set point", row=0, column=0, colspan=2)
    drift_table(grid)
    label(grid, "SETPOINT_TEMP_LABEL", "T", buddy="SETPOINT_TEMP", row=1, column=0)
    temp = widget(item(grid, row=1, column=1), "QSpinBox", "SETPOINT_TEMP", "set-point temperature", "CBF_EditTemp")
    # Values of 100 and more can be typed; the program brings them back into range.
    prop(temp, "maximum", "number", 65535)
    prop(temp, "suffix", "string", " \u00b0C")
    prop(temp, "alignment", "set", "Qt::AlignRight|Qt::AlignVCenter")
    prop(temp, "keyboardTracking", "bool", False)
    prop(temp, "toolTip", "string", "Temperature whose signal the compensation keeps")
    for k in CHANNELS:
        label(grid, f"SETPOINT_VAL_LABEL_{k}", f"CH{k}", buddy=f"SETPOINT_VAL_CH{k}", row=k + 2, column=0)
        read_only_spin(grid, f"SETPOINT_VAL_CH{k}", f"set-point value channel {k}", 65535, row=k + 2, column=1)

    # Below the values it computes, above the upload that sends them: the
    # reading order is the keyboard's order.
    button(grid, "BTN_CALC_CF", "Calculate CF", "calculate CF button", "CBF_ButtonCalcCalib",
           "Compute the compensation factors for the set-point temperature", row=8, column=0, colspan=2)
    # Beside Calculate CF, under the drift table: the verdict the upload will
    # record. FAIL has a label of its own for its badge; one of them shows.
    row = layout(item(grid, row=8, column=2, colspan=4), "QHBoxLayout", "verdictRow", spacing=4)
    verdict = value_label(row, "VERDICT", "verdict")
    prop(verdict, "styleSheet", "string", "font-weight: bold;")
    prop(verdict, "toolTip", "string", VERDICT_TIP)
    fail = value_label(row, "VERDICT_FAIL", "verdict")
    prop(fail, "styleSheet", "string", ALERT_BADGE_STYLE)
    prop(fail, "visible", "bool", False)
    prop(fail, "toolTip", "string", VERDICT_TIP)
    spacer(row, "verdictEnd")
    row = layout(item(grid, row=9, column=0, colspan=6), "QHBoxLayout", "uploadRow", spacing=6, stretch="1,0")
    button(row, "BTN_UPLOAD", "Upload CF", "upload button", "CBF_ButtonSendCF",
           "Compute the CF tables and write them into the sensor")
    lamp = widget(item(row), "ColourIndicator", "UPLOAD_LED", "upload indicator")
    prop(lamp, "toolTip", "string", "Red while an upload runs")
    row = layout(item(grid, row=10, column=0, colspan=6), "QHBoxLayout", "resultRow", spacing=6, stretch="1,0")
    read_only_text(row, "UPLOAD_RESULT", "upload result text", width=70)
    summary = value_label(row, "UPLOAD_SUMMARY", "upload summary")
    prop(summary, "toolTip", "string", "Tables that reached the sensor and the time of the last upload")
    # Two short lines keep the column as narrow as before.
    prop(summary, "wordWrap", "bool", True)
    prop(summary, "styleSheet", "string", "font-size: 7pt;")
    row = layout(item(grid, row=11, column=0, colspan=6), "QHBoxLayout", "progressRow", spacing=6, stretch="0,1")
    progress = read_only_spin(row, "UPLOAD_PROGRESS", "upload progress", 900.0, cls="QDoubleSpinBox", decimals=1)
    prop(progress, "maximumSize", "size", (52, 16777215))
    bar = widget(item(row), "QProgressBar", "UPLOAD_PROGRESS_BAR", "upload progress bar")
    prop(bar, "maximum", "number", 900)
    prop(bar, "value", "number", 0)
    prop(bar, "textVisible", "bool", False)
    prop(bar, "maximumSize", "size", (16777215, 12))
    prop(bar, "minimumSize", "size", (30, 0))

    spacer(grid, "sideEnd", horizontal=False, row=12, column=0)
    return grid


def coefficient_grid(parent):
    block = widget(item(parent), "QWidget", "COEFF_BLOCK")
    # Full doubles (up to 23 characters) must fit five to a row at the default size.
    prop(block, "styleSheet", "string", "ui--CoefficientField { font-size: 7.5pt; }")
    grid = layout(block, "QGridLayout", "coeffGrid", margins=(0, 0, 0, 0), spacing=(2, 2),
                  columnstretch="0,1,1,1,1,1")
    headers = ["a0", "a1 \u00b7 T", "a2 \u00b7 T\u00b2", "a3 \u00b7 T\u00b3", "a4 \u00b7 T\u2074"]
    for j, text in enumerate(headers):
        w = label(grid, f"COEFF_HEADER_{j}", text, row=0, column=j + 1)
        prop(w, "alignment", "set", "Qt::AlignCenter")
        prop(w, "toolTip", "string", "Polynomial of the signal over the temperature T: a0 + a1\u00b7T + \u2026 + a4\u00b7T\u2074")
    for k in CHANNELS:
        label(grid, f"COEFF_LABEL_CH{k}", f"CH{k}", row=k + 1, column=0)
        for j in range(5):
            w = widget(item(grid, row=k + 1, column=j + 1), "CoefficientField", f"COEFF_A{j}_CH{k}",
                       f"coefficient a{j} channel {k}")
            prop(w, "minimumSize", "size", (60, 0))
    return block


def status_row(parent):
    row = layout(parent, "QHBoxLayout", "statusRow", spacing=6)
    label(row, "SENSOR_LABEL", "Sensor", buddy="SENSOR_SELECT")
    sensor = widget(item(row), "QComboBox", "SENSOR_SELECT", "sensor model selector", "CBF_EditSelectSensor")
    prop(sensor, "sizeAdjustPolicy", "enum", "QComboBox::AdjustToMinimumContentsLengthWithIcon")
    prop(sensor, "minimumContentsLength", "number", 15)
    combo_items(sensor, [t for _, t in SENSOR_MODELS], [v for v, _ in SENSOR_MODELS])
    # Typed, or scanned by a barcode reader that types it and presses Return;
    # no length cap here, so a serial too long is refused with its reason
    # rather than cut short without a word.
    label(row, "UNIT_SERIAL_LABEL", "S/N", buddy="UNIT_SERIAL")
    serial = widget(item(row), "QLineEdit", "UNIT_SERIAL", "unit serial number")
    prop(serial, "minimumSize", "size", (64, 0))
    prop(serial, "sizePolicy", "sizepolicy", ("Expanding", "Fixed", 2, 0))
    prop(serial, "toolTip", "string",
         "The unit's serial number, typed or scanned (Return takes it); every upload record names it")
    spacer(row, "statusGap", size=(6, 0), policy="Fixed")
    label(row, "STATUS_LABEL", "Status", buddy="STATUS_TEXT")
    status = read_only_text(row, "STATUS_TEXT", "status text", "CBF_DispStatus", width=96)
    # Stretch by size policy: a hidden display then leaves its share to the others.
    prop(status, "sizePolicy", "sizepolicy", ("Expanding", "Fixed", 3, 0))
    label(row, "COMPORT_DISPLAY_LABEL", "COM port", buddy="COMPORT_DISPLAY")
    read_only_spin(row, "COMPORT_DISPLAY", "COM port display", 65535, width=44)
    label(row, "SERVER_DISPLAY_LABEL", "Server", buddy="SERVER_DISPLAY")
    server = read_only_text(row, "SERVER_DISPLAY", "server address display", width=120)
    prop(server, "sizePolicy", "sizepolicy", ("Expanding", "Fixed", 2, 0))
    return row


def sensor_note(parent):
    """A note shown while no sensor is set up; the program writes its text."""
    note = widget(item(parent), "QLabel", "NO_SENSOR_NOTE", "no sensor note")
    prop(note, "wordWrap", "bool", True)
    prop(note, "frameShape", "enum", "QFrame::StyledPanel")
    prop(note, "margin", "number", 4)
    # The simulator's command can be selected and copied.
    prop(note, "textInteractionFlags", "set", "Qt::TextSelectableByMouse")
    prop(note, "visible", "bool", False)
    return note


def main_tab_order():
    """Tab follows the reading order: the buttons on top, the data pages, the
    CF pages, the set point, Calculate CF, Upload, the coefficients, the sensor
    model, the unit's serial number. Page controls are named "TAB#page/CONTROL"; read-only fields take
    no Tab stop."""
    order = ["BTN_LOAD_DATA", "BTN_CALC_CURVES", "BTN_SAVE_EQU", "BTN_LOAD_EQU", "BTN_RESET_COEFF",
             "BTN_INTERFACE", "TAB_DATA"]
    for p in range(14):
        order.append(f"TAB_DATA#{p}/GRAPH")
        if p < 6:
            order.append(f"TAB_DATA#{p}/POTENCY")
    order.append("TAB_CF")
    order += [f"TAB_CF#{p}/GRAPH" for p in range(14)]
    order += ["SETPOINT_TEMP", "BTN_CALC_CF", "BTN_UPLOAD"]
    order += [f"COEFF_A{j}_CH{k}" for k in CHANNELS for j in range(5)]
    order += ["SENSOR_SELECT", "UNIT_SERIAL"]
    return order


def main_panel(root):
    w = widget(root, "QWidget", "MAINPANEL", "main panel", "CBF_MAINP",
               geometry=("rect", (0, 0, 790, 548)),
               windowTitle=("string", "KORVALIX V5.9.0"),
               font=("font", (FONT_FAMILY, FONT_POINTS)))
    prop(w, "tabOrder", "string", ",".join(main_tab_order()), stdset=False)
    top = layout(w, "QVBoxLayout", "mainLayout", margins=(5, 5, 5, 5), spacing=6, stretch="0,0,1,0,0")
    command_row(item(top))
    sensor_note(top)
    middle = layout(item(top), "QHBoxLayout", "graphRow", spacing=6, stretch="3,2,0")
    data_tab(item(middle))
    cf_tab(item(middle))
    side_column(item(middle))
    coefficient_grid(top)
    status_row(item(top))
    return w


# ---- interface panel ----

def interface_panel(root):
    w = widget(root, "QWidget", "INTERFACEPANEL", "interface panel", "CBF_INTERFACEP",
               geometry=("rect", (800, 0, 380, 290)),
               windowTitle=("string", "Interface"),
               font=("font", (FONT_FAMILY, FONT_POINTS)))
    prop(w, "tabOrder", "string", "PROTOCOL,COMPORT,BAUDRATE,SERVER_ADDRESS,PORT_NUMBER,BTN_TEST,BTN_ACCEPT",
         stdset=False)
    top = layout(w, "QVBoxLayout", "interfaceLayout", margins=(10, 10, 10, 10), spacing=8, stretch="0,1,0")
    # The captions keep one width whichever protocol's controls are shown.
    grid = layout(item(top), "QGridLayout", "settingsGrid", spacing=(10, 6), columnstretch="0,1",
                  columnminimumwidth="76,0")

    label(grid, "PROTOCOL_LABEL", "Protocol", buddy="PROTOCOL", row=0, column=0)
    proto = widget(item(grid, row=0, column=1), "QComboBox", "PROTOCOL", "protocol selector",
                   "CBF_EditCommunicationProtocol")
    combo_items(proto, ["RS-232", "TCP/IP"], [0, 1])

    label(grid, "COMPORT_LABEL", "COM port", buddy="COMPORT", row=1, column=0)
    # The list is refreshed whenever it opens; a device path may be typed in.
    port = widget(item(grid, row=1, column=1), "RefreshedList", "COMPORT", "COM port selector", "CBF_EditSelectComPort")
    combo_items(port, ["COM1"], [1])
    prop(port, "editable", "bool", True)
    prop(port, "insertPolicy", "enum", "QComboBox::NoInsert")
    prop(port, "maxLength", "number", 4096, stdset=False)
    prop(port, "toolTip", "string",
         "Pick a port, or type COMn or a device path (/dev/ttyUSB0, /dev/serial/by-id/\u2026) and press Enter")

    label(grid, "BAUDRATE_LABEL", "Baud rate", buddy="BAUDRATE", row=2, column=0)
    baud = widget(item(grid, row=2, column=1), "QComboBox", "BAUDRATE", "baud-rate selector", "CBF_EditSelectBaudrate")
    combo_items(baud, BAUDRATES, list(range(len(BAUDRATES))))
    prop(baud, "currentIndex", "number", 4)

    label(grid, "SERVER_ADDRESS_LABEL", "Server", buddy="SERVER_ADDRESS", row=3, column=0)
    server = widget(item(grid, row=3, column=1), "QComboBox", "SERVER_ADDRESS", "server address field",
                    "CBF_StringIpAdress")
    prop(server, "editable", "bool", True)
    prop(server, "insertPolicy", "enum", "QComboBox::NoInsert")
    prop(server, "maxLength", "number", 255, stdset=False)
    prop(server, "toolTip", "string", "Host name or IP address; Enter takes it into the list")

    label(grid, "PORT_NUMBER_LABEL", "Port", buddy="PORT_NUMBER", row=4, column=0)
    portnum = widget(item(grid, row=4, column=1), "QLineEdit", "PORT_NUMBER", "port number field",
                     "CBF_StringPortNumber")
    prop(portnum, "maxLength", "number", 31)
    prop(portnum, "text", "string", "10001")

    label(grid, "STATUS_LABEL", "Status", buddy="STATUS_TEXT", row=5, column=0)
    status_row = layout(item(grid, row=5, column=1), "QHBoxLayout", "interfaceStatusRow", spacing=6, stretch="1,1")
    read_only_text(status_row, "STATUS_TEXT", "status text")
    # Why the link failed, beside the status word; the program writes and shows it.
    reason = widget(item(status_row), "QLabel", "STATUS_REASON", "why the link failed")
    prop(reason, "valueLabel", "bool", True, stdset=False)
    prop(reason, "wordWrap", "bool", True)
    prop(reason, "textInteractionFlags", "set", "Qt::TextSelectableByMouse")
    prop(reason, "visible", "bool", False)

    err = widget(item(top), "QPlainTextEdit", "ERROR_TEXT", "link error text")
    prop(err, "readOnly", "bool", True)
    prop(err, "focusPolicy", "enum", "Qt::ClickFocus")
    prop(err, "placeholderText", "string", "No link error")
    prop(err, "minimumSize", "size", (0, 48))

    row = layout(item(top), "QHBoxLayout", "interfaceButtons", spacing=8)
    button(row, "BTN_TEST", "Test connection", "connect test button", "CBF_ButtonTryToConnect",
           "Open the link with these settings and ask the sensor for its firmware")
    spacer(row, "interfaceButtonGap")
    accept = button(row, "BTN_ACCEPT", "Accept", "accept button", "CBF_ButtonAccept",
                    "Store these settings and close this window")
    # Usable only once a sensor has answered with the current settings.
    prop(accept, "enabled", "bool", False)
    return w


def document():
    ui = ET.Element("ui", {"version": "4.0"})
    ET.SubElement(ui, "class").text = "KorvalixV59"
    root = widget(ui, "QWidget", "KorvalixV59", geometry=("rect", (0, 0, 1200, 560)))
    main_panel(root)
    _names.discard("STATUS_TEXT")
    _names.discard("STATUS_LABEL")  # the interface panel has its own status text
    interface_panel(root)
    custom = ET.SubElement(ui, "customwidgets")
    for cls, base, header in (("PageGraph", "QGraphicsView", "page_graph.h"),
                              ("CoefficientField", "QLineEdit", "coefficient_field.h"),
                              ("ColourIndicator", "QWidget", "colour_indicator.h"),
                              ("RefreshedList", "QComboBox", "refreshed_list.h")):
        cw = ET.SubElement(custom, "customwidget")
        ET.SubElement(cw, "class").text = cls
        ET.SubElement(cw, "extends").text = base
        ET.SubElement(cw, "header").text = f"gui/platform/{header}"
    ET.SubElement(ui, "resources")
    ET.SubElement(ui, "connections")
    ET.indent(ui, space=" ")
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(ui, encoding="unicode") + "\n"


def main():
    text = document()
    if "--check" in sys.argv[1:]:
        if not OUT.exists() or OUT.read_text(encoding="utf-8") != text:
            print(f"{OUT} is out of date: run tools/make_uir.py", file=sys.stderr)
            return 1
        return 0
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.write_text(text, encoding="utf-8", newline="\n")
    print(f"wrote {OUT}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
