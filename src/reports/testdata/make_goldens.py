#!/usr/bin/env python3
"""Writes the expected printer output of the report tests, from the layout tables.

This is a transcription of the printed layouts (columns, texts, CR and LF bytes) and of the
page rule, written apart from the program's code so that the two can be checked against each
other. Its output is committed; run it again only when a layout or a test's cards change, and
read every changed line against the layout tables before committing.

Notation of the .txt files: the printed bytes as code page 437 glyphs, CR (13) as "♪" and LF
(10) as "◙", with a line break in the file after every LF. So each line of a file is one
printed line, and column n of the paper is character n after the line's leading "♪".

    python3 make_goldens.py        (writes into the directory of this script)
"""

import os

DATE = "March 5, 2026"  # the test clock's date
CR, LF = "\r", "\n"


# ---- pictures -----------------------------------------------------------------------------------


def year(v):  # ###0
    s = str(v)
    return s.rjust(4) if len(s) <= 4 else "*" * 4


def money(hundredths):  # ##,##0.00
    whole, cents = divmod(hundredths, 100)
    if whole > 99999:
        return "*" * 9
    return f"{whole:,}.{cents:02d}".rjust(9)


def count(n):  # ###,##0
    return f"{n:,}".rjust(7) if n <= 999999 else "*" * 7


def page(n):  # ##0
    return str(n).rjust(3) if n <= 999 else "***"


def long_date():
    return DATE.ljust(21)


def line(width, *pieces):
    """A line of `width` blanks with (column, text) pieces put in at 1-based columns."""
    chars = [" "] * width
    for col, text in pieces:
        assert col - 1 + len(text) <= width, (col, text, width)
        chars[col - 1 : col - 1 + len(text)] = text
    return "".join(chars)


RULE = "-" * 71


# ---- the report model ---------------------------------------------------------------------------


class Report:
    """Page length in body lines, header and footer as functions of the page number."""

    def __init__(self, out, page_length, header, footer):
        self.out, self.length, self.header, self.footer = out, page_length, header, footer
        self.pageno = 0
        self.body = 0

    def open(self):
        self.pageno = 0
        self.page_header()

    def page_header(self):
        self.pageno += 1
        self.out.append(self.header(self.pageno))
        self.body = 0

    def page_footer(self):
        pad = 0 if self.length == 0 or self.body > self.length else self.length - self.body
        footer = self.footer()
        self.out.append(CR + LF * pad + footer)
        self.body += pad + footer.count(LF)

    def print(self, band):
        n = band.count(LF)
        if self.length and self.body + n > self.length:
            if self.body <= self.length:
                self.page_footer()
            self.page_header()
        self.out.append(band)
        self.body += n

    def close(self):
        self.page_footer()


def list_footer():
    return CR + LF * 6 + CR


# ---- the cards ----------------------------------------------------------------------------------


def card(rn, cat, yr, company, number, last, first="", team="", grade="", bought=0, cost=0,
         location="", value=0, note=""):
    return dict(rn=rn, cat=cat, year=yr, company=company, number=number, last=last, first=first,
                team=team, grade=grade, bought=bought, cost=cost, location=location,
                value=value, note=note)


def pad(text, width):
    return text.ljust(width)[:width]


def numbered(n, **fixed):
    """Cards 1..n as the tests make them: PLAYER 01 ..., year 1960 + i, card number i,
    value i dollars and i cents."""
    cards = []
    for i in range(1, n + 1):
        c = card(i, "B", 1960 + i, "TOPPS", str(i), f"PLAYER {i:02d}", value=i * 100 + i)
        c.update(fixed)
        cards.append(c)
    return cards


# ---- CARDLIST -----------------------------------------------------------------------------------


def name_header(pageno):
    return (
        line(55, (26, "HOBBYDEX LIST BY PLAYER'S NAME")) + LF + LF + CR
        + line(78, (7, long_date()), (71, "PAGE"), (76, page(pageno))) + LF + LF + CR
        + line(69, (7, "Player's"), (65, "Sport")) + LF + CR
        + line(77, (7, "Last Name"), (34, "Year"), (40, "Card Company"), (57, "Card #"),
               (65, "Code"), (73, "Value")) + LF + CR
        + line(77, (7, RULE)) + CR + LF + LF + CR
    )


