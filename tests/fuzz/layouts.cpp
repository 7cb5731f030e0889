/*
 * Holds the fuzzer's tables of where the program draws its texts, lists and forms. Each function
 * builds its table on the first call and returns a reference to that same vector from then on, so
 * a pointer to an entry stays good from one screen to the next. The tables are tied together by
 * name: a form names the list that opens it, and the watch judges the form by the row that was
 * highlighted in that list. Positions on the card form occur twice, as form fields and as pick
 * targets of the lookup tables, and the two must agree.
 */
#include "layouts.h"

#include <cstddef>

#include "data/files.h"

namespace fuzz {

using namespace platform;

// Positions are the screen's: a window's row r, column c at screen row R, column C is shown at
// R + r - 1, C + c - 1. The browser and the pick list of a lookup table share their window; the
// browser has the help hint in its top border.
const std::vector<ScreenSign>& screen_signs() {
  // A screen counts as seen when all its texts are in place, so screens that share a title need a
  // second text to tell them apart. ENTERCATS and SELECTCATS both have the same title at row 3,
  // column 11, but at row 2, column 7 one has the F1 hint and the other plain border. Texts are
  // compared byte for byte, so case counts: the help windows say "View", the ASK windows "view".
  static const std::vector<ScreenSign> signs = {
      {"START", {{3, 30, "HOBBYDEX Version 1.0"}}},
      {"CARDWORKS", {{7, 10, "HOBBYDEX CARD FILES MENU"}}},
      {"CHECKLISTS", {{5, 6, "SET CHECKLISTS"}, {22, 4, "INS/F10/DEL = ADD/CHANGE/DELETE"}}},
      {"CHECKLISTFORM", {{7, 33, "SET CHECKLIST "}}},
      {"CHECKLISTGRID", {{22, 4, "ENTER = CARD/WANT"}}},
      {"WANTFORM", {{10, 34, "WANTED CARD"}}},
      {"PRINTMENU", {{7, 12, "HOBBYDEX PRINT MENU"}}},
      {"NAMEVIEW", {{5, 6, "VIEW CARDS BY PLAYER NAME"}}},
      {"YEARVIEW", {{5, 27, "VIEW CARDS BY YEAR OF ISSUE"}}},
      {"NUMBERVIEW", {{5, 31, "VIEW BY CARD NUMBER"}}},
      {"TEAMVIEW", {{5, 13, "VIEW CARDS FOR THE"}, {5, 64, "TEAM"}}},
      {"CATSVIEW", {{5, 12, "VIEW CARDS FOR THE SPORTS CATEGORY"}}},
      {"COMPANYVIEW", {{5, 19, "VIEW CARDS ISSUED BY"}}},
      {"CARDFORM", {{3, 39, "SPORTS CARD ENTRY FORM"}}},
      {"CARDVIEW", {{3, 38, "SPORTS CARD VIEWING FORM"}}},
      {"VIEWADDHELP", {{0, 0, "When working with the View by NAME table"}}},
      {"TABLEHELP", {{0, 0, "When working with the Year of Issue or Card Number tables"}}},
      {"CARDHELP", {{0, 0, "Entry Form Help"}}},
      {"ENTERCATS", {{3, 11, "SPORTS CATEGORIES"}, {2, 7, "F1 key = HELP"}}},
      {"SELECTCATS", {{3, 11, "SPORTS CATEGORIES"}, {2, 7, "─────────────"}}},
      {"ENTERCOMPANY", {{2, 8, "CARD COMPANIES"}, {1, 6, "F-1 key = HELP"}}},
      {"SELECTCOMP", {{2, 8, "CARD COMPANIES"}, {1, 6, "──────────────"}}},
      {"ENTERTEAMS", {{2, 13, "SPORTS TEAMS"}, {1, 2, "F-1 key = HELP"}}},
      {"SELECTTEAMS", {{2, 13, "SPORTS TEAMS"}, {1, 2, "──────────────"}}},
      {"ENTERGRADES", {{3, 7, "CARD GRADES & CODES"}, {2, 5, "F-1 key = HELP"}}},
      {"SELECTGRADES", {{3, 7, "CARD GRADES & CODES"}, {2, 5, "──────────────"}}},
      {"CATEGORYNAME", {{17, 7, "Enter Sport CATEGORY"}}},
      {"COMPANYNAME", {{18, 13, "Enter Name of COMPANY"}}},
      {"TEAMNAME", {{18, 12, "Enter SPORTS TEAM Name"}}},
      {"GRADENAME", {{18, 7, "Enter GRADING"}}},
      {"CATEGORYHELP", {{0, 0, "SPORT'S  CATEGORY"}, {0, 0, "you wish to View,"}}},
      {"COMPANYHELP", {{0, 0, "CARD  COMPANY"}, {0, 0, "you wish to View,"}}},
      {"TEAMHELP", {{0, 0, "SPORT'S  TEAM"}, {0, 0, "you wish to View,"}}},
      {"GRADEHELP", {{0, 0, "or CONDITION"}, {0, 0, "you wish to View,"}}},
      {"ASKTEAM", {{19, 58, "TEAM"}, {0, 0, "you wish to view"}}},
      {"ASKCATS", {{19, 52, "SPORTS  CATEGORY"}, {0, 0, "you wish to view"}}},
      {"ASKCOMPANY", {{19, 50, "CARD ISSUING COMPANY"}, {0, 0, "you wish to view"}}},
      {"ASKTEAMPRINT", {{19, 58, "TEAM"}, {0, 0, "you wish to print"}}},
      {"ASKCATSPRINT", {{19, 52, "SPORTS  CATEGORY"}, {0, 0, "you wish to print"}}},
      {"ASKCOMPPRINT", {{19, 50, "CARD ISSUING COMPANY"}, {0, 0, "you wish to print"}}},
  };
  return signs;
}

// Positions as for the screen signs. The card browsers' titles are covered by every window they
// open; the lookup tables' lists stay in sight under their record forms and help windows, and
// partly under the forms of companies, teams and grades.
const std::vector<ListScreen>& list_screens() {
  using R = SCF::Record;
  // Templates for the card browsers' columns; column 0 is a placeholder that the helper below
  // replaces. For text, the width is both the bytes in the record and the places on the screen.
  // The year differs: 3 bytes in the record, but shown in the 4 places of its picture.
  const ListColumn last{0, offsetof(R, LASTNAME), 25}, first{0, offsetof(R, FIRSTNAME), 25},
      year{0, offsetof(R, ISSUEYEAR), 3, true}, number{0, offsetof(R, CARDNUMBER), 4},
      company{0, offsetof(R, ISSUECOMPANY), 15}, category{0, offsetof(R, CATEGORY), 1};
  // Takes the template by value, so one field can stand at another column in each list: the year
  // is at 63 in NAMEVIEW and at 6 in YEARVIEW.
  auto at = [](ListColumn c, int col) {
    c.col = col;
    return c;
  };
  // Shared by TEAMVIEW and CATSVIEW. The bar there spans columns 6 to 75 and holds all four: last
  // name 7 to 31, first name 35 to 59, year 64 to 67, number 71 to 74.
  const std::vector<ListColumn> players = {at(last, 7), at(first, 35), at(year, 64),
                                           at(number, 71)};
  // Used as covering text: while this question is on the screen, the rows of the list behind it
  // are not checked.
  const std::vector<Shown> asking = {{0, 0, "you wish to view"}};
  // Whether a window goes into covering or over depends on the rows it hides. CATEGORY has rows 6
  // to 12 and its form title is below them at row 17, so the rows can still be checked. CARDCOMP
  // has rows 4 to 23 and its form title is at row 18, so they cannot. A pick's start counts
  // characters of the row text: in GRADES the 12 of the grading come first, so the code starts at
  // 12.
  static const std::vector<ListScreen> lists = {
      {"NAMEVIEW",
       {{5, 6, "VIEW CARDS BY PLAYER NAME"}, {5, 48, "Cards in file is...["}},
       {},
       {},
       cardfile_spec,
       SCF::NAME,
       false,
       9,
       12,
       6,
       70,
       {at(last, 7), at(first, 35), at(year, 63), at(number, 71)}},
      {"YEARVIEW",
       {{5, 27, "VIEW CARDS BY YEAR OF ISSUE"}},
       {},
       {},
       cardfile_spec,
       SCF::YEAR,
       false,
       9,
       12,
       5,
       71,
       {at(year, 6), at(company, 13), at(last, 31), at(category, 61), at(number, 71)}},
      {"NUMBERVIEW",
       {{5, 31, "VIEW BY CARD NUMBER"}},
       {},
       {},
       cardfile_spec,
       SCF::NUMBER,
       false,
       9,
       12,
       5,
       71,
       {at(number, 6), at(company, 13), at(category, 34), at(last, 43), at(year, 71)}},
      {"TEAMVIEW",
       {{5, 13, "VIEW CARDS FOR THE"}, {5, 64, "TEAM"}},
       asking,
       {},
       cardfile_spec,
       SCF::TEAM,
       true,
       8,
       13,
       6,
       70,
       players,
       {},
       {5, 33, 30}},
      {"CATSVIEW",
       {{5, 12, "VIEW CARDS FOR THE SPORTS CATEGORY"}},
       asking,
       {},
       cardfile_spec,
       SCF::CARDCATEGORY,
       true,
       8,
       13,
       6,
       70,
       players,
       {},
       {5, 53, 15, true}},
      {"COMPANYVIEW",
       {{5, 19, "VIEW CARDS ISSUED BY"}},
       asking,
       {},
       cardfile_spec,
       SCF::COMPANY,
       true,
       8,
       13,
       4,
       72,
       {at(last, 5), at(first, 32), at(year, 59), at(number, 66), at(category, 74)},
       {},
       {5, 46, 15}},
      {"CATEGORY",
       {{3, 11, "SPORTS CATEGORIES"}},
       {},
       {{17, 7, "Enter Sport CATEGORY"}, {0, 0, "SPORT'S  CATEGORY"}},
       category_spec,
       CAT::SPORTCAT,
       false,
       6,
       7,
       8,
       23,
       {{9, offsetof(CAT::Record, CATCODE), 1}, {15, offsetof(CAT::Record, CATEGORIES), 15}},
       {6, 35, 0, 1}},
      {"CARDCOMP",
       {{2, 8, "CARD COMPANIES"}},
       {{18, 13, "Enter Name of COMPANY"}},
       {{0, 0, "CARD  COMPANY"}},
       cardcomp_spec,
       COS::COMPANIES,
       false,
       4,
       20,
       6,
       17,
       {{7, offsetof(COS::Record, CARDCOMPANY), 15}},
       {6, 53, 0, 15}},
      {"TEAMS",
       {{2, 13, "SPORTS TEAMS"}},
       {{18, 12, "Enter SPORTS TEAM Name"}},
       {{0, 0, "SPORT'S  TEAM"}},
       teams_spec,
       TMS::TEAMKEY,
       false,
       4,
       20,
       3,
       32,
       {{4, offsetof(TMS::Record, TEAMS), 30}},
       {13, 42, 0, 30}},
      {"GRADES",
       {{3, 7, "CARD GRADES & CODES"}},
       {{18, 7, "Enter GRADING"}},
       {{0, 0, "or CONDITION"}},
       grades_spec,
       GRA::CODES,
       false,
       6,
       14,
       5,
       22,
       {{6, offsetof(GRA::Record, GRADING), 12}, {24, offsetof(GRA::Record, GRADECODE), 2}},
       {8, 72, 12, 2}},
  };
  return lists;
}

// A form is found by the name of the list whose row was highlighted just before, compared as text
// with the name in list_screens. An entry whose name matches no list there is passed over without
// a message.
const std::vector<FormScreen>& form_screens() {
  using R = SCF::Record;
  // The card forms' window is at screen row 2, column 21.
  const std::vector<FormField> card = {
      {6, 35, offsetof(R, CATEGORY), 1},
      {6, 53, offsetof(R, ISSUECOMPANY), 15},
      {8, 35, offsetof(R, CARDNUMBER), 4},
      {8, 57, offsetof(R, ISSUEYEAR), 3, Shows::kYear},
      {8, 72, offsetof(R, CARDGRADE), 2},
      {11, 42, offsetof(R, LASTNAME), 25},
      {12, 42, offsetof(R, FIRSTNAME), 25},
      {13, 42, offsetof(R, CARDTEAM), 30},
      {16, 26, offsetof(R, YEARBOUGHT), 3, Shows::kYear},
      {16, 35, offsetof(R, COST), 4, Shows::kMoney},
      {16, 48, offsetof(R, LOCATION), 10},
      {16, 64, offsetof(R, VALUE), 4, Shows::kMoney},
  };
  // Only NAMEVIEW opens a card in the entry form; the other five browsers use the viewing form,
  // whose title starts one column further left.
  const std::vector<Shown> entry = {{3, 39, "SPORTS CARD ENTRY FORM"}};
  const std::vector<Shown> viewing = {{3, 38, "SPORTS CARD VIEWING FORM"}};
  // The fields of a card form are formatted from the stored record and compared with the screen,
  // so years and money need their picture. Those of a lookup form are copied from the screen into
  // a blank record, which is then laid out as a list row. Each column of the list therefore needs
  // its field here, or it would come out blank and be reported.
  static const std::vector<FormScreen> forms = {
      {"NAMEVIEW", entry, 4, card, true},
      {"YEARVIEW", viewing, 4, card, true},
      {"NUMBERVIEW", viewing, 4, card, true},
      {"TEAMVIEW", viewing, 4, card, true},
      {"CATSVIEW", viewing, 4, card, true},
      {"COMPANYVIEW", viewing, 4, card, true},
      {"CATEGORY",
       {{17, 7, "Enter Sport CATEGORY"}},
       15,
       {{18, 13, offsetof(CAT::Record, CATEGORIES), 15},
        {18, 36, offsetof(CAT::Record, CATCODE), 1}}},
      {"CARDCOMP",
       {{18, 13, "Enter Name of COMPANY"}},
       17,
       {{19, 16, offsetof(COS::Record, CARDCOMPANY), 15}}},
      {"TEAMS",
       {{18, 12, "Enter SPORTS TEAM Name"}},
       17,
       {{19, 8, offsetof(TMS::Record, TEAMS), 30}}},
      {"GRADES",
       {{18, 7, "Enter GRADING"}},
       16,
       {{19, 13, offsetof(GRA::Record, GRADING), 12},
        {19, 32, offsetof(GRA::Record, GRADECODE), 2}}},
  };
  return forms;
}

// The forms that must leave their file as it was when they are left with Esc or Ctrl-Esc. Any one
// of the open texts is enough, so help drawn over the card form's title does not look like leaving
// the form.
const std::vector<FormSession>& form_sessions() {
  // The name is the key under which the watch keeps an open session, so no two entries may share
  // one.
  static const std::vector<FormSession> sessions = {
      {"the card form",
       {kCardForms[0], kCardForms[1], {0, 0, "Entry Form Help"}},
       4,
       cardfile_spec,
       true},
      {"CATEGORYNAME", {{17, 7, "Enter Sport CATEGORY"}}, 15, category_spec},
      {"COMPANYNAME", {{18, 13, "Enter Name of COMPANY"}}, 17, cardcomp_spec},
      {"TEAMNAME", {{18, 12, "Enter SPORTS TEAM Name"}}, 17, teams_spec},
      {"GRADENAME", {{18, 7, "Enter GRADING"}}, 16, grades_spec},
  };
  return sessions;
}

}  // namespace fuzz
