// The four lookup tables as browses: each maintenance browser, and its pick list, which is the
// same browser with help, Ins, Del and the record form switched off and an empty file
// returning a blank record at once.
#include <cstddef>

#include "data/files.h"
#include "lookups/lookups.h"
#include "patterns/browse.h"

using namespace platform;

namespace {

constexpr uint8_t kList = 0x70;    // black on white
constexpr uint8_t kFrame = 0x40;   // black on red
constexpr uint8_t kTitle = 0x4E;   // yellow on red

struct LookupTable {
  IndexedFile& file;
  int key;
  int rows;
  int bar_row, bar_col, bar_width;
  std::vector<RowField> fields;
  void (*form)();
  void (*help)();
  const WindowSpec& browser;  // with the help hint in its top border
  const WindowSpec& picker;   // a plain top border
};

// A list window: `head` are its rows down to the column headings, then `rows` list rows and
// the bottom border. `title_rows` get the title colour inside the frame.
WindowSpec list_window(int row, int col, int height, int width, std::vector<std::string_view> head,
                       std::string_view list_row, std::string_view bottom, int rows,
                       std::vector<int> title_rows, std::vector<Rect> shadows,
                       std::vector<Rect> transparent) {
  WindowSpec w{.row = row, .col = col, .height = height, .width = width, .colour = kList};
  w.picture = head;
  for (int i = 0; i < rows; ++i) w.picture.push_back(list_row);
  w.picture.push_back(bottom);
  const int frame_bottom = static_cast<int>(w.picture.size());
  const int frame_right = width - 1;
  w.paints = {{{1, 1, 1, frame_right}, kFrame},
              {{frame_bottom, 1, frame_bottom, frame_right}, kFrame},
              {{1, 1, frame_bottom, 1}, kFrame},
              {{1, frame_right, frame_bottom, frame_right}, kFrame},
              {{3, 1, 3, frame_right}, kFrame}};
  for (int r : title_rows) w.paints.push_back({{r, 2, r, frame_right - 1}, kTitle});
  w.shadows = std::move(shadows);
  w.transparent = std::move(transparent);
  return w;
}

WindowSpec with_hint(WindowSpec w, int col, std::string_view hint) {
  w.labels.push_back({1, col, hint, kFrame});
  return w;
}

const LookupTable& categories() {
  static const WindowSpec picker = list_window(
      2, 5, 13, 29,
      {"┌──────────────────────────┐", "│     SPORTS CATEGORIES    │", "├──────────────────────────┤",
       "│  CODE   CATEGORY         │"},
      "│                          │", "└──────────────────────────┘", 7, {2, 4},
      {{1, 29, 12, 29}, {13, 1, 13, 29}}, {});
  static const WindowSpec browser = with_hint(picker, 3, "F1 key = HELP");
  static const LookupTable t{CATEGORY, CAT::SPORTCAT, 7, 5, 4, 23,
                             {{5, offsetof(CAT::Record, CATCODE), 1}, {11, offsetof(CAT::Record, CATEGORIES), 15}},
                             CATEGORYNAME, CATEGORYHELP, browser, picker};
  return t;
}

const LookupTable& companies() {
  static const WindowSpec picker = list_window(
      1, 5, 25, 21,
      {"┌──────────────────┐", "│  CARD COMPANIES  │", "├──────────────────┤"}, "│                  │",
      "└──────────────────┘", 20, {2}, {{2, 21, 24, 21}, {25, 3, 25, 21}}, {{1, 21, 1, 21}, {25, 1, 25, 2}});
  static const WindowSpec browser = with_hint(picker, 2, "F-1 key = HELP");
  static const LookupTable t{CARDCOMP, COS::COMPANIES, 20, 4, 2, 17,
                             {{3, offsetof(COS::Record, CARDCOMPANY), 15}}, COMPANYNAME, COMPANYHELP,
                             browser, picker};
  return t;
}

const LookupTable& teams() {
  static const WindowSpec picker = list_window(
      1, 1, 25, 37,
      {"┌──────────────────────────────────┐", "│           SPORTS TEAMS           │",
       "├──────────────────────────────────┤"},
      "│                                  │", "└──────────────────────────────────┘", 20, {2},
      {{2, 37, 24, 37}, {25, 3, 25, 37}}, {{1, 37, 1, 37}, {25, 1, 25, 2}});
  static const WindowSpec browser = with_hint(picker, 2, "F-1 key = HELP");
  static const LookupTable t{TEAMS, TMS::TEAMKEY, 20, 4, 3, 32, {{4, offsetof(TMS::Record, TEAMS), 30}},
                             TEAMNAME, TEAMHELP, browser, picker};
  return t;
}

const LookupTable& grades() {
  static const WindowSpec picker = list_window(
      2, 4, 20, 26,
      {"┌───────────────────────┐", "│  CARD GRADES & CODES  │", "├───────────────────────┤",
       "│ GRADE            CODE │"},
      "│                       │", "└───────────────────────┘", 14, {2, 4},
      {{2, 26, 20, 26}, {20, 3, 20, 26}}, {{1, 26, 1, 26}, {20, 1, 20, 2}});
  static const WindowSpec browser = with_hint(picker, 2, "F-1 key = HELP");
  static const LookupTable t{GRADES, GRA::CODES, 14, 5, 2, 22,
                             {{3, offsetof(GRA::Record, GRADING), 12}, {21, offsetof(GRA::Record, GRADECODE), 2}},
                             GRADENAME, GRADEHELP, browser, picker};
  return t;
}

enum class Use { kMaintain, kPick };

void browse(const LookupTable& t, Use use) {
  const bool maintain = use == Use::kMaintain;
  run_browse(BrowseSpec{
      .window = maintain ? t.browser : t.picker,
      .file = t.file,
      .key = t.key,
      .rows = t.rows,
      .bar_row = t.bar_row,
      .bar_col = t.bar_col,
      .bar_width = t.bar_width,
      .row_fields = t.fields,
      .form = maintain ? t.form : nullptr,
      .help = maintain ? t.help : nullptr,
      .ins_adds = maintain,
      .empty = maintain ? EmptyPage::kOpensAddForm : EmptyPage::kCloses,
  });
}

}  // namespace

void ENTERCATS() { browse(categories(), Use::kMaintain); }
void ENTERCOMPANY() { browse(companies(), Use::kMaintain); }
void ENTERTEAMS() { browse(teams(), Use::kMaintain); }
void ENTERGRADES() { browse(grades(), Use::kMaintain); }

void SELECTCATS() { browse(categories(), Use::kPick); }
void SELECTCOMP() { browse(companies(), Use::kPick); }
void SELECTTEAMS() { browse(teams(), Use::kPick); }
void SELECTGRADES() { browse(grades(), Use::kPick); }