def player_line(c):
    return line(77, (7, pad(c["last"], 25)), (34, year(c["year"])), (40, pad(c["company"], 15)),
                (58, pad(c["number"], 4)), (65, pad(c["cat"], 1)), (69, money(c["value"]))
                ) + CR + LF + LF + CR


def card_list(cards, page_jump=None):
    """page_jump: the page counter after the first card's poll (the test's typist sets it)."""
    out = [CR]
    r = Report(out, 52, name_header, list_footer)
    r.open()
    total = 0
    for i, c in enumerate(sorted(cards, key=lambda c: (c["last"], c["first"], c["year"], c["rn"]))):
        r.print(player_line(c))
        if i == 0 and page_jump is not None:
            r.pageno = page_jump
        total += c["value"]
    r.print(line(77, (7, RULE)) + LF + CR
            + line(58, (23, "Total Cards in Collection is"), (52, count(len(cards)))) + LF + CR
            + line(59, (22, "Total Value of Collection is"), (51, money(total))) + CR + LF + CR)
    r.close()
    return "".join(out)


def card_list_aborted(cards, printed):
    """Ctrl-Esc after the detail band of card number `printed` (in name order)."""
    out = [CR]
    r = Report(out, 52, name_header, list_footer)
    r.open()
    for c in sorted(cards, key=lambda c: (c["last"], c["first"], c["year"], c["rn"]))[:printed]:
        r.print(player_line(c))
    r.close()
    return "".join(out)


# ---- REPORTTEAMS, REPORTCATS, REPORTCOMPS -------------------------------------------------------


def team_list(cards, team, name):
    def header(pageno):
        return (
            line(55, (26, "HOBBYDEX LIST BY PLAYER'S NAME")) + LF + LF + CR
            + line(78, (7, long_date()), (71, "PAGE"), (76, page(pageno))) + LF + LF + CR
            + line(53, (7, "Card list for :"), (24, pad(name, 30))) + LF + LF + CR
            + line(69, (7, "Player's"), (65, "Sport")) + LF + CR
            + line(77, (7, "Last Name"), (34, "Year"), (40, "Card Company"), (57, "Card #"),
                   (65, "Code"), (73, "Value")) + LF + CR
            + line(77, (7, RULE)) + CR + LF + LF + CR
        )

    out = [CR]
    r = Report(out, 50, header, list_footer)
    r.open()
    mine = [c for c in cards if pad(c["team"], 30) == pad(team, 30)]
    # SCF:TEAM orders by team, last name, year of issue; equal keys in the order added.
    for c in sorted(mine, key=lambda c: (c["last"], c["year"], c["rn"])):
        r.print(player_line(c))
    r.print(CR)
    r.close()
    return "".join(out)


def category_list(cards, code, name):
    def header(pageno):
        return (
            line(55, (26, "HOBBYDEX LIST BY PLAYER'S NAME")) + LF + LF + CR
            + line(78, (7, long_date()), (71, "PAGE"), (76, page(pageno))) + LF + LF + CR
            + line(58, (23, pad(name, 15)), (40, "cards in collection")) + LF + CR
            + line(58, (23, "-" * 36)) + LF + LF + CR
            + line(14, (7, "Player's")) + LF + CR
            + line(77, (7, "Last Name"), (35, "Year"), (42, "Card Company"), (60, "Card #"),
                   (73, "Value")) + LF + CR
            + line(77, (7, RULE)) + CR + LF + LF + CR
        )

    def detail(c):
        return line(77, (7, pad(c["last"], 25)), (35, year(c["year"])),
                    (42, pad(c["company"], 15)), (61, pad(c["number"], 4)),
                    (69, money(c["value"]))) + CR + LF + LF + CR

    out = [CR]
    r = Report(out, 49, header, list_footer)
    r.open()
    # SCF:CARDCATEGORY is the code alone: the cards of one code come in the order added.
    for c in sorted((c for c in cards if c["cat"] == code), key=lambda c: c["rn"]):
        r.print(detail(c))
    r.print(CR)
    r.close()
    return "".join(out)


