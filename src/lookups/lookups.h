// The lookup tables: categories, companies, teams and grades.
//
// Maintenance browsers (the main menu calls them; a card form calls them in select mode), the
// record forms they add, change and delete through, the pick lists that only pick, and the
// criterion pop-ups that ask for a team, category or company.
#pragma once

// Maintenance browsers.
void ENTERCATS();
void ENTERCOMPANY();
void ENTERTEAMS();
void ENTERGRADES();
void CATEGORYHELP();
void COMPANYHELP();
void TEAMHELP();
void GRADEHELP();

// Record forms: called with REQUEST 1 (add), 2 (change) or 3 (delete) and the record in the
// file's buffer; REQUEST is 0 afterwards when the file was written.
void TEAMNAME();
void COMPANYNAME();
void CATEGORYNAME();
void GRADENAME();

// Pick lists: called with REQUEST 4 and the value to look for in the lookup file's key field.
// They return REQUEST 0 with the chosen entry in the buffer (a blank buffer when the file is
// empty), or REQUEST 4 when the user left without a choice.
void SELECTCATS();
void SELECTCOMP();
void SELECTTEAMS();
void SELECTGRADES();

// Criterion pop-ups: ask for a team, category or company and leave the choice in the card
// buffer's field (SCF::CARDTEAM, SCF::CATEGORY, SCF::ISSUECOMPANY); without a choice the field
// is unchanged. A choice ends them with REQUEST 0; leaving the pick list without one leaves
// REQUEST as the caller set it, so a caller that sets REQUEST 4 first can tell the two apart.
void ASKTEAM();
void ASKCATS();
void ASKCOMPANY();
void ASKTEAMPRINT();
void ASKCATSPRINT();
void ASKCOMPPRINT();
