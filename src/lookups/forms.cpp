// The four lookup record forms: each is its window, its fields and its error-stop titles over
// the form loop.
#include <optional>

#include "data/files.h"
#include "lookups/lookups.h"
#include "patterns/form.h"
#include "platform/ui/entry_field.h"

using namespace platform;

namespace {

// Each colour byte holds the background in its high digit and the foreground in its low one: 0x1F
// is white (F) on blue (1). The background, divider and legend colours share the blue, so those
// areas join up without a seam.
constexpr uint8_t kBackground = 0x1F;  // bright white on blue
constexpr uint8_t kFrame = 0x39;       // bright blue on cyan
constexpr uint8_t kPrompt = 0x71;      // blue on white
constexpr uint8_t kDivider = 0x1B;     // bright cyan on blue
constexpr uint8_t kLegend = 0x1E;      // yellow on blue
// Shared by all six entry fields below, so a change here reaches every form. With kUpper, a typed
// "k" is stored as "K".
constexpr unsigned kNameOptions = kRequired | kUpper | kLeftJustify;

// The team and company forms share one window; only the prompt differs.
WindowSpec name_window(std::string_view prompt_row) {
  // Rows and columns are 1-based within the window: its row 4, column 6 lands on screen row 19,
  // column 8. The picture is 7 rows by 40 columns, and the eighth row and column 41 hold only the
  // shadow. Later paints cover earlier ones, so the frame colour fills the whole box first, the
  // interior leaves a one-cell border of it, and the divider at row 6, column 21 must follow the
  // legend. The prompt row has to be 40 columns wide, and its text must outlive the static spec
  // built from it.
  return WindowSpec{
      .row = 16,
      .col = 3,
      .height = 8,
      .width = 41,
      .colour = kBackground,
      .picture = {"╔══════════════════════════════════════╗",
                  "║                                      ║", prompt_row,
                  "║                                      ║",
                  "║───────────────────┬──────────────────║",
                  "║    ENTER = SAVE   │    ESC = EXIT    ║",
                  "╚══════════════════════════════════════╝"},
      .paints = {{{1, 1, 7, 40}, kFrame},
                 {{2, 2, 6, 39}, kBackground},
                 {{3, 3, 4, 38}, kPrompt},
                 {{6, 2, 6, 40}, kLegend},
                 {{5, 2, 5, 39}, kDivider},
                 {{6, 21, 6, 21}, kDivider}},
      .shadows = {{2, 41, 8, 41}, {8, 3, 8, 40}},
      .transparent = {{1, 41, 1, 41}, {8, 1, 8, 2}},
  };
}

// The category and grade forms: a single-line frame, two fields. Only the category form paints
// a band over its message row (as far as the frame's right edge); the grade form leaves that
// row in the window's colours.
WindowSpec code_window(int row, int height, std::vector<std::string_view> picture, int legend_row,
                       std::optional<uint8_t> message_band) {
  // The frame, interior and prompt band follow from two numbers. For the category form, height 10
  // and legend row 8 give a frame on rows 1-9, the interior on 2-8 and the prompt band on 3-6; for
  // grades, 9 and 7 give 1-8, 2-7 and 3-5. The picture therefore needs height - 1 rows, with its
  // divider just above the legend row.
  WindowSpec spec{
      .row = row,
      .col = 3,
      .height = height,
      .width = 39,
      .colour = kBackground,
      .picture = std::move(picture),
      .paints = {{{1, 1, height - 1, 38}, kFrame},
                 {{2, 2, height - 2, 37}, kBackground},
                 {{3, 3, legend_row - 2, 36}, kPrompt}},
      .shadows = {{2, 39, height, 39}, {height, 3, height, 38}},
      .transparent = {{1, 39, 1, 39}, {height, 1, height, 2}},
  };
  // Tests whether a colour was passed, not its value, so even 0x00 would paint a band. It has to
  // come after the interior paint, which covers row 2 as well.
  if (message_band) spec.paints.push_back({{2, 2, 2, 38}, *message_band});
  spec.paints.push_back({{legend_row, 3, legend_row, 38}, kLegend});
  spec.paints.push_back({{legend_row - 1, 2, legend_row - 1, 37}, kDivider});
  // Column 16 is where the picture's vertical bar separates the two key legends; painted last, or
  // the legend colour would cover it.
  spec.paints.push_back({{legend_row, 16, legend_row, 16}, kDivider});
  return spec;
}

const WindowSpec& team_window() {
  static const WindowSpec spec = name_window("║        Enter SPORTS TEAM Name        ║");
  return spec;
}

const WindowSpec& company_window() {
  static const WindowSpec spec = name_window("║         Enter Name of COMPANY        ║");
  return spec;
}

const WindowSpec& category_window() {
  static const WindowSpec spec = code_window(
      14, 10,
      {"┌────────────────────────────────────┐", "│                                    │",
       "│                                    │", "│   Enter Sport CATEGORY    &  CODE  │",
       "│                                    │", "│                                    │",
       "│──────────────┬─────────────────────│", "│ F-10 = SAVE  │  CTRL & ESC = ABORT │",
       "└────────────────────────────────────┘"},
      8, kLegend);
  return spec;
}

const WindowSpec& grade_window() {
  static const WindowSpec spec = code_window(
      15, 9,
      {"┌────────────────────────────────────┐", "│                                    │",
       "│                                    │", "│   Enter GRADING           CODE     │",
       "│                                    │", "│──────────────┬─────────────────────│",
       "│ F-10 = SAVE  │  CTRL & ESC = ABORT │", "└────────────────────────────────────┘"},
      7, std::nullopt);
  return spec;
}

}  // namespace