def company_list(cards, company):
    def header(pageno):
        return (
            line(51, (26, "HOBBYDEX LIST CATALOG LIST")) + LF + LF + CR
            + line(76, (6, long_date()), (69, "PAGE"), (74, page(pageno))) + LF + LF + LF + CR
            + line(76, (19, "Sport"), (57, "Recorded"), (70, "Current")) + LF + CR
            + line(75, (6, "Year"), (12, "Card #"), (19, "Code"), (25, "Player Name"),
                   (50, "Grade"), (59, "Value"), (71, "Value")) + LF + CR
            + line(76, (6, RULE)) + CR + LF + LF + CR
        )

    def group_header():
        return (line(26, (12, pad(company, 15))) + LF + CR
                + line(26, (12, "-" * 15)) + CR + LF + CR)

    def detail(c):
        return line(76, (6, year(c["year"])), (13, pad(c["number"], 4)), (20, pad(c["cat"], 1)),
                    (25, pad(c["last"], 25)), (52, pad(c["grade"], 2)), (56, money(c["value"])),
                    (67, "$_________")) + CR + LF + LF + CR

    out = [CR]
    r = Report(out, 51, header, list_footer)
    r.open()
    mine = sorted((c for c in cards if c["company"] == company),
                  key=lambda c: (c["year"], c["cat"], pad(c["number"], 4), c["rn"]))
    r.print(group_header())
    for i, c in enumerate(mine):
        if i > 0 and c["year"] != mine[i - 1]["year"]:
            r.print(CR)  # the group end band
            r.print(group_header())
        r.print(detail(c))
    r.print(CR)  # the group end band
    r.print(CR)  # the end band
    r.close()
    return "".join(out)


# ---- PRINTCARD ----------------------------------------------------------------------------------


def card_form(c):
    note = pad(c["note"], 150)
    notes = [note[0:50], note[50:100], note[100:150]]
    lines = 3 if notes[2].strip() else 2 if notes[1].strip() else 1
    form = (
        line(72, (10, "HOBBYDEX CARD INFORMATION FORM"), (52, long_date())) + LF + LF + CR
        + line(26, (5, "Sport Category Code:"), (26, pad(c["cat"], 1))) + LF + LF + CR
        + line(73, (10, "Card issued:"), (24, year(c["year"])), (28, ",  by:"),
               (36, pad(c["company"], 15)), (56, "Card Number:"), (70, pad(c["number"], 4)))
        + LF + LF + CR
        + line(64, (18, "Player's LAST Name:"), (40, pad(c["last"], 25))) + LF + LF + CR
        + line(64, (26, "FIRST Name:"), (40, pad(c["first"], 25))) + LF + LF + CR
        + line(64, (27, "Team:"), (35, pad(c["team"], 30))) + LF + LF + CR
        + line(55, (18, "Year Bought:"), (32, year(c["bought"])), (40, "Cost $"),
               (47, money(c["cost"]))) + LF + LF + CR
        + line(46, (18, "Storage Location:"), (37, pad(c["location"], 10))) + LF + LF + CR
        + line(37, (18, "Grade/Condition:"), (36, pad(c["grade"], 2))) + LF + LF + CR
        + line(43, (18, "Current Value  $"), (35, money(c["value"]))) + LF + LF + CR
        + line(72, (15, "Notes:"), (23, notes[0])) + CR + LF + CR
    )
    for n in range(2, lines + 1):
        form += line(72, (23, notes[n - 1])) + CR + LF + CR
    form += CR + LF + CR  # the closing band
    # The single CR, the page header's CR, the form, the end band, the footer's CR and CR.
    return CR + CR + form + CR + CR + CR


# ---- the found cards (FIND's F5) ----------------------------------------------------------------

RULE73 = "-" * 73


def total_money(hundredths):  # ##,###,###,##0.00: 17 columns, a minus left of the first digit
    sign = "-" if hundredths < 0 else ""
    whole, cents = divmod(abs(hundredths), 100)
    return (sign + f"{whole:,}.{cents:02d}").rjust(17)


def gain_money(hundredths):  # ###,##0.00: 10 columns
    sign = "-" if hundredths < 0 else ""
    whole, cents = divmod(abs(hundredths), 100)
    return (sign + f"{whole:,}.{cents:02d}").rjust(10)


