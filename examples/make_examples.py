#!/usr/bin/python3
"""Writes the example workbooks of this folder.

Every composition here is synthetic: each series is drawn around a few made-up
centres, one per classification field it should fall in, with a little
Dirichlet scatter, so the points spread over several fields of each template.
Fractions are rounded to three decimals and the last component takes up the
rounding, so every row adds up to exactly 1 (except on the sheets meant to
raise the sum warning).

Run from anywhere with the system Python (python3-openpyxl):
    /usr/bin/python3 examples/make_examples.py
"""
import os
import random

from openpyxl import Workbook
from openpyxl.styles import Font

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = 20240611
DECIMALS = 3


def scatter(rng, centre, concentration):
    """A composition near `centre` (which adds up to 1); higher concentration, tighter."""
    draws = [rng.gammavariate(max(c * concentration, 0.05), 1.0) for c in centre]
    total = sum(draws)
    return [d / total for d in draws]


def closed(parts, decimals=DECIMALS):
    """Rounded so that the components add up to exactly 1 after rounding."""
    head = [round(p, decimals) for p in parts[:-1]]
    last = round(1.0 - sum(head), decimals)
    return head + [last]


def series_rows(rng, series, per_centre, concentration):
    """series: list of (name, [centres]); yields (name, composition)."""
    for name, centres in series:
        for centre in centres:
            for _ in range(per_centre):
                yield name, scatter(rng, centre, concentration)


def add_sheet(wb, title, header, rows):
    ws = wb.create_sheet(title)
    ws.append(header)
    for cell in ws[1]:
        cell.font = Font(bold=True)
    for row in rows:
        ws.append(row)
    for col in ws.columns:
        width = max(len(str(c.value)) for c in col if c.value is not None)
        ws.column_dimensions[col[0].column_letter].width = max(9, width + 2)
    return ws


def new_workbook():
    wb = Workbook()
    wb.remove(wb.active)
    wb.properties.creator = "Velorin examples"
    return wb


# --- Sandstone composition: quartz, feldspar, rock fragments ------------------

FOLK_SERIES = [
    # (formation, field centres as (Q, F, R))
    ("Harrow Sandstone", [(0.95, 0.03, 0.02), (0.82, 0.13, 0.05)]),   # quartzarenite, subarkose
    ("Kettle Beds", [(0.42, 0.48, 0.10), (0.40, 0.37, 0.23)]),        # arkose, lithic arkose
    ("Mirefield Formation", [(0.33, 0.27, 0.40), (0.30, 0.10, 0.60)]),  # feldsp. litharenite, litharenite
    ("Osterby Grit", [(0.80, 0.05, 0.15), (0.55, 0.08, 0.37)]),       # sublitharenite, litharenite
]

WACKE_SERIES = [
    ("Dunmere Greywacke", [(0.35, 0.45, 0.20), (0.30, 0.20, 0.50)]),  # feldspathic, lithic wacke
    ("Lowick Slates", [(0.25, 0.15, 0.60)]),                          # lithic wacke
    ("Pell Quartz Wacke", [(0.95, 0.03, 0.02)]),                      # quartz wacke
]


def sandstone_composition(rng):
    wb = new_workbook()
    header = ["Sample", "Formation", "Quartz", "Feldspar", "Rock fragments", "Matrix (%)"]
    rows = []
    for i, (name, comp) in enumerate(series_rows(rng, FOLK_SERIES, 5, 120), start=1):
        rows.append([f"SC-{i:03d}", name, *closed(comp), round(rng.uniform(2, 13), 1)])
    add_sheet(wb, "Modal analyses", header, rows)

    rows = []
    for i, (name, comp) in enumerate(series_rows(rng, WACKE_SERIES, 6, 90), start=1):
        rows.append([f"WK-{i:03d}", name, *closed(comp), round(rng.uniform(16, 60), 1)])
    add_sheet(wb, "Wackes", header, rows)

    # Typed from a field notebook: one row was copied wrongly and adds up to 0.9.
    rows = []
    for i, (name, comp) in enumerate(series_rows(rng, FOLK_SERIES[:2], 3, 120), start=1):
        rows.append([f"FN-{i:02d}", name, *closed(comp), round(rng.uniform(2, 13), 1)])
    rows[4][2] = round(rows[4][2] - 0.1, DECIMALS)
    add_sheet(wb, "Field notebook (unchecked)", header, rows)
    wb.save(os.path.join(HERE, "sandstone_composition.xlsx"))


# --- Sandstone provenance: point counts ---------------------------------------

# (basin, share of polycrystalline quartz in Q, field centres as (Q, F, L))
PROVENANCE_SERIES = [
    ("Ardle Basin", 0.05, [(0.95, 0.04, 0.01), (0.72, 0.26, 0.02)]),    # craton, transitional cont.
    ("Caddon Foreland", 0.45, [(0.62, 0.10, 0.28), (0.45, 0.08, 0.47)]),  # recycled orogen
    ("Brede Rift", 0.10, [(0.35, 0.60, 0.05), (0.55, 0.42, 0.03)]),     # basement uplift
    ("Sarn Arc Basin", 0.15, [(0.30, 0.42, 0.28), (0.10, 0.50, 0.40), (0.05, 0.20, 0.75)]),  # arcs
]
POINTS_COUNTED = (300, 500)


