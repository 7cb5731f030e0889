// The four lookup tables as browses: each maintenance browser, and its pick list, which is the
// same browser with help, Ins, Del and the record form switched off and an empty file
// returning a blank record at once.
#include "data/files.h"
#include "lookups/lookups.h"
#include "patterns/browse.h"

using namespace platform;

namespace {

constexpr uint8_t kList = 0x70;   // black on white
constexpr uint8_t kFrame = 0x40;  // black on red
constexpr uint8_t kTitle = 0x4E;  // yellow on red

// A lookup list's window: `head` are its rows down to the column headings, then `rows` list
// rows and the bottom border. `title_rows` get the title colour inside the frame; `hint` is
// the help hint set into the top border at column `hint_col`.
struct ListWindow {
  int row, col, height, width;
  std::vector<std::string_view> head;
  std::string_view list_row, bottom;
  int rows;
  std::vector<int> title_rows;
  std::vector<Rect> shadows, transparent;
  int hint_col;
  std::string_view hint;
};

WindowSpec list_window(const ListWindow& l) {
  WindowSpec w{.row = l.row, .col = l.col, .height = l.height, .width = l.width, .colour = kList};
  w.picture = l.head;
  for (int i = 0; i < l.rows; ++i) w.picture.push_back(l.list_row);
  w.picture.push_back(l.bottom);
  const int frame_bottom = static_cast<int>(w.picture.size());
  const int frame_right = l.width - 1;
  w.paints = {{{1, 1, 1, frame_right}, kFrame},
              {{frame_bottom, 1, frame_bottom, frame_right}, kFrame},
              {{1, 1, frame_bottom, 1}, kFrame},
              {{1, frame_right, frame_bottom, frame_right}, kFrame},
              {{3, 1, 3, frame_right}, kFrame}};
  for (int r : l.title_rows) w.paints.push_back({{r, 2, r, frame_right - 1}, kTitle});
  w.shadows = l.shadows;
  w.transparent = l.transparent;
  w.labels = {{1, l.hint_col, l.hint, kFrame}};
  return w;
}

// The maintenance browsers.
const BrowseSpec& categories() {
  constexpr int kRows = 7;
  static const WindowSpec window = list_window({
      .row = 2,
      .col = 5,
      .height = 13,
      .width = 29,
      .head = {"┌──────────────────────────┐", "│     SPORTS CATEGORIES    │",
               "├──────────────────────────┤", "│  CODE   CATEGORY         │"},
      .list_row = "│                          │",
      .bottom = "└──────────────────────────┘",
      .rows = kRows,
      .title_rows = {2, 4},
      .shadows = {{1, 29, 12, 29}, {13, 1, 13, 29}},
      .hint_col = 3,
      .hint = "F1 key = HELP",
  });
  static const BrowseSpec spec{
      .window = window,
      .file = CATEGORY,
      .key = CAT::SPORTCAT,
      .rows = kRows,
      .bar_row = 5,
      .bar_col = 4,
      .bar_width = 23,
      .row_fields = {row_field(5, &CAT::Record::CATCODE), row_field(11, &CAT::Record::CATEGORIES)},
      .form = CATEGORYNAME,
      .help = CATEGORYHELP,
      .ins_adds = true,
      .empty = EmptyPage::kOpensAddForm,
  };
  return spec;
}

const BrowseSpec& companies() {
  constexpr int kRows = 20;
  static const WindowSpec window = list_window({
      .row = 1,
      .col = 5,
      .height = 25,
      .width = 21,
      .head = {"┌──────────────────┐", "│  CARD COMPANIES  │", "├──────────────────┤"},
      .list_row = "│                  │",
      .bottom = "└──────────────────┘",
      .rows = kRows,
      .title_rows = {2},
      .shadows = {{2, 21, 24, 21}, {25, 3, 25, 21}},
      .transparent = {{1, 21, 1, 21}, {25, 1, 25, 2}},
      .hint_col = 2,
      .hint = "F-1 key = HELP",
  });
  static const BrowseSpec spec{
      .window = window,
      .file = CARDCOMP,
      .key = COS::COMPANIES,
      .rows = kRows,
      .bar_row = 4,
      .bar_col = 2,
      .bar_width = 17,
      .row_fields = {row_field(3, &COS::Record::CARDCOMPANY)},
      .form = COMPANYNAME,
      .help = COMPANYHELP,
      .ins_adds = true,
      .empty = EmptyPage::kOpensAddForm,
  };
  return spec;
}

const BrowseSpec& teams() {
  constexpr int kRows = 20;
  static const WindowSpec window = list_window({
      .row = 1,
      .col = 1,
      .height = 25,
      .width = 37,
      .head = {"┌──────────────────────────────────┐", "│           SPORTS TEAMS           │",
               "├──────────────────────────────────┤"},
      .list_row = "│                                  │",
      .bottom = "└──────────────────────────────────┘",
      .rows = kRows,
      .title_rows = {2},
      .shadows = {{2, 37, 24, 37}, {25, 3, 25, 37}},
      .transparent = {{1, 37, 1, 37}, {25, 1, 25, 2}},
      .hint_col = 2,
      .hint = "F-1 key = HELP",
  });
  static const BrowseSpec spec{
      .window = window,
      .file = TEAMS,
      .key = TMS::TEAMKEY,
      .rows = kRows,
      .bar_row = 4,
      .bar_col = 3,
      .bar_width = 32,
      .row_fields = {row_field(4, &TMS::Record::TEAMS)},
      .form = TEAMNAME,
      .help = TEAMHELP,
      .ins_adds = true,
      .empty = EmptyPage::kOpensAddForm,
  };
  return spec;
}

const BrowseSpec& grades() {
  constexpr int kRows = 14;
  static const WindowSpec window = list_window({
      .row = 2,
      .col = 4,
      .height = 20,
      .width = 26,
      .head = {"┌───────────────────────┐", "│  CARD GRADES & CODES  │",
               "├───────────────────────┤", "│ GRADE            CODE │"},
      .list_row = "│                       │",
      .bottom = "└───────────────────────┘",
      .rows = kRows,
      .title_rows = {2, 4},
      .shadows = {{2, 26, 20, 26}, {20, 3, 20, 26}},
      .transparent = {{1, 26, 1, 26}, {20, 1, 20, 2}},
      .hint_col = 2,
      .hint = "F-1 key = HELP",
  });
  static const BrowseSpec spec{
      .window = window,
      .file = GRADES,
      .key = GRA::CODES,
      .rows = kRows,
      .bar_row = 5,
      .bar_col = 2,
      .bar_width = 22,
      .row_fields = {row_field(3, &GRA::Record::GRADING), row_field(21, &GRA::Record::GRADECODE)},
      .form = GRADENAME,
      .help = GRADEHELP,
      .ins_adds = true,
      .empty = EmptyPage::kOpensAddForm,
  };
  return spec;
}

// A pick list is its maintenance browser with only the list: no help (nor its hint in the
// top border), no Ins, Del or record form, and an empty file returns a blank record at once.
void run_pick_list(const BrowseSpec& browser) {
  WindowSpec window = browser.window;
  window.labels.clear();  // a list window's one label is the help hint
  run_browse(BrowseSpec{
      .window = window,
      .file = browser.file,
      .key = browser.key,
      .rows = browser.rows,
      .bar_row = browser.bar_row,
      .bar_col = browser.bar_col,
      .bar_width = browser.bar_width,
      .row_fields = browser.row_fields,
      .row_colour = browser.row_colour,
      .bar_colour = browser.bar_colour,
      .empty = EmptyPage::kCloses,
  });
}

}  // namespace

void ENTERCATS() {
  run_browse(categories());
}
void ENTERCOMPANY() {
  run_browse(companies());
}
void ENTERTEAMS() {
  run_browse(teams());
}
void ENTERGRADES() {
  run_browse(grades());
}

void SELECTCATS() {
  run_pick_list(categories());
}
void SELECTCOMP() {
  run_pick_list(companies());
}
void SELECTTEAMS() {
  run_pick_list(teams());
}
void SELECTGRADES() {
  run_pick_list(grades());
}
