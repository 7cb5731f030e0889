// The printed-report model on small bands: fields in their places, the page rule, the pad of
// the footer, the page counter, the keyboard poll.
#include "reports/report.h"

#include <gtest/gtest.h>

#include "data/globals.h"
#include "data/pictures.h"
#include "platform/ui/cp437.h"
#include "platform/ui/keys.h"
#include "testing/print_check.h"

namespace {

using namespace reports;
using namespace reports_testing;
using testing_support::add_cards;

TEST(ReportBand, FieldsAreFilledInTheirPlacesWhenTheBandIsPrinted) {
  platform::String<5> name("ABCDEFG");  // cut to 5
  platform::Decimal<5, 2> price;
  ASSERT_TRUE(price.set_scaled(123456));
  int64_t total = 0;
  platform::Date date{2026, 12, 20};
  const Band band(
      {{30, {{1, "N"}}, "\n\r"}, {}, {22, {{1, "T"}}, "\r\n\n\r"}},
      {text_field(1, 3, name), date_field(1, 9, date), number_field(3, 3, price, pictures::kMoney),
       variable_field(3, 14, total, 0, pictures::kCount)});
  EXPECT_EQ(band.line_count(), 3);
  // The values at the time of printing.
  total = 1234;
  name = "XY";
  EXPECT_EQ(band.fill(),
            "N XY    December 20, 2026     \n\r"
            "T  1,234.56    1,234  \r\n\n\r");
}

// A stored text whose code page 437 bytes are control bytes (← ESC, • BEL, ◙ LF, ♪ CR): the
// exact form prints them as '?', so CR and LF stay the band's own; the spooler form prints the
// glyphs as UTF-8, the band's CR and LF unchanged, and its fixed texts converted too.
TEST(ReportBand, ControlBytesOfDataAreQuestionMarksExactlyAndGlyphsForTheSpooler) {
  platform::String<10> name(platform::utf8_to_cp437("A←[2J•◙♪é"));
  const std::string label = platform::utf8_to_cp437("É:");
  const Band band({{14, {{1, label}}, "\r\n"}}, {text_field(1, 4, name)});
  EXPECT_EQ(band.fill(platform::PrintForm::Exact),
            label + " A?[2J???" + platform::utf8_to_cp437("é") + "  \r\n");
  EXPECT_EQ(band.fill(platform::PrintForm::Spooler), "É: A←[2J•◙♪é  \r\n");
}

// Page length 4; a header with the page number, a footer of one line, a body band of two.
struct SmallReport {
  Band header{{{5, {{1, "P"}}, "\n\r"}}, {page_number_field(1, 3)}};
  Band footer{{{1, {{1, "F"}}, "\n\r"}}};
  Band body{{{1, {{1, "B"}}, "\n\n\r"}}};
};

TEST(Report, APageFullOfBodyLinesGetsItsFooterAndTheNextPageItsHeader) {
  PrintScenario s;
  SmallReport r;
  PAGENO = 41;
  Report report(4, &r.header, &r.footer);
  report.print(r.body);  // opens the report: PAGENO 0, then page 1's header
  EXPECT_EQ(PAGENO, 1);
  report.print(r.body);  // 4 body lines: the page is full
  report.print(r.body);  // does not fit: footer without pad, header of page 2
  EXPECT_EQ(PAGENO, 2);
  report.close();  // footer padded by the 2 lines page 2 has left
  EXPECT_EQ(s.printed(),
            "P   1\n\r"
            "B\n\n\r"
            "B\n\n\r"
            "\r"
            "F\n\r"
            "P   2\n\r"
            "B\n\n\r"
            "\r\n\n"
            "F\n\r");
}

TEST(Report, WithoutPagingTheFooterHasNoPadAndAReportWithoutBandsOnlyItsBody) {
  PrintScenario s;
  SmallReport r;
  Report report(0, &r.header, &r.footer);
  report.open();
  for (int i = 0; i < 5; ++i) report.print(r.body);
  report.close();
  send_single_cr();
  EXPECT_EQ(s.printed(), "P   1\n\r" + std::string("B\n\n\r") + "B\n\n\rB\n\n\rB\n\n\rB\n\n\r" +
                             "\rF\n\r" + "\r");
}

TEST(Report, ThePollSwallowsKeysAndCtrlEscClosesTheReportAndRestoresTheCard) {
  PrintScenario s;
  add_cards(numbered(3));
  read_card(2);
  const CardBuffer before = card_buffer();
  SmallReport r;
  Report report(4, &r.header, &r.footer);
  report.open();
  const SavedCard saved;
  read_card(3);  // the list reads on

  for (int key : {int('a'), int(platform::kEsc), int(platform::kF10)}) s.backend().push_key(key);
  EXPECT_EQ(poll_keyboard(report, saved), Poll::Go);
  EXPECT_EQ(s.backend().pending_keys(), 0u);
  EXPECT_TRUE(report.is_open());

  s.backend().push_key(platform::kCtrlEsc);
  s.backend().push_key('z');  // typed after it: left for whatever comes next
  EXPECT_EQ(poll_keyboard(report, saved), Poll::Abort);
  EXPECT_FALSE(report.is_open());
  EXPECT_EQ(s.backend().pending_keys(), 1u);
  EXPECT_EQ(s.printed(), "P   1\n\r\r\n\n\n\nF\n\r");  // the page ejected
  EXPECT_EQ(card_buffer(), before);
}

}  // namespace