def sandstone_provenance(rng):
    wb = new_workbook()
    qfl, qmflt = [], []
    n = 0
    for basin, qp_share, centres in PROVENANCE_SERIES:
        for centre in centres:
            for _ in range(5):
                n += 1
                total = rng.randint(*POINTS_COUNTED)
                q, f, lith = scatter(rng, centre, 150)
                counts_q = round(q * total)
                counts_f = round(f * total)
                counts_l = total - counts_q - counts_f
                counts_qp = round(counts_q * min(0.9, max(0.0, rng.gauss(qp_share, 0.04))))
                counts_qm = counts_q - counts_qp
                counts_lt = counts_l + counts_qp
                sample = f"PC-{n:03d}"
                qfl.append([sample, basin, total,
                            *closed([counts_q / total, counts_f / total, counts_l / total], 4)])
                qmflt.append([sample, basin, total,
                              *closed([counts_qm / total, counts_f / total, counts_lt / total], 4)])
    add_sheet(wb, "QFL", ["Sample", "Basin", "Points counted", "Q", "F", "L"], qfl)
    add_sheet(wb, "QmFLt", ["Sample", "Basin", "Points counted", "Qm", "F", "Lt"], qmflt)
    wb.save(os.path.join(HERE, "sandstone_provenance.xlsx"))


# --- Plutonic rocks: Q, A, P modes ----------------------------------------------

# (suite, field centres as (Q, A, P))
QAP_SERIES = [
    ("Brackwater Pluton", [(0.34, 0.44, 0.22), (0.30, 0.34, 0.36)]),    # syenogranite, monzogranite
    ("Tallis Suite", [(0.28, 0.13, 0.59), (0.30, 0.04, 0.66)]),         # granodiorite, tonalite
    ("Corrie Complex", [(0.12, 0.44, 0.44), (0.03, 0.50, 0.47), (0.02, 0.06, 0.92)]),  # q-monzonite, monzonite, gabbro
    ("Skarth Ring Dyke", [(0.35, 0.61, 0.04), (0.02, 0.82, 0.16), (0.72, 0.16, 0.12)]),  # afs granite, syenite, q-rich
]


def plutonic_qap(rng):
    wb = new_workbook()
    header = ["Sample", "Suite", "Q", "A", "P"]
    rows = []
    for i, (suite, comp) in enumerate(series_rows(rng, QAP_SERIES, 5, 150), start=1):
        rows.append([f"QAP-{i:03d}", suite, *closed(comp)])
    add_sheet(wb, "QAP modes", header, rows)
    # The same kind of data as percentages: the sum test refuses these.
    pct = [[f"QAP-P{i:02d}", r[1], *[round(v * 100, 1) for v in r[2:]]] for i, r in
           enumerate(rows[::4], start=1)]
    add_sheet(wb, "Modes in percent", ["Sample", "Suite", "Q (%)", "A (%)", "P (%)"], pct)
    wb.save(os.path.join(HERE, "plutonic_qap.xlsx"))


# --- Soils and sediments: for the template files in templates/ -----------------

# (site, class centres as (clay, sand, silt)) for "Soil Texture (USDA)"
SOIL_SERIES = [
    ("Dune Field", [(0.015, 0.95, 0.035), (0.09, 0.83, 0.08), (0.05, 0.60, 0.35)]),  # sand, loamy sand, sandy loam
    ("Upper Terrace", [(0.12, 0.44, 0.44), (0.06, 0.28, 0.66)]),                      # loam, silt loam
    ("Floodplain", [(0.29, 0.06, 0.65), (0.44, 0.02, 0.54), (0.75, 0.12, 0.13)]),    # silty clay loam, silty clay, clay
    ("Colluvium", [(0.23, 0.67, 0.10), (0.37, 0.30, 0.33), (0.38, 0.59, 0.03)]),     # sandy clay loam, clay loam, sandy clay
]

# (core, class centres as (sand, clay, silt)) for "Sand-Silt-Clay (Folk 1954)"
SEDIMENT_SERIES = [
    ("Core A", [(0.94, 0.02, 0.04), (0.75, 0.04, 0.21), (0.56, 0.22, 0.22)]),   # sand, silty sand, muddy sand
    ("Core B", [(0.40, 0.30, 0.30), (0.05, 0.57, 0.38), (0.18, 0.08, 0.74)]),   # sandy mud, mud, sandy silt
    ("Core C", [(0.04, 0.90, 0.06), (0.40, 0.50, 0.10), (0.75, 0.21, 0.04)]),   # clay, sandy clay, clayey sand
]


def soils_and_sediments(rng):
    wb = new_workbook()
    rows = []
    for i, (site, comp) in enumerate(series_rows(rng, SOIL_SERIES, 6, 300), start=1):
        rows.append([f"SO-{i:03d}", site, *closed(comp)])
    add_sheet(wb, "Soil samples", ["Sample", "Site", "Clay", "Sand", "Silt"], rows)
    rows = []
    for i, (core, comp) in enumerate(series_rows(rng, SEDIMENT_SERIES, 6, 300), start=1):
        rows.append([f"SD-{i:03d}", core, *closed(comp)])
    add_sheet(wb, "Sediment samples", ["Sample", "Core", "Sand", "Clay", "Silt"], rows)
    wb.save(os.path.join(HERE, "soils_and_sediments.xlsx"))


def main():
    rng = random.Random(SEED)
    sandstone_composition(rng)
    sandstone_provenance(rng)
    plutonic_qap(rng)
    # A generator of its own, so that the workbooks above stay as they were.
    soils_and_sediments(random.Random(SEED + 1))


if __name__ == "__main__":
    main()