def found_cards(cards, query, order, gain=False):
    """The cards in the order given (the test's query finds them so)."""
    shown_query = query if len(query) <= 70 else query[:67] + "..."
    last_head = "Gain" if gain else "Value"

    def header(pageno):
        return (
            line(78, (5, "HOBBYDEX FOUND CARDS"), (71, "PAGE"), (76, page(pageno))) + CR + LF
            + line(77, (5, long_date()), (51, "Order: " + order)) + CR + LF
            + line(74, (5, shown_query)) + CR + LF
            + CR + LF
            + line(77, (5, "Last Name"), (21, "First"), (32, "Year"), (37, "Company"),
                   (50, "No."), (55, "Gr"), (58, "Location"), (78 - len(last_head), last_head))
            + CR + LF
            + line(77, (5, RULE73)) + CR + LF
            + CR + LF
        )

    def detail(c):
        last = (68, gain_money(c["value"] - c["cost"])) if gain else (69, money(c["value"]))
        return line(77, (5, pad(c["last"], 15)), (21, pad(c["first"], 10)), (32, year(c["year"])),
                    (37, pad(c["company"], 12)), (50, pad(c["number"], 4)),
                    (55, pad(c["grade"], 2)), (58, pad(c["location"], 10)), last) + CR + LF

    out = [CR]
    r = Report(out, 53, header, list_footer)
    r.open()
    cost = sum(c["cost"] for c in cards)
    value = sum(c["value"] for c in cards)
    for c in cards:
        r.print(detail(c))
    r.print(line(77, (5, RULE73)) + CR + LF
            + line(77, (14, "Cards"), (35, "Cost"), (54, "Value"), (74, "Gain")) + CR + LF
            + line(77, (12, count(len(cards))), (22, total_money(cost)), (42, total_money(value)),
                   (61, total_money(value - cost))) + CR + LF)
    r.close()
    return "".join(out)


FOUND = [
    card(1, "B", 1987, "TOPPS", "1", "ALPHA", "ANN", "CUBS", "MT", cost=1000, location="BOX 2",
         value=5000),
    card(2, "F", 1990, "FLEER", "7", "BRAVO", "BEN", "METS", "NM", cost=20000, location="BOX 1",
         value=15000),
    card(3, "B", 1985, "DONRUSS", "44", "CHARLIEMACINTOSHSMITH", "CALVINCOOLIDGE", "CUBS", "EX",
         cost=500, location="BOX 2", value=1234567),
]
LONG_QUERY = "name:ALPHA or name:BRAVO or name:CHARLIE or (team=METS loc:\"BOX 1\") or value>100000"


# ---- the test cases -----------------------------------------------------------------------------

THREE = [
    card(1, "B", 1989, "UPPER DECK", "1", "GRIFFEY", "KEN", value=4500),
    card(2, "F", 1986, "FLEER", "57", "JORDAN", "MICHAEL", value=125000),
    card(3, "H", 1979, "O-PEE-CHEE", "18", "GRETZKY", "WAYNE", value=1250050),
]

TEAM_CARDS = [
    card(1, "K", 1986, "FLEER", "57", "JORDAN", "MICHAEL", "CHICAGO BULLS", value=125000),
    card(2, "K", 1981, "TOPPS", "101", "BIRD", "LARRY", "BOSTON CELTICS", value=7500),
    card(3, "K", 1990, "HOOPS", "65", "PIPPEN", "SCOTTIE", "CHICAGO BULLS", value=250),
    card(4, "K", 1988, "FLEER", "17", "JORDAN", "MICHAEL", "CHICAGO BULLS", value=30000),
    card(5, "K", 1989, "HOOPS", "2", "THOMAS", "ISIAH", "DETROIT PISTONS", value=150),
    card(6, "K", 1991, "HOOPS", "30", "GRANT", "HORACE", "Chicago Bulls", value=99),
    card(7, "K", 1992, "SKYBOX", "7", "COLEMAN", "DERRICK", "NEW JERSEY NETS", value=25),
]

CATEGORY_CARDS = [
    card(1, "F", 1958, "TOPPS", "62", "BROWN", "JIM", value=90000),
    card(2, "B", 1952, "TOPPS", "311", "MANTLE", "MICKEY", value=9999999),
    card(3, "A", 1991, "UPPER DECK", "5", "MONTANA", "JOE", value=400),
    card(4, "B", 1954, "BOWMAN", "66", "WILLIAMS", "TED", value=150000),
    card(5, "B", 1933, "GOUDEY", "53", "RUTH", "BABE", value=5000000),
    card(6, "Z", 1979, "O-PEE-CHEE", "18", "GRETZKY", "WAYNE", value=1250050),
]


