// The help texts: after the usage lines, each line at most 80 columns wide.
#include "commands/help_text.h"

#include <array>

namespace commands {

namespace {

// Holds the finished help pages as string literals and hands out pointers to them: one page for
// the whole program here, and a table of pages searched by subcommand name below. Nothing is
// assembled at run time, so defaults quoted in the wording, such as 7 daily backups, are plain
// text and have to be changed by hand. Adjacent literals are joined without a separator, so a
// usage line split over two of them keeps a blank at the end of the first and has \n only in the
// last. Further usage lines are indented by 7, the width of "usage: ".
constexpr const char* kProgramHelp =
    "usage: hobbydex [DIR]\n"
    "       hobbydex --version | -V\n"
    "       hobbydex export [--format=csv|spreadsheet|json] [--output=FILE] [--directory=DIR]\n"
    "       hobbydex import [--format=csv|spreadsheet|json] [--add-lookups] [--decimal-comma] "
    "[--directory=DIR] FILE\n"
    "                       [--columns=HEADER=FIELD,...] [--map=FILE] [--set FIELD=VALUE]... "
    "[--ignore=COLUMN]... [--truncate] [--dry-run]\n"
    "       hobbydex import --undo-last [--directory=DIR]\n"
    "       hobbydex backup [--output=DEST] [--directory=DIR]\n"
    "       hobbydex check [--repair] [--directory=DIR]\n"
    "       hobbydex find [--sort=ORDER] [--format=text|csv|json] [--directory=DIR] [--] "
    "[TERM...]\n"
    "       hobbydex summary [--by=GROUPING] [--sort=name|cards|value|gain] "
    "[--format=text|csv|json] [--directory=DIR] [--] [TERM...]\n"
    "       hobbydex wants [--checklist=NAME] [--format=text|csv|json] [--directory=DIR]\n"
    "       hobbydex checklist list [--directory=DIR]\n"
    "       hobbydex checklist add NAME --category=C --company=COMPANY --year=Y "
    "--numbers=SPEC [--grade=G] [--directory=DIR]\n"
    "       hobbydex checklist import NAME --category=C --company=COMPANY --year=Y "
    "[--grade=G] [--directory=DIR] FILE.csv\n"
    "\n"
    "Keeps the catalogue of a sports trading card collection.\n"
    "\n"
    "  hobbydex [DIR]  the program on the collection in DIR (default: the current\n"
    "                  directory), on an 80 x 25 colour text screen; an empty\n"
    "                  directory gets a new collection\n"
    "  export          writes every card with its note as CSV (for a spreadsheet too)\n"
    "                  or JSON\n"
    "  import          adds the cards of a CSV or JSON file, none unless all are good\n"
    "  backup          copies the data and note files, also while the program runs\n"
    "  check           checks every file and key file of the collection\n"
    "  find            lists the cards a query finds, e.g. hobbydex find 'value>50'\n"
    "  summary         the found cards' number, cost, value and gain per team, year,\n"
    "                  category, company, grade, location, player, year bought or set\n"
    "  wants           the numbers of each set checklist that no card of the\n"
    "                  collection has, with the wants' players and prices\n"
    "  checklist       lists the set checklists, or adds one (its card numbers), or\n"
    "                  imports one from a CSV file of numbers and players\n"
    "  --version       the program's version and SQLite's\n"
    "\n"
    "Environment:\n"
    "  HOBBYDEX_PRINTER  where printouts go: unset, to the print spooler's default\n"
    "                    destination; a path, to that file or device; |command args,\n"
    "                    to that command's standard input\n"
    "  HOBBYDEX_BACKUPS  how many daily backups are kept (default 7; 0 makes none)\n"
    "\n"
    "hobbydex SUBCOMMAND --help tells more of a subcommand. See man hobbydex.\n";

// One page of the table. It is a plain aggregate without constructors, so the whole table can be a
// compile-time constant filled by position, the name first and then the page. Both members accept
// a string literal, so an entry with the two swapped would still compile, but its subcommand would
// no longer be found. Neither member owns memory; both refer to literals that last as long as the
// program runs.
struct SubcommandHelp {
  // The word exactly as it is typed after hobbydex, in lower case. As a string_view it carries its
  // length and is compared with the asked name by content, where two const char pointers would be
  // compared by address.
  std::string_view name;
  // The complete page, its last line ended by \n. It is a C string because subcommand_help returns
  // it as it stands: a literal has the closing NUL that such a pointer needs, which a string_view
  // would not promise. A page has to be non-null, since a null pointer is the answer for an
  // unknown name.
  const char* text;
};

// The size is written out, so a new subcommand needs both an entry and a higher number: too many
// entries for the number do not compile, while too few leave empty ones at the end. The second
// pair of braces belongs to the array inside std::array. Descriptions start after 19 columns: "
// --checklist=NAME" takes 18 and leaves one blank, but "  --company=COMPANY" fills all 19, so its
// description goes on the next line. Count columns as printed, not as typed: the line {\"by\",
// \"groups\", \"total\"} is 44 wide with its indent, the six backslashes not counted. The usage
// line of find is also kept in find.cpp, without the \n; change both together.
constexpr std::array<SubcommandHelp, 8> kSubcommandHelp{{
    {"export",
     "usage: hobbydex export [--format=csv|spreadsheet|json] [--output=FILE] [--directory=DIR]\n"
     "\n"
     "Writes every card in record-number order with its note: as CSV (RFC 4180,\n"
     "UTF-8, CRLF line ends, a header row of the column names) or as JSON (the cards\n"
     "and the four lookup tables). It only reads, so it works while the program runs.\n"
     "\n"
     "  --format=csv|spreadsheet|json\n"
     "                   the form written: csv, every value exactly as stored;\n"
     "                   spreadsheet, the CSV to open in a spreadsheet program (a byte\n"
     "                   order mark, and an apostrophe before each text cell it would\n"
     "                   take as a formula); json, with the lookup tables. Without it\n"
     "                   an output FILE ending .json is JSON, and anything else CSV\n"
     "  --output=FILE    writes FILE (a regular file whole or not at all; - is\n"
     "                   standard output, the default)\n"
     "  --directory=DIR  the collection in DIR (default: the current directory)\n"},
    {"import",
     "usage: hobbydex import [--format=csv|spreadsheet|json] [--add-lookups] [--decimal-comma] "
     "[--directory=DIR] FILE\n"
     "                       [--columns=HEADER=FIELD,...] [--map=FILE] [--set FIELD=VALUE]... "
     "[--ignore=COLUMN]... [--truncate] [--dry-run]\n"
     "       hobbydex import --undo-last [--directory=DIR]\n"
     "\n"
     "Adds the cards of FILE, a CSV file with export's header row or a JSON file as\n"
     "export writes it (its lookup entries too). A CSV header may also use the names\n"
     "of spreadsheets and other collection programs (Player, split into the last and\n"
     "first name, Brand, Card #, Year, Sport, Team, Grade, Purchase Date, Price Paid,\n"
     "Value, Box, Comments, Qty and more: see man hobbydex). Every value is checked as\n"
     "the card form checks it; nothing is written unless every record is good. The\n"
     "problems are told as FILE:LINE: COLUMN: reason, a missing value once with how\n"
     "many lines have it, and the last line says what was imported, or \"nothing\n"
     "imported\" and why. A blank RECORDNUMBER gets the next number. Refused while the\n"
     "program runs on the collection.\n"
     "\n"
     "  --format=csv|spreadsheet|json\n"
     "                   how FILE is read (default: JSON when it begins with {, else\n"
     "                   CSV); spreadsheet takes away the apostrophe that export's\n"
     "                   spreadsheet form put before a text cell\n"
     "  --add-lookups    adds a category, company, team or grade missing from its\n"
     "                   table instead of refusing the card\n"
     "  --decimal-comma  numbers with a decimal comma and full stops between thousands\n"
     "                   (12,50 and 1.234,56), as written where that is the custom\n"
     "  --columns=HEADER=FIELD,...\n"
     "                   reads the column HEADER as FIELD: a card column, NAME (a\n"
     "                   player's whole name) or QUANTITY\n"
     "  --map=FILE       the same from FILE, one HEADER=FIELD a line\n"
     "  --set FIELD=VALUE\n"
     "                   gives FIELD this value on every line that lacks one\n"
     "  --ignore=COLUMN  leaves the column out\n"
     "  --truncate       cuts a text too long for its field, with a warning\n"
     "  --dry-run        checks the file and shows the first ten cards as they would\n"
     "                   be stored, writing nothing\n"
     "  --undo-last      removes the cards of the last import, their notes, its\n"
     "                   checklists and wants, and the lookup entries it added that\n"
     "                   no other card uses; refused, naming them, when one was\n"
     "                   changed or removed since\n"
     "  --directory=DIR  the collection in DIR (default: the current directory); an\n"
     "                   empty directory gets a new collection\n"},
    {"backup",
     "usage: hobbydex backup [--output=DEST] [--directory=DIR]\n"
     "\n"
     "Copies the five data files and the note file (not the key files) into a new\n"
     "directory, consistent also while the program runs, and prints its name. To\n"
     "restore, copy the six files into an empty directory and start the program there.\n"
     "\n"
     "  --output=DEST    the new directory (default: BACKUP/YYYY-MM-DD-HHMMSS inside\n"
     "                   the collection)\n"
     "  --directory=DIR  the collection in DIR (default: the current directory)\n"},
    {"check",
     "usage: hobbydex check [--repair] [--directory=DIR]\n"
     "\n"
     "Checks every file with SQLite's integrity check, every key file against the\n"
     "records, and looks for duplicate record numbers and notes without a card: one\n"
     "line each, exit status 1. Card values missing from their lookup tables are told\n"
     "as warnings (exit status 0). A sound collection gets one line saying so. Only\n"
     "reads unless --repair is given; refused while the program runs.\n"
     "\n"
     "  --repair         rebuilds the key files and removes notes without a card; it\n"
     "                   never changes a card\n"
     "  --directory=DIR  the collection in DIR (default: the current directory)\n"},
    {"find",
     "usage: hobbydex find [--sort=name|value|gain|year|company|location] "
     "[--format=text|csv|json] [--directory=DIR] [--] [TERM...]\n"
     "\n"
     "Lists the cards a query finds. Each TERM is one term (quote it for the shell);\n"
     "terms are joined by and, or binds weaker, brackets group, - negates a term. A\n"
     "word matches the text fields and the note; field:text holds the text and\n"
     "field=text equals it (name last first team cat co no grade loc note); year,\n"
     "bought, value and cost take :N, :N-M, >, >=, <, <=, =; gain the comparisons; dup\n"
     "is a card held more than once; without a term every card. It only reads, so it\n"
     "works while the program runs. See man hobbydex for the whole language.\n"
     "\n"
     "  --sort=ORDER     the order of the cards: name (the default), value and gain\n"
     "                   (high to low), year, company or location\n"
     "  --format=text|csv|json\n"
     "                   text: a line per card and a totals line (the default); csv\n"
     "                   and json: the cards as export writes them\n"
     "  --directory=DIR  the collection in DIR (default: the current directory)\n"
     "  --               the end of the options: a term may then begin with -\n"},
    {"summary",
     "usage: hobbydex summary [--by=team|year|category|company|grade|location|player|bought|set] "
     "[--sort=name|cards|value|gain] [--format=text|csv|json] [--directory=DIR] [--] [TERM...]\n"
     "\n"
     "Groups the cards a query finds (the terms as for find; without a term every\n"
     "card) and gives each group its number of cards, cost, value, gain and share of\n"
     "the value in per cent, then the total. It only reads, so it works while the\n"
     "program runs.\n"
     "\n"
     "  --by=GROUPING    team (the default), year, category, company, grade, location,\n"
     "                   player (LAST, FIRST), bought (the year bought) or set (YEAR\n"
     "                   COMPANY CAT)\n"
     "  --sort=ORDER     name (the default), or cards, value or gain, high to low\n"
     "  --format=text|csv|json\n"
     "                   text: heads, a line per group and a total (the default); csv:\n"
     "                   GROUP,CARDS,COST,VALUE,GAIN,SHARE and a TOTAL row; json:\n"
     "                   {\"by\", \"groups\", \"total\"}\n"
     "  --directory=DIR  the collection in DIR (default: the current directory)\n"
     "  --               the end of the options: a term may then begin with -\n"},
    {"wants",
     "usage: hobbydex wants [--checklist=NAME] [--format=text|csv|json] [--directory=DIR]\n"
     "\n"
     "The want list: for each set checklist (or the one named), the card numbers that\n"
     "no card of its category, company and year has, in number order, with the\n"
     "player and price of a want recorded for the number. It only reads, so it works\n"
     "while the program runs.\n"
     "\n"
     "  --checklist=NAME the checklist of that name only\n"
     "  --format=text|csv|json\n"
     "                   text: a heading per checklist and its missing numbers (the\n"
     "                   default); csv: CHECKLIST,CARDNUMBER,PLAYER,PRICE; json:\n"
     "                   {\"checklists\": [{... \"missing\": [...]}]}\n"
     "  --directory=DIR  the collection in DIR (default: the current directory)\n"},
    {"checklist",
     "usage: hobbydex checklist list [--directory=DIR]\n"
     "       hobbydex checklist add NAME --category=C --company=COMPANY --year=Y "
     "--numbers=SPEC [--grade=G] [--directory=DIR]\n"
     "       hobbydex checklist import NAME --category=C --company=COMPANY --year=Y "
     "[--grade=G] [--directory=DIR] FILE.csv\n"
     "\n"
     "list prints each set checklist with how many of its numbers are owned. add\n"
     "records a new checklist. import records one from a published checklist: a CSV\n"
     "file with a column of card numbers (NUMBER, Card #, No.) and one of players\n"
     "(PLAYER, Name); its numbers make the checklist's number list, and each number\n"
     "with a player becomes a want without a price. Nothing is written unless every\n"
     "line is good; problems are told as FILE:LINE: COLUMN: reason. The category,\n"
     "company and grade must be in their lookup tables. add and import are refused\n"
     "while the program runs on the collection.\n"
     "\n"
     "  --category=C     the set's category code\n"
     "  --company=COMPANY\n"
     "                   the set's card company\n"
     "  --year=Y         the set's year of issue\n"
     "  --numbers=SPEC   the set's card numbers: numbers and ranges separated by\n"
     "                   commas, e.g. '1-660, 661T-792T, U1-U132'\n"
     "  --grade=G        the target grade (a copy below it is marked)\n"
     "  --directory=DIR  the collection in DIR (default: the current directory)\n"},
}};

}  // namespace

// Gives the same pointer on every call and cannot fail. The text is a literal, so the caller
// neither frees it nor copies it to keep it, and it can be asked for before a collection is
// opened. A new subcommand has to be added to this page by hand, in the usage lines and in the
// list of descriptions, because the page is not built from the table of subcommands.
const char* program_help() {
  // The constant is itself a pointer, so this hands out the address of the literal; no buffer is
  // filled and a later call does not disturb an earlier result.
  return kProgramHelp;
}

// Looks the name up by comparing it with each entry in turn until one is equal. The match is exact
// in length and case: "find" gets its page, while "Find", "fin" and "--find" get nullptr. The name
// need not end in a NUL, since its length comes with it, and it is not kept after the call. The
// page returned is a literal, which stays valid when the caller's name is gone.
const char* subcommand_help(std::string_view name) {
  // The entries are taken by reference, so none is copied. A linear search is enough for a table
  // this small, and it leaves the order of the entries free: they follow the order of the
  // descriptions in the program's help, not the alphabet. The names have to differ, because the
  // first equal one ends the search and a second entry of that name would be out of reach. For
  // "check" the first three entries are passed over and the fourth answers; "checklist" does not
  // stop there, since the lengths differ, and goes on to the last.
  for (const SubcommandHelp& h : kSubcommandHelp)
    if (h.name == name) return h.text;
  // Reached when no entry is equal, also for an empty name, as no entry has one. The null pointer
  // is the only sign of an unknown subcommand and no message is printed here, so a caller has to
  // test the result before printing it or making a std::string of it.
  return nullptr;
}

}  // namespace commands