void TEAMNAME() {
  // The lambda captures nothing and names the record buffer directly, so one static spec can serve
  // repeated calls.
  static const FormSpec form{
      .window = team_window(),
      .file = &TEAMS,
      .titles = {"Adding to TEAMS", "Changing TEAMS", "Deleting from TEAMS"},
      .message_row = 2,
      .message_col = 6,
      .add_fields = [](Acceptance& e) { e.emplace<StringEntry>(4, 6, TMS::TEAMS, kNameOptions); },
  };
  run_form(form);
}

void COMPANYNAME() {
  static const FormSpec form{
      .window = company_window(),
      .file = &CARDCOMP,
      .titles = {"Adding to CARDCOMP", "Changing CARDCOMP", "Deleting from CARDCOMP"},
      .message_row = 2,
      .message_col = 6,
      .add_fields =
          [](Acceptance& e) { e.emplace<StringEntry>(4, 14, COS::CARDCOMPANY, kNameOptions); },
  };
  run_form(form);
}

void CATEGORYNAME() {
  static const FormSpec form{
      .window = category_window(),
      .file = &CATEGORY,
      .titles = {"Adding to CATEGORY", "Changing CATEGORY", "Deleting from CATEGORY"},
      .message_row = 2,
      .message_col = 5,
      .add_fields =
          [](Acceptance& e) {
            // Fields are visited in the order they are added: name first, then code. Typing
            // "skating", Enter, "k", Enter adds category K.
            e.emplace<StringEntry>(5, 11, CAT::CATEGORIES, kNameOptions);
            e.emplace<StringEntry>(5, 34, CAT::CATCODE, kNameOptions);
          },
  };
  run_form(form);
}

void GRADENAME() {
  static const FormSpec form{
      .window = grade_window(),
      .file = &GRADES,
      .titles = {"Adding to GRADES", "Changing GRADES", "Deleting from GRADES"},
      .message_row = 2,
      .message_col = 5,
      .add_fields =
          [](Acceptance& e) {
            // The name comes before the code here too, although the grades browser lists its
            // records in code order.
            e.emplace<StringEntry>(5, 11, GRA::GRADING, kNameOptions);
            e.emplace<StringEntry>(5, 30, GRA::GRADECODE, kNameOptions);
          },
  };
  run_form(form);
}