def company_cards():
    cards = [card(1, "B", 1989, "FLEER", "548", "JOHNSON", "RANDY", grade="NM", value=800)]
    # 26 cards of 1989 (a page break inside the year), alternating categories so that the
    # key's category comes before the card number, then 2 of 1990, added out of order.
    for i in range(1, 27):
        cards.append(card(1 + i, "B" if i % 2 else "F", 1989, "TOPPS", f"{i:03d}",
                          f"PLAYER {i:02d}", grade="EX", value=i * 100))
    cards.append(card(28, "B", 1990, "TOPPS", "414", "THOMAS", "FRANK", grade="MT", value=1500))
    cards.append(card(29, "B", 1990, "TOPPS", "061", "SOSA", "SAMMY", grade="VG", value=600))
    cards.append(card(30, "B", 1988, "UPPER DECK", "1", "GRIFFEY", "KEN", grade="NM", value=4500))
    return cards


FORM_CARD = card(7, "B", 1989, "UPPER DECK", "1", "GRIFFEY", "KEN", "SEATTLE MARINERS", "NM",
                 1990, 125, "BOX 3", 4500)
NOTE_THIRD = " " * 100 + "SIGNED ON THE BACK IN BLUE INK AT SPRING TRAINING"
NOTE_FULL = ("ROOKIE CARD. CENTERED, SHARP CORNERS, NO CREASES. "
             "BOUGHT AT THE COUNTY CARD SHOW FROM A DEALER NAMED "
             "BOB; KEEP IN THE TOP LOADER.")

CASES = {
    "card_list_three_cards": card_list(THREE),
    "card_list_empty": card_list([]),
    "card_list_25_cards": card_list(numbered(25)),
    "card_list_26_cards": card_list(numbered(26)),
    "card_list_27_cards": card_list(numbered(27)),
    "card_list_page_1000": card_list(numbered(27), page_jump=999),
    "card_list_total_over_capacity": card_list(
        [card(1, "B", 1952, "TOPPS", "311", "MANTLE", "MICKEY", value=6000000),
         card(2, "B", 1933, "GOUDEY", "53", "RUTH", "BABE", value=4000000)]),
    "card_list_aborted_after_3_cards": card_list_aborted(numbered(5), 3),
    "team_list_chicago_bulls": team_list(TEAM_CARDS, "CHICAGO BULLS", "CHICAGO BULLS"),
    "team_list_team_not_in_teams": team_list(TEAM_CARDS, "NEW JERSEY NETS", ""),
    "team_list_no_cards": team_list(TEAM_CARDS, "MIAMI HEAT", "MIAMI HEAT"),
    # An empty TEAMS file: the pop-up's choice is a blank team.
    "team_list_blank_team": team_list(
        TEAM_CARDS + [card(8, "K", 1993, "UPPER DECK", "12", "UNKNOWN", value=100)], "", ""),
    "category_list_baseball": category_list(CATEGORY_CARDS, "B", "BASEBALL"),
    "category_list_code_not_in_category": category_list(CATEGORY_CARDS, "Z", ""),
    "category_list_24_cards": category_list(numbered(24), "B", "BASEBALL"),
    "category_list_25_cards": category_list(numbered(25), "B", "BASEBALL"),
    "company_list_two_years": company_list(company_cards(), "TOPPS"),
    "company_list_no_cards": company_list(company_cards(), "DONRUSS"),
    "found_cards_value_order": found_cards([FOUND[2], FOUND[1], FOUND[0]], "-loc=SAFE",
                                           "VALUE, HIGH TO LOW"),
    "found_cards_gain_order": found_cards([FOUND[2], FOUND[0], FOUND[1]], LONG_QUERY,
                                          "GAIN, HIGH TO LOW", gain=True),
    "found_cards_none": found_cards([], "value>99999", "NAME"),
    "found_cards_53": found_cards(numbered(53), "", "NAME"),
    "card_form_empty_note": card_form(FORM_CARD),
    "card_form_blank_second_note_line": card_form(dict(FORM_CARD, note=NOTE_THIRD)),
    "card_form_two_cards": card_form(dict(FORM_CARD, note=NOTE_FULL))
    + card_form(card(8, "H", 1979, "O-PEE-CHEE", "18", "GRETZKY", "WAYNE", "EDMONTON OILERS",
                     "VG", 1980, 35, "SAFE", 1250050, "FIRST LINE ONLY")),
}


def visible(printed):
    return printed.replace(CR, "\u266a").replace(LF, "\u25d9\n")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, printed in CASES.items():
        with open(os.path.join(here, name + ".txt"), "w", encoding="utf-8") as f:
            f.write(visible(printed))
